// The small editors of one tag that a double click on a property row opens,
// chosen by the tag's kind and type: an enumeration's list, or an edit box for
// integers, rationals and texts. Each works on the frame's edit metadata and
// marks what it stores as modified.
#pragma once

#include <QString>

#include "app/editing/dialogdata.h"
#include "app/editing/dialogtemplate.h"
#include "imilib/imimetadata.h"
#include "imilib/imitypes.h"

namespace IMILib {
class CTagsRegNode;
}

// What the four editors share: the tag, the metadata, the caption and the
// description of the tag's registry node.
class CValueEditorDlg : public CAppDialog, public CWinDataExchange {
    Q_OBJECT
public:
    CValueEditorDlg(int resourceId, IMILib::ImiTagId id, IMILib::CImiMetadata* metadata, QWidget* parent);

    // Which entry with the tag is edited (0: the first): a row of a repeated
    // tag (IPTC Keywords) edits its own occurrence.
    void SetOccurrence(int occurrence) { m_occurrence = occurrence; }
    QWidget* GetExchangeWindow() const override { return const_cast<CValueEditorDlg*>(this); }

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    // Fills the value control from the tag's node.
    virtual void FillValueControl(const IMILib::CTagsRegNode& node) = 0;
    // Loads the value box from the editor's member (not for the list).
    virtual void LoadValueBox() {}
    virtual const char* GetCaptionSuffix() const = 0;
    virtual const char* GetPrompt() const = 0;
    virtual int GetValueControlId() const = 0;
    virtual int GetDescriptionId() const = 0;
    virtual DlgItemKind GetValueControlKind() const { return DlgItemKind::Edit; }

    // The edited entry's value in the metadata; empty when it has none.
    IMILib::CImiRef<IMILib::CImiVar> GetValue() const;
    // The same; a new one of the tag's kind when it has none.
    IMILib::CImiRef<IMILib::CImiVar> GetOrCreateValue() const;
    // Stores the value as the edited entry's, marked modified: the first entry
    // through CImiMetadata::SetValue, a later occurrence in its own place.
    void StoreValue(const IMILib::CImiRef<IMILib::CImiVar>& value);

    IMILib::ImiTagId m_tagId;
    IMILib::CImiMetadata* m_metadata; // not owned

private:
    IMILib::CImiMetadataItem* FindEntry() const;
    int m_occurrence = 0;
};

class EditMetadataEnumType : public CValueEditorDlg {
    Q_OBJECT
public:
    EditMetadataEnumType(IMILib::ImiTagId id, IMILib::CImiMetadata* metadata, QWidget* parent = nullptr);

protected:
    void FillValueControl(const IMILib::CTagsRegNode& node) override;
    const char* GetCaptionSuffix() const override { return "> tag. The tag has a data type of ENUM."; }
    const char* GetPrompt() const override { return "Select the value of the tag"; }
    int GetValueControlId() const override;
    int GetDescriptionId() const override;
    DlgItemKind GetValueControlKind() const override { return DlgItemKind::DropDownList; }

private:
    // A new selection is stored at once.
    void OnSelChange();
};

// The integer and string editors: the value's text in an edit box, parsed into
// the value on OK.
class CTextValueEditorDlg : public CValueEditorDlg {
    Q_OBJECT
public:
    using CValueEditorDlg::CValueEditorDlg;

    const QString& GetText() const { return m_text; }

protected:
    void FillValueControl(const IMILib::CTagsRegNode& node) override;
    void LoadValueBox() override;
    // Stores the value only when the text is not the one shown at the start,
    // and only when it reads as the tag's value; else says what it expects
    // and stays open.
    void OnOK() override;
    // The value the text gives (a comment tag: a new comment of the text);
    // empty when it does not read.
    IMILib::CImiRef<IMILib::CImiVar> ReadTyped(const IMILib::CImiVar& value, const std::string& text) const;
    // The sentence shown when the typed text does not read: what is expected.
    QString ExpectedInput(const IMILib::CImiVar& value) const;

    QString m_text;
    QString m_loadedText;
};

class EditMetadataIntegerType : public CTextValueEditorDlg {
    Q_OBJECT
public:
    EditMetadataIntegerType(IMILib::ImiTagId id, IMILib::CImiMetadata* metadata, QWidget* parent = nullptr);

protected:
    const char* GetCaptionSuffix() const override { return "> tag. The tag has a data type of INTEGER."; }
    const char* GetPrompt() const override { return "Input the value of the tag"; }
    int GetValueControlId() const override;
    int GetDescriptionId() const override;
};

class EditMetadataStringType : public CTextValueEditorDlg {
    Q_OBJECT
public:
    EditMetadataStringType(IMILib::ImiTagId id, IMILib::CImiMetadata* metadata, QWidget* parent = nullptr);

protected:
    const char* GetCaptionSuffix() const override { return "> tag. The tag has a data type of STRING."; }
    const char* GetPrompt() const override { return "Input the value of the tag"; }
    int GetValueControlId() const override;
    int GetDescriptionId() const override;
};

class EditMetadataRationalType : public CValueEditorDlg {
    Q_OBJECT
public:
    static constexpr double kMaximum = 99999999.9;

    EditMetadataRationalType(IMILib::ImiTagId id, IMILib::CImiMetadata* metadata, QWidget* parent = nullptr);

    // The number as the fraction OK stores: "%u/%u" of the single-precision
    // number's decimal fraction, reduced.
    static std::string NumberToFractionText(double number);
    // The same for a signed fraction: the magnitude's fraction with its sign ("-13/20").
    static std::string NumberToSignedFractionText(double number);

    void OnDataValidateError(int controlId, bool save, const DdxValidateData& data) override;

protected:
    void FillValueControl(const IMILib::CTagsRegNode& node) override;
    void LoadValueBox() override;
    void OnOK() override;
    const char* GetCaptionSuffix() const override { return "> tag. The tag has a data type of RATIONAL."; }
    const char* GetPrompt() const override { return "Input the value of the tag"; }
    int GetValueControlId() const override;
    int GetDescriptionId() const override;

private:
    bool ExchangeNumber(bool save);

    double m_number = 0;
    bool m_signed = false; // a signed fraction: negative numbers are taken
    QString m_loadedText;  // the box's text at the start; OK with it stores nothing
};

// ---- Choosing and running an editor -------------------------------------------------------------

enum class ValueEditorKind {
    None,
    Enum,
    Integer,
    Rational,
    String,
    NeverStored, // a ReadOnly or System tag: no write stores it, so no editor opens
};

// The editor of a tag: an enumeration node gets the list; other tag nodes
// by type code (ascii and undefined: string; rationals: rational; byte,
// short, long and signed long: integer). None for ids without a tag node
// (category rows) and other types; NeverStored for ReadOnly and System tags.
ValueEditorKind ChooseValueEditor(IMILib::ImiTagId id);

// The property list's double click on a tag row of the current image: when
// the tag has an editor, the edit metadata becomes a copy of the current
// metadata with every modified flag cleared and the editor runs on it, on the
// occurrence-th entry with the tag. Answers the editor's result (IDOK: the
// edit metadata holds the change and a batch should apply it); 0 when the tag
// has no editor and nothing was done.
int RunValueEditor(QWidget* owner, IMILib::ImiTagId id, const IMILib::CImiMetadata* current,
                   IMILib::CImiMetadata& edit, int occurrence = 0);

// The base of the edit dialog's pages: fields bound to tags. Each binding keeps
// the value as edited and the value loaded from the metadata; only fields the
// user changed are written back, as modified entries.
#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "app/editing/dialogdata.h"
#include "app/editing/dialogtemplate.h"
#include "imilib/imimetadata.h"
#include "imilib/imiref.h"
#include "imilib/imitypes.h"
#include "imilib/imivar.h"

namespace IMILib {
class CTagsRegNodeTag;
}

struct TagBinding {
    int controlId = 0;
    int buttonId = 0;                         // the revert button beside the control
    IMILib::ImiTagId tagId = 0;               // 0 when the registry has no such path
    IMILib::CImiRef<IMILib::CImiVar> value;   // as edited; empty: the tag has no value
    IMILib::CImiRef<IMILib::CImiVar> initial; // as loaded; empty when the tag was absent
    bool changed = false;                     // only changed fields are written
};

// Sets element 0 of an enumerated tag's value to an item's value. A new value
// without elements gets its first one from the number's text, when that gives
// exactly the number. False when the value cannot hold it.
bool SetEnumElement(IMILib::CImiVar& value, int element);

// One field of a page, and one row of its grid: the label, the control, the
// button of the field's own dialog (when it has one) and the revert button.
// A page's table lists its fields in binding and exchange order.
struct EditPageField {
    const char* label; // null: no label
    int controlId;
    DlgItemKind kind;    // Edit, DropDownList or TimePicker
    unsigned style;      // DIS_*; a hidden field hides its revert button too
    const char* tagPath; // null: the field is bound to nothing
    int buttonId;        // the revert button
    int dialogButtonId;  // opens the field's own dialog; 0: none
    bool marksOnChange;  // the control's change notification marks the field
};

class CEditMetaDlgPage : public CDlgPage {
    Q_OBJECT
public:
    // tracking: the initial state of the tracking switch. dialogGlyph: the
    // glyph of the fields' dialog buttons. The fields are bound at once and
    // take their values from the metadata.
    CEditMetaDlgPage(int resourceId, IMILib::CImiMetadata* metadata, bool tracking,
                     std::span<const EditPageField> fields, int dialogGlyph);
    ~CEditMetaDlgPage() override;

    IMILib::CImiMetadata* GetMetadata() const { return m_metadata; }

    // ---- Bindings ----------------------------------------------------------------------
    void BindTag(int controlId, int buttonId, IMILib::ImiTagId tagId,
                 const IMILib::CImiRef<IMILib::CImiVar>& value);
    // Takes the value of every bound tag from the metadata (first entry with
    // the id). The metadata is not changed.
    void LoadFromMetadata(const IMILib::CImiMetadata* metadata);
    TagBinding* FindByControl(int controlId);
    TagBinding* FindByButton(int buttonId);
    const std::vector<TagBinding>& GetBindings() const { return m_bindings; }
    void SetChanged(int controlId, bool changed);
    // Back to the loaded value, not changed.
    void Revert(TagBinding& binding);
    // Reverts the button's binding and loads its control again.
    void RevertByButton(int buttonId);
    // Each revert button is enabled exactly while its field is changed.
    void UpdateRevertButtons();
    // Stores every changed binding's value (possibly empty) in the metadata, in order.
    void WriteChanged(IMILib::CImiMetadata* metadata) const;
    // Stores all controls; on success writes the changed fields into the
    // page's metadata. False (nothing written) when a changed field does not parse.
    bool Save();

    // ---- Data exchange --------------------------------------------------------------------
    // Runs the page's exchange map in order (one control or all); false at the
    // first failing entry. The tracking switch is off during the run and on
    // after a successful one.
    bool DoDataExchange(bool save, int controlId = CDataExchange::kAllControls);
    bool ExchangeText(int controlId, bool save);
    bool ExchangeCombo(int controlId, bool save);
    bool ExchangeTime(int controlId, bool save);
    // The empty item (data -1) and the value/text pairs of the tag's
    // enumeration, sorted by text. A list without a bound tag node is left alone.
    void FillComboFromEnum(int controlId);
    // A beep; the control is remembered as the failed one. No message.
    virtual void OnDataExchangeError(int controlId, bool save);

    int GetFailedControl() const { return m_failedControl; }
    bool IsTracking() const { return m_tracking; }

protected:
    // The field's dialog button was clicked (a page without such buttons
    // never hears of one).
    virtual void OnFieldDialog(int) {}

    // The fields' rows, their notifications and buttons.
    void BuildControls(QGridLayout* grid) override;
    // Fills the lists, loads every field and sets the glyphs and the revert buttons.
    void OnInitDialog() override;
    // A new palette gets revert glyphs that read on its buttons.
    void changeEvent(QEvent* event) override;

private:
    IMILib::CTagsRegNodeTag* FindTagNode(const TagBinding* binding) const;
    void BindFields();
    // Wires the change notification of an editable field.
    void NotifyChanges(int controlId);
    // A change notification of a field: marks it while the switch is on.
    void OnFieldChange(int controlId);
    // Escape in a changed field reverts it, as its revert button does.
    void WatchRevertKey(int controlId);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SetGlyph(int buttonId, const QIcon& icon);
    void SetRevertGlyphs();

    IMILib::CImiMetadata* m_metadata; // not owned
    std::span<const EditPageField> m_fields;
    int m_dialogGlyph;
    int m_failedControl = 0;
    std::unordered_map<int, std::size_t> m_byControl;
    std::unordered_map<int, std::size_t> m_byButton;
    std::vector<TagBinding> m_bindings;
    bool m_tracking;
    CDataExchange m_exchange;
    std::vector<int> m_notifying; // controls whose changes are notified
};

#include "app/editing/valueeditors.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/editing/editmetadlgpage.h"
#include "app/messagebox.h"
#include "imilib/imitextscanner.h"
#include "imilib/imivardate.h"
#include "imilib/imivarfactory_tag.h"
#include "imilib/imivarrational.h"
#include "imilib/imivartext.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagsregnode.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

// Reads "%u/%u" from the start of a token: two numbers around a slash. A
// signed numerator and denominator are read for a signed fraction.
bool ReadFraction(std::string_view token, bool isSigned, double& number)
{
    bool negative = false;
    std::uint64_t numerator = 0;
    std::size_t used = 0;
    if (!ImiReadDecimal(token, negative, numerator, &used) || numerator > 0xFFFFFFFFu)
        return false;
    token.remove_prefix(used);
    if (token.empty() || token.front() != '/')
        return false;
    token.remove_prefix(1);
    while (!token.empty() && ImiIsBlank(token.front()))
        token.remove_prefix(1);
    bool negativeDenominator = false;
    std::uint64_t denominator = 0;
    if (!ImiReadDecimal(token, negativeDenominator, denominator) || denominator > 0xFFFFFFFFu)
        return false;
    double n = 0;
    double d = 0;
    if (isSigned) {
        n = static_cast<double>(static_cast<std::int32_t>(ImiWrapSigned(negative, numerator)));
        d = static_cast<double>(static_cast<std::int32_t>(ImiWrapSigned(negativeDenominator, denominator)));
    } else {
        n = static_cast<double>(static_cast<std::uint32_t>(ImiWrapSigned(negative, numerator)));
        d = static_cast<double>(static_cast<std::uint32_t>(ImiWrapSigned(negativeDenominator, denominator)));
    }
    // The editors have always shown the quotient in single precision.
    number = n == 0 ? 0.0 : static_cast<double>(static_cast<float>(n / d));
    return true;
}

// The range of an integer kind's elements, and whether it reads them in
// hexadecimal (bytes); false for the other kinds.
bool IntegerRange(ImiTypeCode code, std::int64_t& minimum, std::int64_t& maximum, bool& hex)
{
    hex = false;
    minimum = 0;
    switch (code) {
    case IMI_TYPE_BYTE:
    case IMI_TYPE_UNDEFINED:
        hex = true;
        maximum = 0xFF;
        return true;
    case IMI_TYPE_USHORT:
        maximum = 0xFFFF;
        return true;
    case IMI_TYPE_ULONG:
        maximum = 0xFFFFFFFF;
        return true;
    case IMI_TYPE_SLONG:
        minimum = INT32_MIN;
        maximum = INT32_MAX;
        return true;
    default:
        return false;
    }
}

// Every element of an integer value's text is a whole number of its kind's
// range, and there are no more than a fixed-size value holds: the kinds read
// "400abc" as 400, 70000 into a short as another number, and leave out what
// a fixed size cannot hold. True for values of other kinds.
bool WholeNumbersFit(const CImiVar& value, std::string_view text)
{
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    bool hex = false;
    const ImiTypeCode code = value.GetType().GetCode();
    if (!IntegerRange(code, minimum, maximum, hex))
        return true;
    const std::vector<std::string_view> tokens = ImiSplitTokens(text, IMI_LIST_DELIMITERS);
    if (tokens.empty())
        return false;
    if (code == IMI_TYPE_UNDEFINED && tokens.size() > static_cast<std::size_t>(value.GetCount()))
        return false;
    for (const std::string_view token : tokens) {
        bool negative = false;
        std::uint64_t magnitude = 0;
        std::size_t used = 0;
        const bool read = hex ? ImiReadHex(token, negative, magnitude, &used)
                              : ImiReadDecimal(token, negative, magnitude, &used);
        if (!read || used != token.size() || magnitude > static_cast<std::uint64_t>(INT64_MAX))
            return false;
        const std::int64_t number =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        if (number < minimum || number > maximum)
            return false;
    }
    return true;
}

} // namespace

// ---- CValueEditorDlg --------------------------------------------------------------------------

CValueEditorDlg::CValueEditorDlg(int resourceId, ImiTagId id, CImiMetadata* metadata, QWidget* parent)
    : CAppDialog(resourceId, parent), m_tagId(id), m_metadata(metadata)
{}

void CValueEditorDlg::BuildControls()
{
    // The shared layout: prompt, value control and description at the left,
    // OK and Cancel at the right.
    setWindowTitle(QStringLiteral("Dialog"));
    const DlgItemTemplate items[] = {
        {IDC_STATIC, DlgItemKind::Static, GetPrompt(), 0, 0, 1, 1, 0},
        {GetValueControlId(), GetValueControlKind(), nullptr, 1, 0, 1, 1, DIS_SORT},
        {GetDescriptionId(), DlgItemKind::MultiLineText, nullptr, 2, 0, 2, 1, DIS_READONLY},
        {IDOK, DlgItemKind::DefPushButton, "OK", 0, 1, 1, 1, 0},
        {IDCANCEL, DlgItemKind::PushButton, "Cancel", 1, 1, 1, 1, 0},
    };
    auto* grid = new QGridLayout(this);
    CreateDlgItems(this, grid, items);
    // The prompt labels the value control; the description stands alone.
    const DlgItemAccessibleName names[] = {{GetDescriptionId(), "Description"}};
    SetDlgItemAccessibleNames(this, names);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnMinimumWidth(0, 280);
    if (auto* description = qobject_cast<QPlainTextEdit*>(GetDlgItem(GetDescriptionId())))
        description->setMaximumHeight(fontMetrics().lineSpacing() * 5);
}

bool CValueEditorDlg::OnInitDialog()
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    const CImiRef<CTagsRegNode> node = registry ? registry->FindNodeById(m_tagId) : CImiRef<CTagsRegNode>();
    if (node) {
        FillValueControl(*node);
        setWindowTitle(QStringLiteral("Edit <") + QString::fromStdString(node->GetName()) +
                       QString::fromUtf8(GetCaptionSuffix()));
        if (auto* description = qobject_cast<QPlainTextEdit*>(GetDlgItem(GetDescriptionId())))
            description->setPlainText(QString::fromStdString(node->GetDescription()));
    }
    if (!IsEnded())
        LoadValueBox();
    CenterWindow(this, parentWidget());
    return true;
}

CImiMetadataItem* CValueEditorDlg::FindEntry() const
{
    if (!m_metadata)
        return nullptr;
    ImiMetadataPosition pos = m_metadata->FindItem(m_tagId);
    for (int i = 0; i < m_occurrence && pos != IMI_NO_POSITION; ++i)
        pos = m_metadata->FindItem(m_tagId, pos);
    return m_metadata->GetAt(pos);
}

CImiRef<CImiVar> CValueEditorDlg::GetValue() const
{
    const CImiMetadataItem* item = FindEntry();
    return item ? item->GetValue() : CImiRef<CImiVar>();
}

void CValueEditorDlg::StoreValue(const CImiRef<CImiVar>& value)
{
    if (!m_metadata)
        return;
    CImiMetadataItem* item = m_occurrence > 0 ? FindEntry() : nullptr;
    if (!item) {
        m_metadata->SetValue(m_tagId, value);
        return;
    }
    // A later occurrence of a repeated tag is stored in its own place; the
    // others stay as they are.
    if (item->GetValue().Get() != value.Get())
        item->SetValue(value);
    item->SetModified(true);
}

CImiRef<CImiVar> CValueEditorDlg::GetOrCreateValue() const
{
    CImiRef<CImiVar> value = GetValue();
    // A tag listed without a value gets a new one of its kind.
    if (!value)
        value = CreateVarForTag(m_tagId);
    return value;
}

// ---- EditMetadataEnumType ---------------------------------------------------------------------

EditMetadataEnumType::EditMetadataEnumType(ImiTagId id, CImiMetadata* metadata, QWidget* parent)
    : CValueEditorDlg(IDD_EDIT_ENUM_VALUE, id, metadata, parent)
{}

int EditMetadataEnumType::GetValueControlId() const
{
    return IDC_ENUM_VALUE;
}

int EditMetadataEnumType::GetDescriptionId() const
{
    return IDC_ENUM_DESCRIPTION;
}

void EditMetadataEnumType::FillValueControl(const CTagsRegNode& node)
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_ENUM_VALUE));
    if (!combo)
        return;
    std::vector<TagsRegEnumValue> pairs;
    if (const auto* enumNode = ImiDynamicCast<CTagsRegNodeEnum>(const_cast<CTagsRegNode*>(&node)))
        pairs = enumNode->GetOfferedValues();
    // A sorted list: by text, as the platform's sorted lists compare them.
    std::stable_sort(pairs.begin(), pairs.end(), [](const TagsRegEnumValue& a, const TagsRegEnumValue& b) {
        return QString::fromStdString(a.text).compare(QString::fromStdString(b.text), Qt::CaseInsensitive) <
               0;
    });
    combo->clear();
    for (const TagsRegEnumValue& pair : pairs)
        combo->addItem(QString::fromStdString(pair.text), pair.value);
    combo->setCurrentIndex(-1);

    // Select the first item whose text begins with the value's display text,
    // searching from item 1 and wrapping round to item 0.
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    const CImiRef<CImiVar> value = GetValue();
    if (registry && value) {
        const QString text = QString::fromStdString(registry->GetValueText(m_tagId, value));
        const int count = combo->count();
        for (int step = 0; step < count; ++step) {
            const int index = (1 + step) % count;
            if (combo->itemText(index).startsWith(text, Qt::CaseInsensitive)) {
                combo->setCurrentIndex(index);
                break;
            }
        }
    }
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { OnSelChange(); });
}

void EditMetadataEnumType::OnSelChange()
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_ENUM_VALUE));
    if (!combo || combo->currentIndex() < 0 || !m_metadata)
        return;
    bool ok = false;
    const int chosen = combo->currentData().toInt(&ok);
    if (!ok)
        return;
    CImiRef<CImiVar> value = GetValue();
    if (!value) {
        value = CreateVarForTag(m_tagId);
        if (value && SetEnumElement(*value, chosen))
            StoreValue(value);
        return;
    }
    int element = 0;
    if (value->GetElement(&element, 0) && element != chosen) {
        // The entry's own value is changed, then stored again as modified.
        value->SetElement(chosen, 0);
        StoreValue(value);
    }
}

// ---- EditMetadataIntegerType, EditMetadataStringType ------------------------------------------

void CTextValueEditorDlg::FillValueControl(const CTagsRegNode&)
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    const CImiRef<CImiVar> value = GetValue();
    // Without a value the box starts empty rather than showing "<undefined>",
    // which OK would otherwise store as text.
    m_text = registry && value ? QString::fromStdString(registry->GetValueText(m_tagId, value)) : QString();
}

void CTextValueEditorDlg::LoadValueBox()
{
    DDX_Text(GetValueControlId(), m_text, false);
    m_loadedText = m_text;
}

void CTextValueEditorDlg::OnOK()
{
    DDX_Text(GetValueControlId(), m_text, true);
    // The text as it was shown stores nothing: the shown text of a value need
    // not parse back into that value.
    if (m_metadata && m_text != m_loadedText) {
        if (const CImiRef<CImiVar> value = GetOrCreateValue()) {
            CImiRef<CImiVar> typed = ReadTyped(*value, m_text.toStdString());
            if (!typed) {
                // Nothing is stored until the text reads: the editor says what
                // it expects and stays open on the text.
                AppMessageBox(this, ExpectedInput(*value), QString(), MB_ICONWARNING);
                GotoDlgCtrl(GetDlgItem(GetValueControlId()));
                return;
            }
            StoreValue(typed);
        }
    }
    EndDialog(IDOK);
}

CImiRef<CImiVar> CTextValueEditorDlg::ReadTyped(const CImiVar& value, const std::string& text) const
{
    // A comment takes the text as a comment, whatever its stored bytes were
    // (a camera's block of zeros reads as numbers).
    const CImiRef<CImiVar> fresh = CreateVarForTag(m_tagId);
    if (fresh && fresh->IsClass(IMI_RUNTIME_CLASS(CImiVarExifComment)))
        return fresh->FromString(text, 0) ? fresh : CImiRef<CImiVar>();
    if (!WholeNumbersFit(value, text))
        return CImiRef<CImiVar>();
    CImiRef<CImiVar> typed = value.Clone();
    return typed && typed->FromString(text, 0) ? typed : CImiRef<CImiVar>();
}

QString CTextValueEditorDlg::ExpectedInput(const CImiVar& value) const
{
    const std::string typed = m_text.toStdString();
    // The form shown at the start, when it reads back; else the value's own text.
    std::string example = m_loadedText.toStdString();
    if (example.empty() || !ReadTyped(value, example)) {
        if (!value.ToString(example, 0) || !ReadTyped(value, example))
            example.clear();
    }
    if (value.IsClass(IMI_RUNTIME_CLASS(CImiVarExifDateTime)))
        return QString::fromStdString(
            FormatText(IDS_VALUE_DATE_TIME, typed, example.empty() ? "2024:05:06 07:08:09" : example));
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    bool hex = false;
    if (IntegerRange(value.GetType().GetCode(), minimum, maximum, hex)) {
        const bool several = value.GetCount() > 1;
        if (hex)
            return QString::fromStdString(
                FormatText(several ? IDS_VALUE_HEX_BYTES : IDS_VALUE_HEX_BYTE, typed));
        const std::string range = std::to_string(minimum) + " to " + std::to_string(maximum);
        return QString::fromStdString(
            FormatText(several ? IDS_VALUE_WHOLE_NUMBERS : IDS_VALUE_WHOLE_NUMBER, typed, range));
    }
    return QString::fromStdString(FormatText(IDS_VALUE_AS_SHOWN, typed, example));
}

EditMetadataIntegerType::EditMetadataIntegerType(ImiTagId id, CImiMetadata* metadata, QWidget* parent)
    : CTextValueEditorDlg(IDD_EDIT_INTEGER_VALUE, id, metadata, parent)
{}

int EditMetadataIntegerType::GetValueControlId() const
{
    return IDC_INTEGER_VALUE;
}

int EditMetadataIntegerType::GetDescriptionId() const
{
    return IDC_INTEGER_DESCRIPTION;
}

EditMetadataStringType::EditMetadataStringType(ImiTagId id, CImiMetadata* metadata, QWidget* parent)
    : CTextValueEditorDlg(IDD_EDIT_STRING_VALUE, id, metadata, parent)
{}

int EditMetadataStringType::GetValueControlId() const
{
    return IDC_STRING_VALUE;
}

int EditMetadataStringType::GetDescriptionId() const
{
    return IDC_STRING_DESCRIPTION;
}

// ---- EditMetadataRationalType -----------------------------------------------------------------

EditMetadataRationalType::EditMetadataRationalType(ImiTagId id, CImiMetadata* metadata, QWidget* parent)
    : CValueEditorDlg(IDD_EDIT_RATIONAL_VALUE, id, metadata, parent)
{}

int EditMetadataRationalType::GetValueControlId() const
{
    return IDC_RATIONAL_VALUE;
}

int EditMetadataRationalType::GetDescriptionId() const
{
    return IDC_RATIONAL_DESCRIPTION;
}

std::string EditMetadataRationalType::NumberToFractionText(double number)
{
    CImiRational fraction;
    fraction.SetFromFloat(static_cast<float>(number));
    fraction.Reduce();
    return ImiFormatUnsigned(fraction.numerator) + "/" + ImiFormatUnsigned(fraction.denominator);
}

std::string EditMetadataRationalType::NumberToSignedFractionText(double number)
{
    // The magnitude as the unsigned fraction, then its sign; a numerator too
    // large for the signed form keeps fewer decimals.
    const float magnitude = std::fabs(static_cast<float>(number));
    CImiRational fraction;
    fraction.SetFromFloat(magnitude);
    fraction.Reduce();
    for (int decimals = 9; fraction.numerator > 0x7FFFFFFFu && decimals >= 0; --decimals) {
        fraction = DoubleToRational(magnitude, decimals);
        fraction.Reduce();
    }
    const std::string sign = number < 0 && fraction.numerator != 0 ? "-" : "";
    return sign + ImiFormatUnsigned(fraction.numerator) + "/" + ImiFormatUnsigned(fraction.denominator);
}

void EditMetadataRationalType::FillValueControl(const CTagsRegNode&)
{
    const CImiRef<CImiVar> value = GetValue();
    std::string text = "0/1";
    if (value) {
        std::string full;
        if (value->ToString(full, 0))
            text = full;
    }
    const std::vector<std::string_view> tokens = ImiSplitTokens(text, IMI_LIST_DELIMITERS);
    const bool isSigned = value && value->GetType().GetCode() == IMI_TYPE_SRATIONAL;
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    m_signed = isSigned || (registry && registry->GetTagType(m_tagId) == IMI_TYPE_SRATIONAL);
    double number = 0;
    if (tokens.empty() || !ReadFraction(tokens.front(), isSigned, number)) {
        // Not a fraction: the editor closes at once and changes nothing.
        EndDialog(0);
        return;
    }
    m_number = number;
    // Every change of the box is read and checked at once.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_RATIONAL_VALUE)))
        connect(edit, &QLineEdit::textChanged, this, [this] { ExchangeNumber(true); });
}

void EditMetadataRationalType::LoadValueBox()
{
    ExchangeNumber(false);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_RATIONAL_VALUE)))
        m_loadedText = edit->text();
}

bool EditMetadataRationalType::ExchangeNumber(bool save)
{
    // A signed fraction takes the same range below 0.
    return DDX_Float(IDC_RATIONAL_VALUE, m_number, save, true, m_signed ? -kMaximum : 0, kMaximum);
}

void EditMetadataRationalType::OnDataValidateError(int controlId, bool save, const DdxValidateData& check)
{
    AppMessageBox(this, FormatValidateMessage(check), QString(), MB_ICONWARNING);
    CWinDataExchange::OnDataExchangeError(controlId, save);
}

void EditMetadataRationalType::OnOK()
{
    if (!ExchangeNumber(true))
        return;
    // The number as it was shown stores nothing: it is the fraction seen in
    // single precision, which would not give the stored fraction back.
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_RATIONAL_VALUE));
    if (m_metadata && (!edit || edit->text() != m_loadedText)) {
        if (CImiRef<CImiVar> value = GetOrCreateValue()) {
            value->FromString(
                m_signed ? NumberToSignedFractionText(m_number) : NumberToFractionText(m_number), 0);
            StoreValue(value);
        }
    }
    EndDialog(IDOK);
}

// ---- Choosing and running -----------------------------------------------------------------------

ValueEditorKind ChooseValueEditor(ImiTagId id)
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    if (!registry || id == 0)
        return ValueEditorKind::None;
    const CImiRef<CTagsRegNode> node = registry->FindNodeById(id);
    if (!node || !node->IsKindOf(IMI_RUNTIME_CLASS(CTagsRegNodeTag)))
        return ValueEditorKind::None;
    // A tag the write never stores gets no editor: its OK would report a
    // change that never reaches a file.
    if (registry->GetTagFlags(id) & (IMI_TAG_READONLY | IMI_TAG_SYSTEM))
        return ValueEditorKind::NeverStored;
    // An enumeration that offers no list (a bit field) takes a number.
    if (const auto* e = ImiDynamicCast<CTagsRegNodeEnum>(node.Get()); e && !e->GetOfferedValues().empty())
        return ValueEditorKind::Enum;
    switch (registry->GetTagType(id)) {
    case IMI_TYPE_ASCII:
    case IMI_TYPE_UNDEFINED:
        return ValueEditorKind::String;
    case IMI_TYPE_URATIONAL:
    case IMI_TYPE_SRATIONAL:
        return ValueEditorKind::Rational;
    case IMI_TYPE_BYTE:
    case IMI_TYPE_USHORT:
    case IMI_TYPE_ULONG:
    case IMI_TYPE_SLONG:
        return ValueEditorKind::Integer;
    case IMI_TYPE_IPTCDATE:
    case IMI_TYPE_IPTCTIME:
    case IMI_TYPE_SYSDATETIME:
    case IMI_TYPE_XMPTEXT:
    case IMI_TYPE_XMPARRAY:
        return ValueEditorKind::None;
    }
    return ValueEditorKind::None;
}

int RunValueEditor(QWidget* owner, ImiTagId id, const CImiMetadata* current, CImiMetadata& edit,
                   int occurrence)
{
    const ValueEditorKind kind = ChooseValueEditor(id);
    if (kind == ValueEditorKind::None || kind == ValueEditorKind::NeverStored)
        return 0;
    // Only what the editor stores is applied: the values the program derived
    // when it read the current image are not.
    if (current)
        edit = *current;
    else
        edit.RemoveAll();
    edit.SetAllModified(false);
    std::unique_ptr<CValueEditorDlg> editor;
    switch (kind) {
    case ValueEditorKind::Enum:
        editor = std::make_unique<EditMetadataEnumType>(id, &edit);
        break;
    case ValueEditorKind::Integer:
        editor = std::make_unique<EditMetadataIntegerType>(id, &edit);
        break;
    case ValueEditorKind::Rational:
        editor = std::make_unique<EditMetadataRationalType>(id, &edit);
        break;
    case ValueEditorKind::String:
        editor = std::make_unique<EditMetadataStringType>(id, &edit);
        break;
    default:
        return 0;
    }
    editor->SetOccurrence(occurrence);
    return editor->DoModal(owner);
}

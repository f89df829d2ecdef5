/*
 * Drives one edit page from a table of fields, where each entry names a value control, an optional
 * label, an optional dialog button, a revert button and a tag path. Construction resolves each tag
 * path to a tag id and binds it with an exchange function chosen by control kind, then loads the
 * tag's current value from the metadata. Each binding keeps the edited value beside a separate
 * initial copy. A control registered for notifications marks its binding changed when it is edited
 * while m_tracking is set, which enables its revert button. The revert button or Escape restores
 * the initial value; Save stores every control and writes only changed bindings into the metadata.
 */
#include "app/editing/editmetadlgpage.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "app/editing/datetimepicker.h"
#include "app/editing/editglyphs.h"
#include "imilib/imidatetime.h"
#include "imilib/imivarfactory_tag.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagsregnode.h"
#include "res/resource.h"

using namespace IMILib;

// Element 0 is set directly when the value allows it; a value that already has elements and
// refuses fails. An empty value tries the number as text on a clone and must read it back
// unchanged before the real value is touched. For example, element 3 is parsed as "3" on the
// clone, read back as 3, and only then applied.
bool SetEnumElement(CImiVar& value, int element)
{
    if (value.SetElement(element, 0))
        return true;
    if (value.GetCount() != 0)
        return false;
    const CImiRef<CImiVar> trial = value.Clone();
    int read = 0;
    if (!trial->FromString(std::to_string(element), 0) || !trial->GetElement(&read, 0) || read != element)
        return false;
    return value.FromString(std::to_string(element), 0);
}

CEditMetaDlgPage::CEditMetaDlgPage(int resourceId, CImiMetadata* metadata, bool tracking,
                                   std::span<const EditPageField> fields, int dialogGlyph)
    : CDlgPage(resourceId), m_metadata(metadata), m_fields(fields), m_dialogGlyph(dialogGlyph),
      m_tracking(tracking)
{
    // Binding happens at construction, so values are loaded before any control exists.
    BindFields();
}

CEditMetaDlgPage::~CEditMetaDlgPage() = default;

// ---- Page ---------------------------------------------------------------------------------------

void CEditMetaDlgPage::BuildControls(QGridLayout* grid)
{
    // Columns: label, value (spanning the dialog button's column when the
    // field has no dialog), dialog button, revert button.
    int row = 0;
    for (const EditPageField& field : m_fields) {
        // Hidden fields pass DIS_HIDDEN on to their glyph buttons, so those buttons are hidden
        // too.
        const unsigned hidden = field.style & DIS_HIDDEN;
        std::vector<DlgItemTemplate> items;
        if (field.label)
            items.push_back({IDC_STATIC, DlgItemKind::Static, field.label, row, 0, 1, 1, 0});
        // Without a dialog button the value control spans two columns and fills column 2 as well.
        items.push_back(
            {field.controlId, field.kind, nullptr, row, 1, 1, field.dialogButtonId ? 1 : 2, field.style});
        if (field.dialogButtonId)
            items.push_back({field.dialogButtonId, DlgItemKind::GlyphButton, "...", row, 2, 1, 1, hidden});
        // Every field gets a revert button, but only fields with a tag path get a binding and a
        // revert glyph.
        items.push_back({field.buttonId, DlgItemKind::GlyphButton, "Button1", row, 3, 1, 1, hidden});
        CreateDlgItems(this, grid, items);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnMinimumWidth(1, 220);

    for (const EditPageField& field : m_fields) {
        // The glyph buttons say what they do, after the field's label.
        if (field.label) {
            const QString label = DlgLabelText(QString::fromUtf8(field.label));
            SetDlgItemAccessibleName(GetDlgItem(field.buttonId), QStringLiteral("Revert %1").arg(label));
            if (field.dialogButtonId)
                SetDlgItemAccessibleName(GetDlgItem(field.dialogButtonId),
                                         QStringLiteral("Change %1\u2026").arg(label));
        }
        if (auto* revert = qobject_cast<QAbstractButton*>(GetDlgItem(field.buttonId))) {
            // Tab goes from field to field: a revert button that takes the
            // focus once enabled would catch the next field's keys. Escape in
            // the changed field reverts it from the keyboard.
            revert->setFocusPolicy(Qt::NoFocus);
            if (field.label)
                revert->setToolTip(QStringLiteral("Revert %1 (Esc in the field)")
                                       .arg(DlgLabelText(QString::fromUtf8(field.label))));
            const int buttonId = field.buttonId;
            // All buttons are refreshed after the revert so that this one becomes disabled again.
            connect(revert, &QAbstractButton::clicked, this, [this, buttonId] {
                RevertByButton(buttonId);
                UpdateRevertButtons();
            });
        }
        // Only fields flagged marksOnChange report edits. Other fields never become changed, so
        // WriteChanged never writes them.
        if (field.marksOnChange)
            NotifyChanges(field.controlId);
        // Escape-to-revert is watched only on fields bound to a tag.
        if (field.tagPath)
            WatchRevertKey(field.controlId);
        auto* button =
            field.dialogButtonId ? qobject_cast<QAbstractButton*>(GetDlgItem(field.dialogButtonId)) : nullptr;
        if (button) {
            const int fieldId = field.controlId;
            connect(button, &QAbstractButton::clicked, this, [this, fieldId] { OnFieldDialog(fieldId); });
        }
    }
}

void CEditMetaDlgPage::OnInitDialog()
{
    for (const EditPageField& field : m_fields) {
        // The lists are filled before the first load, so ExchangeCombo can find the stored element
        // among the item data.
        if (field.kind == DlgItemKind::DropDownList)
            FillComboFromEnum(field.controlId);
    }
    // Loads every control and, on success, turns tracking on.
    DoDataExchange(false);
    for (const EditPageField& field : m_fields) {
        // The time format is applied only after the controls are loaded.
        if (auto* picker = qobject_cast<CDateTimePicker*>(GetDlgItem(field.controlId)))
            picker->SetFormat(QStringLiteral("HH:mm:ss"));
    }
    // A missing glyph strip leaves its buttons with their texts.
    const QIcon dialogGlyph = GetGlyphIcon(IDB_GLYPHS, m_dialogGlyph);
    for (const EditPageField& field : m_fields) {
        if (field.dialogButtonId)
            SetGlyph(field.dialogButtonId, dialogGlyph);
    }
    SetRevertGlyphs();
    UpdateRevertButtons();
}

void CEditMetaDlgPage::SetRevertGlyphs()
{
    // The button face colour is read here, so a palette change can rebuild the glyph through
    // changeEvent.
    const QIcon revertGlyph = GetGlyphIcon(IDB_REVERT_GLYPHS, 0, palette().color(QPalette::Button));
    for (const EditPageField& field : m_fields) {
        if (field.tagPath)
            SetGlyph(field.buttonId, revertGlyph);
    }
}

void CEditMetaDlgPage::changeEvent(QEvent* event)
{
    CDlgPage::changeEvent(event);
    // A new palette means a new button face, so the revert glyph is rebuilt against it.
    if (event->type() == QEvent::PaletteChange)
        SetRevertGlyphs();
}

// ---- Bindings ---------------------------------------------------------------------------------

void CEditMetaDlgPage::BindTag(int controlId, int buttonId, ImiTagId tagId, const CImiRef<CImiVar>& value)
{
    TagBinding binding;
    binding.controlId = controlId;
    binding.buttonId = buttonId;
    binding.tagId = tagId;
    // A null value leaves both empty. Two separate clones keep edits to value from reaching
    // initial.
    if (value) {
        binding.value = value->Clone();
        binding.initial = value->Clone();
    }
    // The maps store indexes rather than pointers, so push_back growing the vector does not break
    // lookups. A repeated control or button id points to the later binding.
    const std::size_t position = m_bindings.size();
    m_bindings.push_back(std::move(binding));
    m_byControl.insert_or_assign(controlId, position);
    m_byButton.insert_or_assign(buttonId, position);
}

void CEditMetaDlgPage::BindFields()
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    for (const EditPageField& field : m_fields) {
        if (!field.tagPath)
            continue;
        // A path the registry does not know, or a missing registry, binds tag id 0.
        const ImiTagId id = registry ? registry->GetIdByPath(field.tagPath) : 0;
        BindTag(field.controlId, field.buttonId, id, CImiRef<CImiVar>());
        const int controlId = field.controlId;
        // Drop-down lists use the combo exchange, time pickers the time exchange, and every other
        // kind the text exchange.
        const auto exchange = field.kind == DlgItemKind::DropDownList ? &CEditMetaDlgPage::ExchangeCombo
                              : field.kind == DlgItemKind::TimePicker ? &CEditMetaDlgPage::ExchangeTime
                                                                      : &CEditMetaDlgPage::ExchangeText;
        m_exchange.Add(controlId,
                       [this, controlId, exchange](bool save) { return (this->*exchange)(controlId, save); });
    }
    // With null metadata the bindings stay empty.
    LoadFromMetadata(m_metadata);
}

void CEditMetaDlgPage::LoadFromMetadata(const CImiMetadata* metadata)
{
    if (!metadata)
        return;
    for (TagBinding& binding : m_bindings) {
        // A tag that is not found, or that has no value, leaves its binding as it was bound.
        const CImiMetadataItem* item = metadata->GetAt(metadata->FindItem(binding.tagId));
        if (item && item->GetValue()) {
            binding.value = item->GetValue()->Clone();
            binding.initial = item->GetValue()->Clone();
        }
    }
}

TagBinding* CEditMetaDlgPage::FindByControl(int controlId)
{
    const auto it = m_byControl.find(controlId);
    return it == m_byControl.end() ? nullptr : &m_bindings[it->second];
}

TagBinding* CEditMetaDlgPage::FindByButton(int buttonId)
{
    const auto it = m_byButton.find(buttonId);
    return it == m_byButton.end() ? nullptr : &m_bindings[it->second];
}

void CEditMetaDlgPage::SetChanged(int controlId, bool changed)
{
    if (TagBinding* binding = FindByControl(controlId))
        binding->changed = changed;
}

void CEditMetaDlgPage::Revert(TagBinding& binding)
{
    // The initial value is cloned, so later edits cannot reach it; a null initial reverts to an
    // empty value.
    binding.value = binding.initial ? binding.initial->Clone() : CImiRef<CImiVar>();
    binding.changed = false;
}

void CEditMetaDlgPage::RevertByButton(int buttonId)
{
    TagBinding* binding = FindByButton(buttonId);
    if (!binding)
        return;
    Revert(*binding);
    // Only this field's control is reloaded. Tracking is off while it loads, so the reload does
    // not mark the field changed again.
    DoDataExchange(false, binding->controlId);
}

void CEditMetaDlgPage::UpdateRevertButtons()
{
    for (const TagBinding& binding : m_bindings) {
        if (QWidget* button = GetDlgItem(binding.buttonId))
            button->setEnabled(binding.changed);
    }
}

void CEditMetaDlgPage::WriteChanged(CImiMetadata* metadata) const
{
    if (!metadata)
        return;
    // Only bindings marked changed are written, and an emptied value is passed on as its null
    // reference.
    for (const TagBinding& binding : m_bindings) {
        // A refused value (an unknown tag, another type) is simply not applied.
        if (binding.changed)
            metadata->SetValue(binding.tagId, binding.value);
    }
}

bool CEditMetaDlgPage::Save()
{
    // Every control is stored first; when one fails, nothing of this page reaches the metadata.
    if (!DoDataExchange(true))
        return false;
    WriteChanged(m_metadata);
    return true;
}

// ---- Data exchange ----------------------------------------------------------------------------

bool CEditMetaDlgPage::DoDataExchange(bool save, int controlId)
{
    // Tracking is off while controls are written, so their change signals do not mark fields
    // changed. After a failure it stays off.
    m_tracking = false;
    if (!m_exchange.Run(save, controlId))
        return false;
    m_tracking = true;
    return true;
}

CTagsRegNodeTag* CEditMetaDlgPage::FindTagNode(const TagBinding* binding) const
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    if (!binding || !registry)
        return nullptr;
    // Gives null when the bound id's node is not a tag node.
    return ImiDynamicCast<CTagsRegNodeTag>(registry->FindNodeById(binding->tagId).Get());
}

void CEditMetaDlgPage::OnDataExchangeError(int controlId, bool)
{
    AppMessageBeep();
    // The dialog focuses this control after a failed Save; each exchange step clears the value to
    // 0 again.
    m_failedControl = controlId;
}

bool CEditMetaDlgPage::ExchangeText(int controlId, bool save)
{
    m_failedControl = 0;
    TagBinding* binding = FindByControl(controlId);
    const CTagsRegNodeTag* node = FindTagNode(binding);
    if (!binding || !node)
        return true;
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(controlId));
    if (save) {
        const QString text = edit ? edit->text() : QString();
        // An empty box empties the value.
        if (text.isEmpty()) {
            binding->value.Reset();
            return true;
        }
        const bool parsed = node->CreateValue(binding->value, text.toStdString());
        // A parse failure stops saving only for a field the user changed; an unchanged field that
        // does not parse is let through.
        if (!parsed && binding->changed) {
            OnDataExchangeError(controlId, save);
            return false;
        }
        return true;
    }
    std::string text;
    if (binding->value)
        node->FormatValue(binding->value, text);
    // A different text raises textChanged, which reaches OnFieldChange; for the same text
    // OnFieldChange is called directly, so both cases end the same way.
    if (edit) {
        const QString shown = QString::fromStdString(text);
        const bool same = edit->text() == shown;
        edit->setText(shown);
        // Setting an edit box's text is a change even when the text stays the same.
        if (same)
            OnFieldChange(controlId);
    }
    return true;
}

bool CEditMetaDlgPage::ExchangeCombo(int controlId, bool save)
{
    m_failedControl = 0;
    TagBinding* binding = FindByControl(controlId);
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(controlId));
    if (!binding || !combo)
        return true;
    if (save) {
        const int selected = combo->currentIndex();
        // Index 0 is the blank entry and -1 means no selection; both empty the value.
        if (selected <= 0) {
            binding->value.Reset();
            return true;
        }
        // A tag that had no value gets a new value of the tag's type.
        if (!binding->value)
            binding->value = CreateVarForTag(binding->tagId);
        bool ok = false;
        // The item data holds the enum number that FillComboFromEnum stored.
        const int element = combo->itemData(selected).toInt(&ok);
        ok = ok && binding->value && SetEnumElement(*binding->value, element);
        if (!ok && binding->changed) {
            OnDataExchangeError(controlId, save);
            return false;
        }
        return true;
    }
    // Signals are blocked, so moving the selection while loading reports no change.
    const QSignalBlocker block(combo);
    // The blank entry is selected first, so a stored element that the list does not offer shows as
    // blank.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    int element = 0;
    if (binding->value && binding->value->GetElement(&element, 0)) {
        const int index = combo->findData(element);
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
    return true;
}

bool CEditMetaDlgPage::ExchangeTime(int controlId, bool save)
{
    m_failedControl = 0;
    TagBinding* binding = FindByControl(controlId);
    const CTagsRegNodeTag* node = FindTagNode(binding);
    if (!binding || !node)
        return true;
    auto* picker = qobject_cast<CDateTimePicker*>(GetDlgItem(controlId));
    if (save) {
        CImiDateTime time;
        // A picker without a time empties the value.
        if (!picker || !picker->GetSystemTime(time)) {
            binding->value.Reset();
            return true;
        }
        // The time goes to the tag as text in hours, minutes and seconds, for example "14:05:09".
        const bool parsed = node->CreateValue(binding->value, time.Format("%H:%M:%S"));
        if (!parsed && binding->changed) {
            OnDataExchangeError(controlId, save);
            return false;
        }
        return true;
    }
    std::string text;
    if (binding->value)
        node->FormatValue(binding->value, text);
    if (!picker)
        return true;
    CImiDateTime time;
    // Empty text, or text that does not parse as a time, sets the picker to show no time.
    const bool set = !text.empty() && time.ParseDateTime(text, CImiDateTime::TimeValueOnly)
                         ? picker->SetSystemTime(time)
                         : picker->SetNone();
    // When the picker refuses the time, the load itself fails.
    if (!set) {
        OnDataExchangeError(controlId, save);
        return false;
    }
    return true;
}

void CEditMetaDlgPage::FillComboFromEnum(int controlId)
{
    TagBinding* binding = FindByControl(controlId);
    const CTagsRegNodeTag* node = FindTagNode(binding);
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(controlId));
    if (!node || !combo)
        return;
    // A tag node that is not an enum leaves only the blank entry in the list.
    std::vector<TagsRegEnumValue> pairs;
    if (const auto* enumNode = ImiDynamicCast<CTagsRegNodeEnum>(const_cast<CTagsRegNodeTag*>(node)))
        pairs = enumNode->GetOfferedValues();
    // The list is sorted by text, as the platform's sorted lists compare them.
    std::stable_sort(pairs.begin(), pairs.end(), [](const TagsRegEnumValue& a, const TagsRegEnumValue& b) {
        return QString::fromStdString(a.text).compare(QString::fromStdString(b.text), Qt::CaseInsensitive) <
               0;
    });
    const QSignalBlocker block(combo);
    combo->clear();
    // The blank entry at index 0 carries -1, and ExchangeCombo treats index 0 as no value.
    combo->addItem(QString(), -1);
    for (const TagsRegEnumValue& pair : pairs)
        combo->addItem(QString::fromStdString(pair.text), pair.value);
    // Nothing is selected until the first load picks an entry.
    combo->setCurrentIndex(-1);
}

// ---- Notifications ----------------------------------------------------------------------------

void CEditMetaDlgPage::OnFieldChange(int controlId)
{
    // Only controls registered with NotifyChanges count, and only while tracking is on.
    if (std::find(m_notifying.begin(), m_notifying.end(), controlId) == m_notifying.end())
        return;
    if (!m_tracking)
        return;
    SetChanged(controlId, true);
    UpdateRevertButtons();
}

void CEditMetaDlgPage::NotifyChanges(int controlId)
{
    QWidget* control = GetDlgItem(controlId);
    // The id is recorded even when the control is missing or of another kind, but no signal is
    // connected for it then.
    m_notifying.push_back(controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textChanged, this, [this, controlId] { OnFieldChange(controlId); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, controlId] { OnFieldChange(controlId); });
    } else if (auto* picker = qobject_cast<CDateTimePicker*>(control)) {
        connect(picker, &CDateTimePicker::DateTimeChanged, this,
                [this, controlId] { OnFieldChange(controlId); });
    }
}

void CEditMetaDlgPage::SetGlyph(int buttonId, const QIcon& icon)
{
    // Without a glyph the button keeps its text and still works.
    if (icon.isNull())
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(buttonId))) {
        button->setIcon(icon);
        // The icon keeps its first available size, or 16 x 16 when it reports none.
        button->setIconSize(icon.availableSizes().value(0, QSize(16, 16)));
        // The text is cleared so only the glyph shows; the accessible names set in BuildControls
        // still name the button.
        button->setText(QString());
    }
}

// ---- Escape reverts a changed field -----------------------------------------------------------

void CEditMetaDlgPage::WatchRevertKey(int controlId)
{
    QWidget* control = GetDlgItem(controlId);
    if (!control)
        return;
    // The property lets eventFilter map the widget that got the key back to its field.
    control->setProperty("revertControlId", controlId);
    control->installEventFilter(this);
    // A picker takes its keys in its edit and its check box.
    if (auto* picker = qobject_cast<CDateTimePicker*>(control)) {
        for (QWidget* part :
             {static_cast<QWidget*>(picker->GetEdit()), static_cast<QWidget*>(picker->GetCheck())}) {
            if (part) {
                part->setProperty("revertControlId", controlId);
                part->installEventFilter(this);
            }
        }
    }
}

bool CEditMetaDlgPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // ShortcutOverride is accepted too, so Escape reaches the field as a key press instead of a
    // shortcut. Only the KeyPress reverts, so one press reverts once.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        bool ok = false;
        // A widget without the property fails toInt and is passed on.
        const int controlId = watched->property("revertControlId").toInt(&ok);
        const TagBinding* binding = ok ? FindByControl(controlId) : nullptr;
        // Escape in a field left as it was goes on to the dialog, which closes.
        if (binding && binding->changed) {
            if (type == QEvent::KeyPress) {
                RevertByButton(binding->buttonId);
                UpdateRevertButtons();
            }
            event->accept();
            return true;
        }
    }
    // Other keys and events go to the base filter.
    return CDlgPage::eventFilter(watched, event);
}

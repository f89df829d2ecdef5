/*
 * Edits the frame's export template. A group box filters the tags offered in the available list,
 * and that list's selection is mirrored into the template's tag list; a comment box and an in-use
 * box sit beside them. OnInitDialog first looks up the controls through DoDataExchange(false),
 * then fills the lists and only then connects their signals. Save and Load go through a text-file
 * dialog, and a successful save also commits. Commit writes the in-use flag, the comment and the
 * list's ids back into the template, which the page does not own.
 */
#include "app/editing/customizeexportdlgpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "app/appmessages.h"
#include "app/editing/dialogtemplate.h"
#include "app/editing/filedialog.h"
#include "app/exporttemplate.h"
#include "app/messagebox.h"
#include "imilib/tagsregistry.h"
#include "res/resource.h"

using namespace IMILib;

namespace {

using K = DlgItemKind;

// Page 249: the groups and their tags at the left with the comment below
// them, the template's tags at the right with the file buttons below them.
constexpr DlgItemTemplate kExportPageItems[] = {
    {IDC_EXPORT_USE_TEMPLATE, K::CheckBox, "Use Template Export", 0, 0, 1, 2, 0},
    {IDC_EXPORT_GROUP, K::DropDownList, nullptr, 1, 0, 1, 2, 0},
    {IDC_EXPORT_AVAILABLE, K::ListBox, nullptr, 2, 0, 1, 2, DIS_MULTISEL},
    {IDC_EXPORT_SELECT_ALL, K::PushButton, "Select All", 3, 0, 1, 1, 0},
    {IDC_EXPORT_DESELECT_ALL, K::PushButton, "Deselect All", 3, 1, 1, 1, 0},
    {IDC_STATIC, K::Static, "Comment for Template", 4, 0, 1, 2, 0},
    {IDC_EXPORT_COMMENT, K::MultiLineText, nullptr, 5, 0, 1, 2, 0},
    {IDC_STATIC, K::Static, "Customized list of tags in export file", 1, 2, 1, 2, 0},
    {IDC_EXPORT_TAGS, K::ListBox, nullptr, 2, 2, 3, 2, 0},
    {IDC_EXPORT_SAVE, K::PushButton, "Save Template", 5, 2, 1, 1, 0},
    {IDC_EXPORT_LOAD, K::PushButton, "Load Template", 5, 3, 1, 1, 0},
};

// The group and available lists stand without labels; the others have theirs.
constexpr DlgItemAccessibleName kExportPageNames[] = {
    {IDC_EXPORT_GROUP, "Tag group"},
    {IDC_EXPORT_AVAILABLE, "Available tags"},
};

// Copied into m_offered at construction and handed to TagLists::FillGroups as the groups the combo
// box may list.
constexpr const char* kOfferedGroups[] = {"/File",          "/File/Main",       "/Exif",     "/Exif/Image",
                                          "/Exif/Photo",    "/Exif/Iop",        "/Exif/Gps", "/Iptc",
                                          "/Iptc/Envelope", "/Iptc/Application"};

constexpr const char* kFilePath = "/File/Main/FilePath";

// The template file dialogs' filter, extension and proposed name.
CFileDialog TemplateFileDialog(bool open)
{
    // Opening proposes no name; saving proposes "template" with the "txt" extension.
    CFileDialog dialog(open, "txt", open ? nullptr : "template",
                       OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, {{"Text Files", "*.txt"}});
    dialog.SetKind(QStringLiteral("export template"));
    return dialog;
}

} // namespace

CCustomizeExportDlgPage::CCustomizeExportDlgPage(ExportTemplate* exportTemplate)
    : COptionsDlgPage(IDD_EXPORT_PAGE), m_offered(std::begin(kOfferedGroups), std::end(kOfferedGroups)),
      m_template(exportTemplate)
{}

CCustomizeExportDlgPage::~CCustomizeExportDlgPage() = default;

void CCustomizeExportDlgPage::BuildControls(QGridLayout* grid)
{
    CreateDlgItems(this, grid, kExportPageItems);
    SetDlgItemAccessibleNames(this, kExportPageNames);
    // Row 2 holds both list boxes, so they take the spare height; the four columns share the width
    // equally.
    grid->setRowStretch(2, 1);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    // Three text lines plus 12 pixels: with a line spacing of 16 the box is 60 pixels high.
    if (auto* comment = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_EXPORT_COMMENT)))
        comment->setFixedHeight(comment->fontMetrics().lineSpacing() * 3 + 12);
}

bool CCustomizeExportDlgPage::DoDataExchange(bool save)
{
    // Control pointers are fetched only when loading; qobject_cast leaves one null if its control
    // has another type, and every later use checks for that.
    if (!save) {
        m_groups = qobject_cast<QComboBox*>(GetDlgItem(IDC_EXPORT_GROUP));
        m_available = qobject_cast<QListWidget*>(GetDlgItem(IDC_EXPORT_AVAILABLE));
        m_tags = qobject_cast<QListWidget*>(GetDlgItem(IDC_EXPORT_TAGS));
    }
    QString comment = QString::fromStdString(m_comment);
    if (!DDX_Text(IDC_EXPORT_COMMENT, comment, save))
        return false;
    if (save)
        m_comment = comment.toStdString();
    // Without a template the box shows unchecked and a saved value is dropped.
    bool use = m_template && m_template->useTemplate;
    if (!DDX_Check(IDC_EXPORT_USE_TEMPLATE, use, save))
        return false;
    if (save && m_template)
        m_template->useTemplate = use;
    return true;
}

void CCustomizeExportDlgPage::OnInitDialog()
{
    // Must come first: it sets m_groups, m_available and m_tags. The comment it writes is replaced
    // below once m_comment is read from the template.
    DoDataExchange(false);
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    TagLists::FillGroups(m_groups, registry, &m_offered);

    if (m_tags) {
        // The blocker keeps the clear and the refill from emitting the list's signals.
        const QSignalBlocker block(m_tags);
        m_tags->clear();
        if (m_template) {
            for (std::uint32_t id : m_template->ids)
                TagLists::AddItem(m_tags, registry, id);
        }
        // FilePath is in every template.
        const ImiTagId filePath = registry ? registry->GetIdByPath(kFilePath) : 0;
        // FilePath is inserted at row 0 only when absent; one the template already lists elsewhere
        // keeps its place.
        if (filePath != 0 && TagLists::FindId(m_tags, filePath) < 0)
            TagLists::AddItem(m_tags, registry, filePath, 0);
    }
    // Filled before the signals are connected, so this fill does not run Synchronise.
    FillAvailable(0);

    m_comment = m_template ? m_template->comment : std::string();
    QString comment = QString::fromStdString(m_comment);
    DDX_Text(IDC_EXPORT_COMMENT, comment, false);

    if (m_groups)
        connect(m_groups, &QComboBox::currentIndexChanged, this,
                [this] { FillAvailable(TagLists::SelectedGroup(m_groups)); });
    if (m_available)
        connect(m_available, &QListWidget::itemSelectionChanged, this, [this] { Synchronise(); });
    ConnectButtons({IDC_EXPORT_SELECT_ALL, IDC_EXPORT_DESELECT_ALL, IDC_EXPORT_SAVE, IDC_EXPORT_LOAD});
}

void CCustomizeExportDlgPage::FillAvailable(std::uint32_t group)
{
    TagLists::FillAvailable(m_available, m_tags, CTagsRegistry::GetInstance(), group);
}

void CCustomizeExportDlgPage::Synchronise()
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    // FilePath stays in the template whatever the selection.
    const ImiTagId filePath = registry ? registry->GetIdByPath(kFilePath) : 0;
    TagLists::Synchronise(m_available, m_tags, registry, filePath);
}

void CCustomizeExportDlgPage::EnsureFilePathFirst()
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    const ImiTagId filePath = registry ? registry->GetIdByPath(kFilePath) : 0;
    // Adds FilePath at row 0 when the list is empty or its first row holds another id.
    if (m_tags && filePath != 0 && (m_tags->count() == 0 || TagLists::ItemId(m_tags, 0) != filePath))
        TagLists::AddItem(m_tags, registry, filePath, 0);
}

void CCustomizeExportDlgPage::OnCommand(int id)
{
    switch (id) {
    case IDC_EXPORT_SELECT_ALL:
    case IDC_EXPORT_DESELECT_ALL:
        // Select All and Deselect All share one call, with the flag choosing which. Synchronise is
        // called as well so the template list follows the new selection.
        TagLists::SelectAll(m_available, id == IDC_EXPORT_SELECT_ALL);
        Synchronise();
        break;
    case IDC_EXPORT_SAVE:
        OnSaveTemplate();
        break;
    case IDC_EXPORT_LOAD:
        OnLoadTemplate();
        break;
    default:
        break;
    }
}

void CCustomizeExportDlgPage::OnSaveTemplate()
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    CFileDialog dialog = TemplateFileDialog(false);
    // The registry is checked before DoModal, so without one no dialog appears.
    if (!registry || dialog.DoModal(this) != IDOK)
        return;
    QString comment;
    // The comment is read straight from the box, so unsaved edits are written to the file.
    DDX_Text(IDC_EXPORT_COMMENT, comment, true);
    m_comment = comment.toStdString();
    // A file that cannot be written is not reported.
    if (!SaveExportTemplateFile(dialog.GetFilePath(), m_comment, TagLists::Ids(m_tags), *registry))
        return;
    // The frame's template changes at once.
    Commit();
}

void CCustomizeExportDlgPage::OnLoadTemplate()
{
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    CFileDialog dialog = TemplateFileDialog(true);
    if (!registry || dialog.DoModal(this) != IDOK)
        return;
    // The list is replaced only by a file that could be read; lines that are
    // no known tag path are skipped without a message.
    ExportTemplateFileContent content;
    // On a failed read the comment and the list stay as they were.
    if (!LoadExportTemplateFile(dialog.GetFilePath(), *registry, content))
        return;
    m_comment = content.comment;
    QString comment = QString::fromStdString(m_comment);
    DDX_Text(IDC_EXPORT_COMMENT, comment, false);
    if (m_tags) {
        const QSignalBlocker block(m_tags);
        m_tags->clear();
        for (std::uint32_t id : content.ids)
            TagLists::AddItem(m_tags, registry, id);
    }
    EnsureFilePathFirst();
    // The group list keeps its selection.
    FillAvailable(0);
}

bool CCustomizeExportDlgPage::Commit()
{
    TraceMessage(WM_COMMAND, "CCustomizeExportDlgPage::Commit");
    // Stores the comment box in m_comment and the in-use box in the template before the ids are
    // copied. Its result is ignored, and Commit returns true in every case.
    DoDataExchange(true);
    if (m_template) {
        m_template->ids = TagLists::Ids(m_tags);
        m_template->comment = m_comment;
    }
    return true;
}

/*
 * Shows the table of 35 mm magnification factors in a table view above four buttons, and supplies
 * the dialog that edits one row's factor. When the page starts it copies the frame's table into
 * m_working. Import, edit and delete all work on that copy. CEflTableModel reads m_working on each
 * request, so after a change the page only calls SetItemCount when the row count changed or
 * RedrawRow when one row's text changed. Commit writes the copy back, keeping rows the frame
 * appended meanwhile. OnInitDialog sets m_list and m_model, which every button handler checks.
 */
#include "app/editing/customize35mmequivdlgpage.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include "app/appmessages.h"
#include "app/editing/filedialog.h"
#include "app/messagebox.h"
#include "imilib/imitextscanner.h"
#include "res/resource.h"
#include "res/stringtable.h"

namespace {

using K = DlgItemKind;

// Page 103: the table over its four buttons.
constexpr DlgItemTemplate kPageItems[] = {
    {IDC_EFL_LIST, K::ListView, nullptr, 0, 0, 1, 5, 0},
    {IDC_EFL_IMPORT, K::PushButton, "Import", 1, 1, 1, 1, 0},
    {IDC_EFL_EXPORT, K::PushButton, "Export", 1, 2, 1, 1, 0},
    {IDC_EFL_EDIT, K::PushButton, "Edit", 1, 3, 1, 1, 0},
    {IDC_EFL_DELETE, K::PushButton, "Delete", 1, 4, 1, 1, 0},
};

// The table stands without a label.
constexpr DlgItemAccessibleName kPageNames[] = {{IDC_EFL_LIST, "35mm equivalent table"}};

// Dialog 234, the row editor.
constexpr DlgItemTemplate kEditorItems[] = {
    {IDC_STATIC, K::Static, "Manufacturer:", 0, 0, 1, 1, 0},
    {IDC_EFL_MAKER, K::Edit, nullptr, 0, 1, 1, 2, DIS_READONLY},
    {IDC_STATIC, K::Static, "Model:", 1, 0, 1, 1, 0},
    {IDC_EFL_MODEL, K::Edit, nullptr, 1, 1, 1, 2, DIS_READONLY},
    {IDC_STATIC, K::Static, "Factor:", 2, 0, 1, 1, 0},
    {IDC_EFL_FACTOR, K::Edit, nullptr, 2, 1, 1, 2, 0},
    {IDOK, K::DefPushButton, "OK", 3, 1, 1, 1, 0},
    {IDCANCEL, K::PushButton, "Cancel", 3, 2, 1, 1, 0},
};

// One column of the table: its header text, its alignment for both header and cells, and its
// starting width in pixels.
struct ColumnFormat {
    const char* title;
    Qt::Alignment alignment;
    int width;
};
constexpr ColumnFormat kColumns[] = {
    {"Manufacturer", Qt::AlignLeft, 165},
    {"Model", Qt::AlignLeft, 175},
    {"Magnification factor", Qt::AlignRight, 110},
};
// Bounds every column index used by the model and by the page.
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// The import and export dialogs' filter and extension.
constexpr const char* kXmlExt = "xml";

// open selects the import (open) form of the dialog; both forms default to the xml extension.
CFileDialog XmlFileDialog(bool open)
{
    const unsigned flags = open ? (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT)
                                : (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    CFileDialog dialog(open, kXmlExt, nullptr, flags, {{"XML Files", "*.xml"}, {"All Files", "*.*"}});
    dialog.SetKind(QStringLiteral("35mm table"));
    return dialog;
}

} // namespace

// ---- CEflTableModel ----------------------------------------------------------------------------

CEflTableModel::CEflTableModel(const CEflTable* table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{}

int CEflTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent has no children, and with no table there are no rows.
    return parent.isValid() || !m_table ? 0 : static_cast<int>(m_table->GetCount());
}

int CEflTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QString CEflTableModel::FormatFactor(double factor)
{
    // Zero, negative and tiny factors all show the resource text; rows appended by the frame have
    // factor 0 and show it.
    if (factor < 0.00001)
        return LoadResQString(IDS_FACTOR_NOT_DEFINED);
    // Example: 1.5 is shown with four decimals, as 1.5000.
    return QString::fromStdString(IMILib::ImiFormatFixed(factor, 4));
}

QVariant CEflTableModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range columns and a missing table give no data for any role.
    if (!m_table || !index.isValid() || index.column() < 0 || index.column() >= kColumnCount)
        return QVariant();
    const EflEntry* row = m_table->GetItems().GetAt(static_cast<std::size_t>(index.row()));
    if (!row)
        return QVariant();
    // Alignment is answered before the display check, so it covers every cell. Vertical centring
    // is added to each column's own alignment.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(kColumns[index.column()].alignment | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return QString::fromStdString(row->maker);
    case 1:
        return QString::fromStdString(row->model);
    // Only column 2 reaches here, because columns 3 and above were rejected above.
    default:
        return FormatFactor(row->factor);
    }
}

QVariant CEflTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kColumns[section].title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(kColumns[section].alignment | Qt::AlignVCenter);
    return QVariant();
}

void CEflTableModel::SetItemCount()
{
    // A reset with nothing in between makes views re-read rowCount and drop their indexes, so the
    // selection is lost after an import or a delete.
    beginResetModel();
    endResetModel();
}

void CEflTableModel::RedrawRow(int row)
{
    // The signal spans all columns of the row; an out-of-range row sends nothing.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

// ---- CCustomize35mmEquivDlg --------------------------------------------------------------------

CCustomize35mmEquivDlg::CCustomize35mmEquivDlg(QWidget* parent) : CAppDialog(IDD_35MM_EDIT, parent) {}

void CCustomize35mmEquivDlg::BuildControls()
{
    setWindowTitle(LoadResQString(IDS_OPTIONS_PAGE_35MM));
    auto* grid = new QGridLayout(this);
    CreateDlgItems(this, grid, kEditorItems);
    // The edit boxes span columns 1 and 2, so the extra width goes to them.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
}

bool CCustomize35mmEquivDlg::DoDataExchange(bool save)
{
    // DDX_Text works on QString, so the std::string members are converted in and, on save, back.
    QString maker = QString::fromStdString(m_maker);
    QString model = QString::fromStdString(m_model);
    // On failure the exchange stops here, before the factor is read.
    if (!DDX_Text(IDC_EFL_MAKER, maker, save) || !DDX_Text(IDC_EFL_MODEL, model, save))
        return false;
    // Any finite number, negative ones included; no range test.
    if (!DDX_Float(IDC_EFL_FACTOR, m_factor, save))
        return false;
    // When loading, the controls took the values above, so only saving writes the members back.
    if (save) {
        m_maker = maker.toStdString();
        m_model = model.toStdString();
    }
    return true;
}

bool CCustomize35mmEquivDlg::OnInitDialog()
{
    // Fills the controls from the members set by the caller before DoModal.
    DoDataExchange(false);
    CenterWindow(this, parentWidget());
    return true;
}

void CCustomize35mmEquivDlg::OnOK()
{
    // On a failed exchange the dialog stays open for another try.
    if (DoDataExchange(true))
        EndDialog(IDOK);
}

void CCustomize35mmEquivDlg::OnDataExchangeError(int controlId, bool)
{
    AppMessageBox(this, LoadResQString(IDS_TYPE_FLOAT_ERROR), QString(), MB_ICONWARNING);
    // The control that failed gets the focus with its whole text selected, ready for retyping.
    if (QWidget* control = GetDlgItem(controlId)) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

// ---- CCustomize35mmEquivDlgPage ----------------------------------------------------------------

CCustomize35mmEquivDlgPage::CCustomize35mmEquivDlgPage(CEflTable* table)
    : COptionsDlgPage(IDD_35MM_PAGE), m_table(table)
{}

CCustomize35mmEquivDlgPage::~CCustomize35mmEquivDlgPage() = default;

void CCustomize35mmEquivDlgPage::BuildControls(QGridLayout* grid)
{
    CreateDlgItems(this, grid, kPageItems);
    SetDlgItemAccessibleNames(this, kPageNames);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
}

void CCustomize35mmEquivDlgPage::OnInitDialog()
{
    // Null if the item is not a QTableView; every later use checks for that.
    m_list = qobject_cast<QTableView*>(GetDlgItem(IDC_EFL_LIST));
    if (m_table) {
        // Without a frame table m_working stays empty and the merge start stays 0.
        m_working = *m_table;
        m_frameRowsAtStart = m_table->GetCount();
    }

    // The camera of the image opened last has a row, selected.
    int current = -1;
    // The camera of the last image gets a row with factor 1.0 if it has none. The new row is taken
    // to be the last one.
    if (!m_working.GetMaker().empty() && !m_working.GetModel().empty()) {
        current = m_working.FindItem(m_working.GetMaker(), m_working.GetModel());
        if (current < 0 && m_working.AddItem(m_working.GetMaker(), m_working.GetModel(), 1.0))
            current = static_cast<int>(m_working.GetCount()) - 1;
    }

    // The model is parented to the page and keeps a pointer to m_working, a member that lives as
    // long as the page.
    m_model = new CEflTableModel(&m_working, this);
    if (m_list) {
        m_list->setModel(m_model);
        for (int column = 0; column < kColumnCount; ++column)
            m_list->setColumnWidth(column, kColumns[column].width);
        // The factor column takes what room is left.
        m_list->horizontalHeader()->setStretchLastSection(true);
    }
    // SelectRow ignores -1, so with no current camera nothing is selected.
    SelectRow(current);
    ConnectButtons({IDC_EFL_IMPORT, IDC_EFL_EXPORT, IDC_EFL_EDIT, IDC_EFL_DELETE});
}

void CCustomize35mmEquivDlgPage::SelectRow(int row)
{
    if (!m_list || !m_model || row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Selects the whole row and makes it current, so GetSelectedRow finds it.
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

int CCustomize35mmEquivDlgPage::GetSelectedRow() const
{
    if (!m_list || !m_list->selectionModel())
        return -1;
    // Among the fully selected rows the smallest index wins.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

void CCustomize35mmEquivDlgPage::OnCommand(int id)
{
    switch (id) {
    case IDC_EFL_IMPORT:
        OnImport();
        break;
    case IDC_EFL_EXPORT:
        OnExport();
        break;
    case IDC_EFL_EDIT:
        OnEdit();
        break;
    case IDC_EFL_DELETE:
        OnDelete();
        break;
    default:
        break;
    }
}

void CCustomize35mmEquivDlgPage::OnImport()
{
    CFileDialog dialog = XmlFileDialog(true);
    if (dialog.DoModal(this) != IDOK)
        return;
    // Read into a table of its own: a file that cannot be read, or XML of
    // another kind (its root element is not a table's), leaves the rows as
    // they are, so that OK never stores a table the user did not choose. A
    // table without rows (an export of an empty table) imports as empty.
    const std::string path = dialog.GetFilePath().toStdString();
    CEflTable imported;
    std::string root;
    // A load failure takes precedence over a wrong root element; 0 means the file is accepted.
    const int refused = !imported.LoadXml(path, &root)    ? IDS_EFL_IMPORT_FAILED
                        : root != CEflTable::kRootElement ? IDS_EFL_IMPORT_FOREIGN
                                                          : 0;
    if (refused != 0) {
        AppMessageBox(this, QString::fromStdString(FormatText(refused, path)), QString(), MB_ICONERROR);
        return;
    }
    // The rows are replaced; the camera seen last stays.
    m_working.GetItems() = imported.GetItems();
    m_imported = true;
    if (m_model)
        m_model->SetItemCount();
}

void CCustomize35mmEquivDlgPage::OnExport()
{
    CFileDialog dialog = XmlFileDialog(false);
    if (dialog.DoModal(this) != IDOK)
        return;
    const std::string path = dialog.GetFilePath().toStdString();
    std::string problem;
    // On failure SaveXml fills problem, which goes into the message. The export writes m_working,
    // including edits not yet committed.
    if (!m_working.SaveXml(path, &problem))
        AppMessageBox(this, QString::fromStdString(FormatText(IDS_EFL_EXPORT_FAILED, path, problem)),
                      QString(), MB_ICONERROR);
}

void CCustomize35mmEquivDlgPage::OnEdit()
{
    const int row = GetSelectedRow();
    // The entry's fields are copied into the editor before it opens, so the pointer is not used
    // after the modal loop.
    const EflEntry* entry = row >= 0 ? m_working.GetItems().GetAt(static_cast<std::size_t>(row)) : nullptr;
    if (!entry)
        return;
    CCustomize35mmEquivDlg editor;
    editor.m_maker = entry->maker;
    editor.m_model = entry->model;
    editor.m_factor = entry->factor;
    if (editor.DoModal() != IDOK)
        return;
    // Maker and model are shown only; the factor is what changes.
    m_working.SetFactor(static_cast<std::size_t>(row), editor.m_factor);
    if (m_model)
        m_model->RedrawRow(row);
}

void CCustomize35mmEquivDlgPage::OnDelete()
{
    const int row = GetSelectedRow();
    // A row that RemoveAt refuses leaves the table and the view unchanged.
    if (row < 0 || !m_working.GetItems().RemoveAt(static_cast<std::size_t>(row)))
        return;
    if (m_model)
        m_model->SetItemCount();
}

bool CCustomize35mmEquivDlgPage::Commit()
{
    TraceMessage(WM_COMMAND, "CCustomize35mmEquivDlgPage::Commit");
    // With no frame table there is nothing to write, and the commit still succeeds.
    if (!m_table)
        return true;
    // A folder read goes on while the dialog is open: the cameras the frame
    // met meanwhile (rows it appended, factor 0) and the camera it opened
    // last are kept, not undone by the copy taken when the page started.
    CEflTable table = m_working;
    // Rows from m_frameRowsAtStart on are those the frame appended since the page started.
    // Example: 10 rows then and 12 now checks rows 10 and 11. A camera already in the copy keeps
    // the copy's row and factor.
    for (std::size_t i = m_frameRowsAtStart; i < m_table->GetCount(); ++i) {
        const EflEntry* row = m_table->GetItems().GetAt(i);
        if (row && table.FindItem(row->maker, row->model) < 0)
            table.Add(*row);
    }
    // The current camera comes from the frame, not from the copy taken at the start.
    table.SetCamera(m_table->GetMaker(), m_table->GetModel());
    *m_table = std::move(table);
    return true;
}

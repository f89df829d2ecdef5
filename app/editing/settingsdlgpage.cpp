/*
 * Builds the Settings options page and moves five AppOptions flags between the options block and
 * the page's check boxes. BuildControls makes the items from the table, then walks the page's
 * children in the order children() lists them. Each group box gets its own vertical layout and a
 * grid row, and each following check box moves into the latest group. OnInitDialog loads the boxes
 * from the options, and Commit writes their states back.
 */
#include "app/editing/settingsdlgpage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "app/appmessages.h"
#include "app/editing/dialogtemplate.h"
#include "res/resource.h"

namespace {

using K = DlgItemKind;

// Page 104: three group boxes, the check boxes placed into them below.
constexpr DlgItemTemplate kSettingsPageItems[] = {
    {IDC_STATIC, K::GroupBox, "Updating", 0, 0, 1, 1, 0},
    {IDC_SETTINGS_RECYCLE_BIN, K::CheckBox, "Move original image to Recycle Bin", 0, 0, 1, 1, 0},
    {IDC_SETTINGS_CREATE_THUMBNAIL, K::CheckBox, "Create EXIF thumbnail (if not exist)", 0, 0, 1, 1, 0},
    {IDC_STATIC, K::GroupBox, "Image preview", 0, 0, 1, 1, 0},
    {IDC_SETTINGS_FIT_THUMBNAIL, K::CheckBox, "Resize thumbnail to fit window", 0, 0, 1, 1, 0},
    {IDC_SETTINGS_NON_EXIF_THUMBNAIL, K::CheckBox, "Show non-EXIF thumbnail", 0, 0, 1, 1, 0},
    {IDC_STATIC, K::GroupBox, "Property view", 0, 0, 1, 1, 0},
    {IDC_SETTINGS_SYSTEM_TAGS, K::CheckBox, "Show system and unknown tags", 0, 0, 1, 1, 0},
};

} // namespace

CSettingsDlgPage::CSettingsDlgPage(AppOptions* options)
    : COptionsDlgPage(IDD_SETTINGS_PAGE), m_options(options)
{}

CSettingsDlgPage::~CSettingsDlgPage() = default;

void CSettingsDlgPage::BuildControls(QGridLayout* grid)
{
    // Made without a grid; each check box goes into the group box before it.
    CreateDlgItems(this, nullptr, kSettingsPageItems);
    QGroupBox* group = nullptr;
    QVBoxLayout* groupLayout = nullptr;
    int row = 0;
    // A copy: placing a box into its group takes it out of the page's children.
    const QObjectList controls = children();
    // A check box met before any group box has no layout to join and stays where it was made.
    for (QObject* child : controls) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            group = box;
            groupLayout = new QVBoxLayout(group);
            // Each group takes the next grid row, so three groups fill rows 0 to 2.
            grid->addWidget(group, row++, 0);
        } else if (groupLayout) {
            groupLayout->addWidget(widget);
        }
    }
    // The empty row below the last group takes the spare height, which keeps the groups packed at
    // the top.
    grid->setRowStretch(row, 1);
}

void CSettingsDlgPage::OnInitDialog()
{
    // With save false, the boxes take the flags' states.
    DoDataExchange(false);
}

bool CSettingsDlgPage::DoDataExchange(bool save)
{
    // Without an options block nothing is exchanged.
    if (!m_options)
        return false;
    // The && chain stops at the first exchange that fails, so later flags are left untouched.
    return DDX_Check(IDC_SETTINGS_RECYCLE_BIN, m_options->MoveToRecycleBin, save) &&
           DDX_Check(IDC_SETTINGS_FIT_THUMBNAIL, m_options->FitThumbnail, save) &&
           DDX_Check(IDC_SETTINGS_NON_EXIF_THUMBNAIL, m_options->ShowNonExifThumbnail, save) &&
           DDX_Check(IDC_SETTINGS_CREATE_THUMBNAIL, m_options->CreateExifThumbnail, save) &&
           DDX_Check(IDC_SETTINGS_SYSTEM_TAGS, m_options->ShowSystemTags, save);
}

bool CSettingsDlgPage::Commit()
{
    TraceMessage(WM_COMMAND, "CSettingsDlgPage::Commit");
    DoDataExchange(true);
    return true;
}

// The frame's side of the property and preview panes: showing the focused file
// in them and answering their controls. The panes only display; the state that
// outlives a file (the options, the folded categories, the current image) is
// the frame's.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QPushButton>

#include "app/appmessages.h"
#include "app/dotnetbuttontabctrl.h"
#include "app/filelistview.h"
#include "app/imagepreviewdockview.h"
#include "app/itemidlist.h"
#include "app/mainframe.h"
#include "app/propertydockview.h"
#include "app/propertylistctrl.h"
#include "imilib/imiimage.h"
#include "imilib/imimetadata.h"
#include "imilib/tagsregnode.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

// Notification codes of the list box's commands.
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;

// The registry's title of an XMP property it does not list.
constexpr const char* kXmpUnknownTitle = "XMP_UNKOWN_TAG";

// Converts with the explicit length, so the text needs no terminating zero and any zero bytes
// inside it are kept.
QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The family is the top byte of the entry's id; for example, id 0x02000110 gives family 2. Family
// 0 is never given a tab of its own, because 0 is the data of the Custom tab.
int GetEntryFamily(const CImiMetadataItem& item)
{
    return static_cast<int>(item.GetId() >> 24);
}

} // namespace

// Connects only the views that exist when it runs. The preview's open request is queued, so
// OnOpenSelected runs from the event loop after the preview's own handler has returned.
void CMainFrame::ConnectPaneViews()
{
    if (m_previewView)
        connect(m_previewView, &CImagePreviewDockView::openSelectedRequested, this,
                &CMainFrame::OnOpenSelected, Qt::QueuedConnection);
    CPropertyListDialog* dialog = m_propertyView ? m_propertyView->GetDialog() : nullptr;
    if (!dialog)
        return;
    // The pane's notifications, routed as the list box's and the buttons'
    // commands would be.
    connect(dialog->GetTabCtrl(), &CDotNetButtonTabCtrl::selChange, this, &CMainFrame::OnPropertyTabChange);
    CPropertyListCtrl* list = dialog->GetPropertyList();
    // Selection and double-click reach the frame through OnCommand with the list box codes
    // declared above, so that they take the same path as the list box's commands.
    connect(list, &CPropertyListImpl::listSelChange, this,
            [this] { OnCommand(IDC_PROPERTY_LIST, LBN_SELCHANGE); });
    connect(list, &CPropertyListImpl::listDblClk, this, [this] { OnCommand(IDC_PROPERTY_LIST, LBN_DBLCLK); });
    // Both directions go to one handler, which reads the new state from the row itself.
    connect(list, &CPropertyListImpl::categoryCollapsed, this, &CMainFrame::OnCategoryToggled);
    connect(list, &CPropertyListImpl::categoryExpanded, this, &CMainFrame::OnCategoryToggled);
    connect(dialog->GetEditButton(), &QPushButton::clicked, this,
            [this] { OnCommand(IDC_PROPERTY_EDIT, 0); });
    connect(dialog->GetToggleButton(), &QPushButton::clicked, this,
            [this] { OnCommand(IDC_PROPERTY_TOGGLE, 0); });
}

// Opens the file behind the record as the current image, rebuilds the tabs and shows the
// thumbnail, then closes the file. A null record, or a name that cannot be had, leaves no current
// image and blanks the preview. Every path returns 1.
int CMainFrame::ShowItem(const FileListItem* record)
{
    CPropertyListDialog* dialog = m_propertyView ? m_propertyView->GetDialog() : nullptr;
    std::string path;
    // A failed lookup may leave partial text in path; it is cleared so that no image is opened
    // from it.
    if (!record || !GetItemDisplayName(record->folder.get(), record->child, SHGDN_FORPARSING, path))
        path.clear();
    if (dialog) {
        // BeginUpdate here pairs with EndUpdate at the end, so the clearing and every tab added
        // between them form one update.
        dialog->EnableEdit(true);
        dialog->BeginUpdate();
        dialog->Clear(false);
    }

    SetCurrentImage(path.empty() ? CImiRef<CImiImage>() : OpenImage(path));
    // The cached non-EXIF preview belongs to the previous image, so it is dropped before anything
    // is shown.
    m_previewImage.Reset();
    m_previewPicture = QPixmap();

    if (m_currentImage) {
        // Tab selections of the rebuild leave the chosen family as it is.
        m_rebuildMark = false;
        const CImiRef<CImiMetadata> metadata = m_currentImage->GetMetadata();
        if (dialog && m_options.ShowSelectedTagsOnly) {
            dialog->AddTab(LoadResQString(IDS_PROPERTY_CUSTOM_TAB), 0, true);
        } else if (dialog && metadata) {
            // Tabs follow the families in the order of their first entries, without repeats. For
            // example, entries of families 2, 2, 3, 2 give tabs 2 and 3.
            std::vector<int> families;
            for (const CImiMetadataItem& item : metadata->GetItems()) {
                const int family = GetEntryFamily(item);
                if (family != 0 && std::find(families.begin(), families.end(), family) == families.end())
                    families.push_back(family);
            }
            // If the saved family has no tab in this file, selected stays -1 and the first tab is
            // shown. Because m_rebuildMark is false, SelectedFamily keeps the saved value for the
            // next file.
            int selected = -1;
            for (int family : families) {
                const int index = dialog->AddTab(
                    ToQString(m_tagsRegistry.GetTagTitle(static_cast<ImiTagId>(family))), family, false);
                if (family == static_cast<int>(m_options.SelectedFamily))
                    selected = index;
            }
            dialog->SelectTab(selected >= 0 ? selected : 0);
        }
        // From here on, a tab the user picks is recorded as the chosen family.
        m_rebuildMark = true;

        if (const CImiRef<CImiThumbnail> thumbnail = m_currentImage->GetThumbnail();
            thumbnail && thumbnail->IsValid() && m_previewView)
            m_previewView->SetBitmap(QPixmap::fromImage(thumbnail->GetImage()));
        // The metadata and the thumbnail stay in memory.
        m_currentImage->Close();
    } else if (m_previewView) {
        // With no image, the preview is blanked rather than left showing the previous file.
        m_previewView->SetBitmap(QPixmap());
    }

    if (dialog)
        dialog->EndUpdate();
    return 1;
}

// Rebuilds the rows for the tab now selected: data 0 gives the Custom tab, and any other value
// gives that family's entries. The rows stay empty when there is no current image.
void CMainFrame::OnPropertyTabChange()
{
    TraceMessage(WM_NOTIFY, "CMainFrame::OnPropertyTabChange");
    CPropertyListDialog* dialog = m_propertyView ? m_propertyView->GetDialog() : nullptr;
    if (!dialog)
        return;
    CDotNetButtonTabCtrl* tabs = dialog->GetTabCtrl();
    const CCustomTabItem* tab = tabs->GetItem(tabs->GetCurSel());
    if (!tab)
        return;
    CPropertyListCtrl* list = dialog->GetPropertyList();
    // The drawing state is saved and restored, not simply turned back on. Inside ShowItem's
    // BeginUpdate, drawing therefore stays as that update left it.
    const bool drawing = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    dialog->ClearRows();

    const CImiRef<CImiMetadata> metadata =
        m_currentImage ? m_currentImage->GetMetadata() : CImiRef<CImiMetadata>();
    if (metadata) {
        const std::intptr_t family = tab->GetData();
        // Only a user's choice is stored; selections made while ShowItem rebuilds the tabs leave
        // the option alone.
        if (m_rebuildMark)
            m_options.SelectedFamily = static_cast<std::uint32_t>(family);
        if (family == 0) {
            // "Custom": the columns' tags in column order, nothing hidden.
            for (const FileListColumn& column : m_columns) {
                const CImiRef<CImiVar> value = metadata->GetValue(column.tag);
                if (!value)
                    continue;
                list->AppendRow(MakeReadOnlyRow(m_tagsRegistry.GetTagTitle(column.tag),
                                                m_tagsRegistry.GetValueText(column.tag, value), column.tag));
            }
        } else {
            // The family's groups in the order of their first entries, each
            // with its entries in container order.
            std::vector<std::pair<std::uint16_t, std::vector<const CImiMetadataItem*>>> groups;
            for (const CImiMetadataItem& item : metadata->GetItems()) {
                if (GetEntryFamily(item) != family)
                    continue;
                // The search is linear, keeping groups in first-seen order. For example, entries
                // in groups A, B, A give A with entries 1 and 3, then B with entry 2.
                const std::uint16_t group = item.GetGroupId();
                auto it = std::find_if(groups.begin(), groups.end(),
                                       [group](const auto& g) { return g.first == group; });
                if (it == groups.end()) {
                    groups.emplace_back(group, std::vector<const CImiMetadataItem*>());
                    it = groups.end() - 1;
                }
                it->second.push_back(&item);
            }
            for (const auto& [group, entries] : groups) {
                IProperty* category =
                    list->AppendRow(MakeCategoryRow(m_tagsRegistry.GetTagTitle(group), group));
                for (const CImiMetadataItem* entry : entries) {
                    const ImiTagId id = entry->GetId();
                    // While system tags are hidden, tags the registry does not know are hidden
                    // too. The category row is added even if all of its entries end up hidden.
                    if (!m_options.ShowSystemTags &&
                        (!m_tagsRegistry.IsKnownTag(id) || (m_tagsRegistry.GetTagFlags(id) & IMI_TAG_SYSTEM)))
                        continue;
                    std::string title = m_tagsRegistry.GetTagTitle(id);
                    // An XMP property the registry does not list shows the name stored in the
                    // entry.
                    if (title == kXmpUnknownTitle)
                        title = entry->GetName();
                    list->AppendRow(
                        MakeReadOnlyRow(title, m_tagsRegistry.GetValueText(id, entry->GetValue()), id));
                }
                // The collapsed state is applied after the category's rows are added. Groups with
                // no stored state stay as AppendRow left them.
                const auto state = std::find_if(m_categoryStates.begin(), m_categoryStates.end(),
                                                [group](const CategoryState& s) { return s.group == group; });
                if (category && state != m_categoryStates.end() && state->collapsed)
                    list->CollapseCategory(category);
            }
        }
    }
    list->setUpdatesEnabled(drawing);

    if (m_currentImage)
        ShowPreviewOf(m_currentImage);
}

// Tries the image's valid thumbnail first, then the decoded preview cached for this same image,
// and last decodes a new one. Each step returns as soon as it has shown a bitmap.
void CMainFrame::ShowPreviewOf(const CImiRef<CImiImage>& image)
{
    if (!m_previewView || !image)
        return;
    if (const CImiRef<CImiThumbnail> thumbnail = image->GetThumbnail(); thumbnail && thumbnail->IsValid()) {
        m_previewView->SetBitmap(QPixmap::fromImage(thumbnail->GetImage()));
        return;
    }
    // A thumbnail that did not decode counts as none.
    if (!m_options.ShowNonExifThumbnail)
        return;
    // The cache is matched by image identity, so switching tabs on one image reuses the decoded
    // picture.
    if (m_previewImage.Get() == image.Get() && !m_previewPicture.isNull()) {
        m_previewView->SetBitmap(m_previewPicture);
        return;
    }
    // Decoding needs the file, which is open only while ShowItem runs; later
    // the preview stays as it is.
    QImage picture;
    if (!image->IsOpen() || !MakeNonExifPreview(*image, picture))
        return;
    // The image and its picture are stored together; the cache holds one image at a time.
    m_previewImage = image;
    m_previewPicture = QPixmap::fromImage(picture);
    m_previewView->SetBitmap(m_previewPicture);
}

// Shows the selected row's name and description. It returns false on every path.
bool CMainFrame::OnPropertySelChange(int, int)
{
    // Every accelerator passes here too: this only refreshes the texts and
    // never ends the search.
    CPropertyListDialog* dialog = m_propertyView ? m_propertyView->GetDialog() : nullptr;
    const IProperty* row = dialog ? dialog->GetPropertyList()->GetSelectedRow() : nullptr;
    if (!row)
        return false;
    const ImiTagId id = static_cast<ImiTagId>(row->GetRowData());
    // A row with data 0, or any row when there is no image, shows its own label and an empty
    // description.
    if (id == 0 || !m_currentImage) {
        dialog->SetNameText(ToQString(row->GetLabel()));
        dialog->SetDescriptionText(QString());
        return false;
    }
    dialog->SetNameText(ToQString(m_tagsRegistry.GetTagName(id)));
    dialog->SetDescriptionText(ToQString(m_tagsRegistry.GetTagDescription(id)));
    return false;
}

// Opens the value editor for the selected row's tag, giving which of that tag's shown rows it is.
bool CMainFrame::OnPropertyDblClk(int, int)
{
    CPropertyListDialog* dialog = m_propertyView ? m_propertyView->GetDialog() : nullptr;
    const CPropertyListCtrl* list = dialog ? dialog->GetPropertyList() : nullptr;
    const IProperty* row = list ? list->GetSelectedRow() : nullptr;
    if (!row)
        return false;
    // The rows of a tag follow its entries in order: the rows of the same tag
    // above this one tell which entry it shows.
    int occurrence = 0;
    // Category rows are skipped. For example, rows X, Y, X, X with the last one selected give
    // occurrence 2.
    for (int i = list->FindRow(row) - 1; i >= 0; --i) {
        const IProperty* above = list->GetRowAt(i);
        occurrence +=
            above && above->GetRowKind() != ROWKIND_CATEGORY && above->GetRowData() == row->GetRowData();
    }
    EditPropertyValue(static_cast<ImiTagId>(row->GetRowData()), occurrence);
    return false;
}

// Keeps one collapsed flag per group in m_categoryStates. OnPropertyTabChange reads it to collapse
// groups again, and SaveSettings writes it.
void CMainFrame::OnCategoryToggled(IProperty* row)
{
    TraceMessage(WM_NOTIFY, "CMainFrame::OnCategoryToggled");
    if (!row || row->GetRowKind() != ROWKIND_CATEGORY)
        return;
    const auto* category = dynamic_cast<const CCategoryProperty*>(row);
    if (!category)
        return;
    const auto group = static_cast<std::uint32_t>(row->GetRowData());
    // The flag is stored as 0 or 1 in a fixed-size field, because the states are written out as
    // binary records.
    const std::int32_t collapsed = category->IsExpanded() ? 0 : 1;
    const auto state = std::find_if(m_categoryStates.begin(), m_categoryStates.end(),
                                    [group](const CategoryState& s) { return s.group == group; });
    if (state != m_categoryStates.end())
        state->collapsed = collapsed;
    else
        m_categoryStates.push_back(CategoryState{group, collapsed});
}

// Flips between 0 and 1, then rebuilds the panes for the focused file. Without a focused file, the
// panes change on the next ShowItem.
bool CMainFrame::OnToggleSelectedTags(int, int)
{
    m_options.ShowSelectedTagsOnly = m_options.ShowSelectedTagsOnly ? 0 : 1;
    if (const FileListPosition focused = m_fileListView->GetFocusedPosition())
        ShowItem(m_fileListView->GetItem(focused));
    return true;
}

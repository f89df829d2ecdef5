/*
 * Holds the main menu and the accelerator table as constant arrays and hands them out as spans
 * over static storage, so callers may keep them for the whole run. Each popup names its item
 * array; an item with id 0 and null text is a separator. Each accelerator maps one key combination
 * to a command id, and several keys may share one id.
 */
#include "res/menus.h"

#include "res/resource.h"

namespace {

constexpr MenuItemResource kFileMenu[] = {
    {ID_APP_EXIT, "E&xit"},
};

// The separator sets the three pane toggles apart from the command that restores the default
// layout.
constexpr MenuItemResource kViewMenu[] = {
    {ID_VIEW_FOLDERS, "&Folders"},     {ID_VIEW_PROPERTIES, "&Properties"},
    {ID_VIEW_THUMBNAIL, "T&humbnail"}, {0, nullptr},
    {ID_VIEW_DEFAULT, "&Default"},
};

constexpr MenuItemResource kEditExifMenu[] = {
    {ID_EDIT_EXIF, "Edit EXIF Data..."},       {0, nullptr},
    {ID_CLEAR_EXIF, "Clear EXIF Info"},        {0, nullptr},
    {ID_COPY_EXIF_TO_XMP, "Copy EXIF to XMP"}, {ID_COPY_XMP_TO_EXIF, "Copy XMP to EXIF"},
    {ID_COPY_IPTC_TO_XMP, "Copy IPTC to XMP"}, {ID_COPY_XMP_TO_IPTC, "Copy XMP to IPTC"},
};

constexpr MenuItemResource kImportExportMenu[] = {
    {ID_IMPORT_XML, "Import EXIF from XML ..."},
    {ID_EXPORT_XML, "Export EXIF to XML"},
    {0, nullptr},
    {ID_IMPORT_EXCEL, "Import EXIF from MS Excel..."},
    {ID_EXPORT_EXCEL, "Export EXIF to MS Excel"},
    {0, nullptr},
    {ID_IMPORT_CSV, "Import EXIF from CSV Format..."},
    {ID_EXPORT_CSV, "Export EXIF to CSV Format"},
    {0, nullptr},
    {ID_CREATE_TEMPLATE, "Create Template for Export..."},
};

constexpr MenuItemResource kToolsMenu[] = {
    {ID_TOOLS_OPTIONS, "&Options..."},
};

constexpr MenuItemResource kHelpMenu[] = {
    {ID_HELP_CONTENTS, "Help"},
    {0, nullptr},
    {ID_APP_ABOUT, "&About Orvella"},
};

constexpr MenuPopupResource kMainMenu[] = {
    {"&File", kFileMenu},         {"&View", kViewMenu},
    {"Edit EXIF", kEditExifMenu}, {"Import/Export", kImportExportMenu},
    {"&Tools", kToolsMenu},       {"&Help", kHelpMenu},
};

// Copy, cut, paste and undo each have two keys; F1 leads to the same command as the Help menu's
// first item, and F6 and F1 carry no modifier.
constexpr AcceleratorResource kAccelerators[] = {
    {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
    {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
    {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
    {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
    {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},
    {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
    {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE},
    {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
    {QKeyCombination(Qt::Key_F1), ID_HELP_CONTENTS},
};

} // namespace

// The array turns into a span over its whole length, so an entry added above needs no change here.
std::span<const MenuPopupResource> GetMainMenuResource()
{
    return kMainMenu;
}
std::span<const AcceleratorResource> GetMainAccelerators()
{
    return kAccelerators;
}

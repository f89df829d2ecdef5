// Resource ids: the main menu and accelerators, commands, controls and strings.
// Every id is the number the settings, the command routing and the tests know.
#pragma once

// ---- Menu, accelerators, icon and title ----------------------------------------
constexpr int IDR_MAINFRAME = 128;

// ---- Standard commands (toolkit range) ------------------------------------------
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// ---- Commands of the program ----------------------------------------------------
constexpr int ID_VIEW_FOLDERS = 32772;
constexpr int ID_VIEW_PROPERTIES = 32773;
constexpr int ID_IMPORT_XML = 32778;
constexpr int ID_EXPORT_XML = 32779;
constexpr int ID_CLEAR_EXIF = 32781;
constexpr int ID_VIEW_DEFAULT = 32782;
constexpr int ID_VIEW_THUMBNAIL = 32783;
constexpr int ID_HELP_CONTENTS = 32784;
constexpr int ID_TOOLS_OPTIONS = 32785;
constexpr int ID_IMPORT_EXCEL = 32787;
constexpr int ID_EXPORT_EXCEL = 32788;
constexpr int ID_EXPORT_CSV = 32789;
constexpr int ID_IMPORT_CSV = 32790;
constexpr int ID_EDIT_EXIF = 32795;
constexpr int ID_CREATE_TEMPLATE = 32798;
constexpr int ID_COPY_EXIF_TO_XMP = 32804;
constexpr int ID_COPY_XMP_TO_EXIF = 32805;
constexpr int ID_COPY_IPTC_TO_XMP = 32806;
constexpr int ID_COPY_XMP_TO_IPTC = 32807;

// ---- Controls of the property pane's built-in dialog ----------------------------
constexpr int IDC_PROPERTY_TABS = 10001;
constexpr int IDC_PROPERTY_DESCBOX = 10003;
constexpr int IDC_PROPERTY_NAME = 10004;
constexpr int IDC_PROPERTY_DESC = 10005;
constexpr int IDC_PROPERTY_LIST = 10006;
constexpr int IDC_PROPERTY_EDIT = 10007;
constexpr int IDC_PROPERTY_TOGGLE = 10008;

// ---- Strings ----------------------------------------------------------------------
// Strings that share a command id are that command's status-bar prompt.
constexpr int IDS_APP_TITLE = 128;
constexpr int IDS_UNKNOWN_ERROR = 140;
constexpr int ATL_IDS_IDLEMESSAGE = 57345;

// Texts of this port that have no number of their own in the resource script.
constexpr int IDS_HELP_NOT_FOUND = 30001;
constexpr int IDS_HELP_TITLE = 30002;
constexpr int IDS_MESSAGEBOX_CAPTION = 30003;
constexpr int IDS_PANE_FOLDERS = 30010;
constexpr int IDS_PANE_PROPERTIES = 30011;
constexpr int IDS_PANE_PREVIEW = 30012;
constexpr int IDS_SHELL_HOME = 30020;
constexpr int IDS_SHELL_DESKTOP = 30021;
constexpr int IDS_SHELL_ROOT = 30022;
constexpr int IDS_SHELL_OPEN = 30030;
constexpr int IDS_SHELL_OPEN_FOLDER = 30031;
constexpr int IDS_SHELL_TRASH = 30032;
constexpr int IDS_SHELL_COPY_PATH = 30033;
constexpr int IDS_ERROR_SUCCESS = 30040;
constexpr int IDS_ERROR_UNSPECIFIED = 30041;
constexpr int IDS_ERROR_NOTIMPL = 30042;
constexpr int IDS_ERROR_POINTER = 30043;
constexpr int IDS_ERROR_OUTOFMEMORY = 30044;

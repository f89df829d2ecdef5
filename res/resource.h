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

// ---- Edit dialog, its pages and sub-dialogs, value editors ----------------------
// Dialog resources.
constexpr int IDD_EDIT_DATETIME = 208;
constexpr int IDD_EDIT_PROPERTIES = 236;
constexpr int IDD_EDIT_GENERAL_PAGE = 237;
constexpr int IDD_EDIT_GPS_PAGE = 238;
constexpr int IDD_EDIT_GPS_COORD = 239;
constexpr int IDD_EDIT_IPTC_GENERAL_PAGE = 241;
constexpr int IDD_EDIT_IPTC_IMAGE_PAGE = 242;
constexpr int IDD_EDIT_ENUM_VALUE = 250;
constexpr int IDD_EDIT_INTEGER_VALUE = 251;
constexpr int IDD_EDIT_RATIONAL_VALUE = 252;
constexpr int IDD_EDIT_STRING_VALUE = 253;
// Glyph strips: four 16 x 16 glyphs, and two 16 x 10 glyphs.
constexpr int IDB_GLYPHS = 205;
constexpr int IDB_REVERT_GLYPHS = 207;

// The tab control that hosts dialog pages (edit and options dialogs).
constexpr int IDC_DIALOG_TABS = 1006;

// General page (237).
constexpr int IDC_GENERAL_MODEL = 1018;
constexpr int IDC_GENERAL_MAKE = 1019;
constexpr int IDC_GENERAL_UNUSED_EDIT = 1020;
constexpr int IDC_GENERAL_ARTIST = 1021;
constexpr int IDC_GENERAL_COPYRIGHT = 1022;
constexpr int IDC_GENERAL_DESCRIPTION = 1023;
constexpr int IDC_GENERAL_COMMENT = 1024;
constexpr int IDC_GENERAL_DATETIME = 1025;
constexpr int IDC_GENERAL_DATETIME_ORIGINAL = 1026;
constexpr int IDC_GENERAL_DATETIME_DIGITIZED = 1027;
constexpr int IDC_GENERAL_DATETIME_BUTTON = 1028;
constexpr int IDC_GENERAL_DATETIME_ORIGINAL_BUTTON = 1029;
constexpr int IDC_GENERAL_DATETIME_DIGITIZED_BUTTON = 1030;
constexpr int IDC_GENERAL_MODEL_REVERT = 1031;
constexpr int IDC_GENERAL_MAKE_REVERT = 1032;
constexpr int IDC_GENERAL_UNUSED_REVERT = 1033;
constexpr int IDC_GENERAL_ARTIST_REVERT = 1034;
constexpr int IDC_GENERAL_COPYRIGHT_REVERT = 1035;
constexpr int IDC_GENERAL_DESCRIPTION_REVERT = 1036;
constexpr int IDC_GENERAL_COMMENT_REVERT = 1037;
constexpr int IDC_GENERAL_DATETIME_REVERT = 1038;
constexpr int IDC_GENERAL_DATETIME_ORIGINAL_REVERT = 1039;
constexpr int IDC_GENERAL_DATETIME_DIGITIZED_REVERT = 1040;

// GPS page (238).
constexpr int IDC_GPS_LATITUDE_REF = 1055;
constexpr int IDC_GPS_LONGITUDE_REF = 1056;
constexpr int IDC_GPS_ALTITUDE_REF = 1057;
constexpr int IDC_GPS_LATITUDE = 1060;
constexpr int IDC_GPS_LONGITUDE = 1061;
constexpr int IDC_GPS_ALTITUDE = 1062;
constexpr int IDC_GPS_TIMESTAMP = 1063;
constexpr int IDC_GPS_LONGITUDE_BUTTON = 1065;
constexpr int IDC_GPS_LATITUDE_BUTTON = 1066;
constexpr int IDC_GPS_LATITUDE_REF_REVERT = 1071;
constexpr int IDC_GPS_LATITUDE_REVERT = 1072;
constexpr int IDC_GPS_LONGITUDE_REF_REVERT = 1073;
constexpr int IDC_GPS_LONGITUDE_REVERT = 1074;
constexpr int IDC_GPS_ALTITUDE_REF_REVERT = 1075;
constexpr int IDC_GPS_ALTITUDE_REVERT = 1076;
constexpr int IDC_GPS_TIMESTAMP_REVERT = 1077;

// IPTC general page (241); the edit dialog never shows it.
constexpr int IDC_IPTC_OBJECT_NAME = 1080;
constexpr int IDC_IPTC_HEADLINE = 1081;
constexpr int IDC_IPTC_BYLINE = 32808;
constexpr int IDC_IPTC_BYLINE_TITLE = 1083;
constexpr int IDC_IPTC_CREDIT = 1084;
constexpr int IDC_IPTC_COPYRIGHT = 1085;
constexpr int IDC_IPTC_WRITER = 1086;
constexpr int IDC_IPTC_SOURCE = 1087;
constexpr int IDC_IPTC_CAPTION = 1088;
constexpr int IDC_IPTC_SPECIAL_INSTRUCTIONS = 1089;
constexpr int IDC_IPTC_OBJECT_NAME_REVERT = 1090;
constexpr int IDC_IPTC_HEADLINE_REVERT = 1091;
constexpr int IDC_IPTC_BYLINE_REVERT = 1092;
constexpr int IDC_IPTC_BYLINE_TITLE_REVERT = 1093;
constexpr int IDC_IPTC_CREDIT_REVERT = 1094;
constexpr int IDC_IPTC_COPYRIGHT_REVERT = 1095;
constexpr int IDC_IPTC_WRITER_REVERT = 1096;
constexpr int IDC_IPTC_SOURCE_REVERT = 1097;
constexpr int IDC_IPTC_CAPTION_REVERT = 1098;
constexpr int IDC_IPTC_SPECIAL_INSTRUCTIONS_REVERT = 1099;

// Date/time dialog (208).
constexpr int IDC_DATETIME_SET = 1029;
constexpr int IDC_DATETIME_ADD = 1030;
constexpr int IDC_DATETIME_SUBTRACT = 1031;
constexpr int IDC_DATETIME_DATE = 1032;
constexpr int IDC_DATETIME_TIME = 1033;
constexpr int IDC_DATETIME_ADD_DAYS = 1034;
constexpr int IDC_DATETIME_ADD_SPIN = 1035;
constexpr int IDC_DATETIME_SUBTRACT_DAYS = 1036;
constexpr int IDC_DATETIME_SUBTRACT_SPIN = 1037;
constexpr int IDC_DATETIME_ADD_TIME = 1038;
constexpr int IDC_DATETIME_SUBTRACT_TIME = 1039;

// GPS coordinate dialog (239).
constexpr int IDC_COORD_NONE = 1029;
constexpr int IDC_COORD_DMS = 1030;
constexpr int IDC_COORD_DM = 1031;
constexpr int IDC_COORD_DECIMAL = 1032;
constexpr int IDC_COORD_DMS_DEGREES = 1034;
constexpr int IDC_COORD_DMS_MINUTES = 1035;
constexpr int IDC_COORD_DMS_SECONDS = 1036;
constexpr int IDC_COORD_DM_DEGREES = 1037;
constexpr int IDC_COORD_DM_MINUTES = 1038;
constexpr int IDC_COORD_DEGREES = 1039;

// Value editors (250-253): value control and description box.
constexpr int IDC_ENUM_DESCRIPTION = 1092;
constexpr int IDC_STRING_VALUE = 1094;
constexpr int IDC_STRING_DESCRIPTION = 1095;
constexpr int IDC_RATIONAL_VALUE = 1096;
constexpr int IDC_RATIONAL_DESCRIPTION = 1097;
constexpr int IDC_INTEGER_DESCRIPTION = 1098;
constexpr int IDC_INTEGER_VALUE = 1099;
constexpr int IDC_ENUM_VALUE = 1100;

// ---- Options dialog and its pages, About dialog ------------------------------------
// Dialog resources.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_COLUMNS_PAGE = 102;
constexpr int IDD_35MM_PAGE = 103;
constexpr int IDD_SETTINGS_PAGE = 104;
constexpr int IDD_OPTIONS = 202;
constexpr int IDD_35MM_EDIT = 234;
constexpr int IDD_EXPORT_PAGE = 249;
// The About picture (custom type "IMAGE").
constexpr int IDR_ABOUT_IMAGE = 232;

// Columns page (102).
constexpr int IDC_COLUMNS_GROUP = 1009;
constexpr int IDC_COLUMNS_SELECT_ALL = 1012;
constexpr int IDC_COLUMNS_DESELECT_ALL = 1013;
constexpr int IDC_COLUMNS_MOVE_UP = 1014;
constexpr int IDC_COLUMNS_MOVE_DOWN = 1015;
constexpr int IDC_COLUMNS_AVAILABLE = 1016;
constexpr int IDC_COLUMNS_CHOSEN = 1017;
constexpr int IDC_COLUMNS_DEFAULT = 1018;
constexpr int IDC_COLUMNS_DELETE = 1044;

// 35 mm page (103) and its row editor (234).
constexpr int IDC_EFL_LIST = 1042;
constexpr int IDC_EFL_EDIT = 1043;
constexpr int IDC_EFL_DELETE = 1044;
constexpr int IDC_EFL_EXPORT = 1045;
constexpr int IDC_EFL_IMPORT = 1046;
constexpr int IDC_EFL_FACTOR = 1034;
constexpr int IDC_EFL_MAKER = 1047;
constexpr int IDC_EFL_MODEL = 1048;

// Settings page (104).
constexpr int IDC_SETTINGS_RECYCLE_BIN = 1041;
constexpr int IDC_SETTINGS_FIT_THUMBNAIL = 1042;
constexpr int IDC_SETTINGS_NON_EXIF_THUMBNAIL = 1043;
constexpr int IDC_SETTINGS_SYSTEM_TAGS = 1044;
constexpr int IDC_SETTINGS_CREATE_THUMBNAIL = 1050;

// Export page (249).
constexpr int IDC_EXPORT_AVAILABLE = 1084;
constexpr int IDC_EXPORT_SELECT_ALL = 1085;
constexpr int IDC_EXPORT_DESELECT_ALL = 1086;
constexpr int IDC_EXPORT_USE_TEMPLATE = 1087;
constexpr int IDC_EXPORT_TAGS = 1088;
constexpr int IDC_EXPORT_SAVE = 1089;
constexpr int IDC_EXPORT_LOAD = 1090;
constexpr int IDC_EXPORT_GROUP = 1091;
constexpr int IDC_EXPORT_COMMENT = 1092;

// About dialog (100): the places of the two lines painted on the picture.
constexpr int IDC_ABOUT_VERSION = 1044;
constexpr int IDC_ABOUT_OWNERSHIP = 1045;

// ---- Strings ----------------------------------------------------------------------
// Strings that share a command id are that command's status-bar prompt.
constexpr int IDS_APP_TITLE = 128;
constexpr int IDS_ABOUT_VERSION = 134;
constexpr int IDS_ABOUT_OWNERSHIP = 135;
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
constexpr int IDS_FOLDERREAD_START = 30050;
constexpr int IDS_FOLDERREAD_FILE = 30051;
constexpr int IDS_FOLDERREAD_FAILED = 30052;
// The library's result codes in words, and why an import file is refused.
constexpr int IDS_ERROR_ABORT = 30060;
constexpr int IDS_ERROR_IO_OUTOFRANGE = 30061;
constexpr int IDS_ERROR_OPEN_FAILED = 30062;
constexpr int IDS_ERROR_ALREADY_OPEN = 30063;
constexpr int IDS_ERROR_NO_BUFFER = 30064;
constexpr int IDS_ERROR_NO_IMAGE = 30065;
constexpr int IDS_ERROR_READ_FAILED = 30066;
constexpr int IDS_ERROR_WRITE_FAILED = 30067;
constexpr int IDS_ERROR_TARGET_CHANGED = 30068;
constexpr int IDS_ERROR_NO_DATA = 30069;
constexpr int IDS_ERROR_DECODE_FAILED = 30070;
constexpr int IDS_ERROR_XML_PARSE = 30071;
constexpr int IDS_ERROR_NOT_SUPPORTED = 30072;
constexpr int IDS_ERROR_HAS_LINKS = 30073;
constexpr int IDS_IMPORT_TOO_LARGE = 30080;
constexpr int IDS_IMPORT_BINARY = 30081;
constexpr int IDS_IMPORT_NOT_A_FILE = 30082;
constexpr int IDS_IMPORT_FOLDER = 30083;
constexpr int IDS_IMPORT_BAD_UTF16 = 30084;
constexpr int IDS_XML_TOO_LARGE = 30085;
constexpr int IDS_XML_TOO_MANY_ATTRIBUTES = 30086;
constexpr int IDS_XML_TOO_MANY_ELEMENTS = 30087;
constexpr int IDS_XML_MALFORMED = 30088;
constexpr int IDS_XML_ENTITIES = 30089;
constexpr int IDS_DDX_RANGE_INT = 30100;
constexpr int IDS_DDX_RANGE_FLOAT = 30101;
constexpr int IDS_DDX_NULL = 30102;
constexpr int IDS_EDIT_PAGE_GENERAL = 30110;
constexpr int IDS_EDIT_PAGE_GPS = 30111;
constexpr int IDS_OPTIONS_PAGE_COLUMNS = 30120;
constexpr int IDS_OPTIONS_PAGE_35MM = 30121;
constexpr int IDS_OPTIONS_PAGE_SETTINGS = 30122;
constexpr int IDS_OPTIONS_PAGE_EXPORT = 30123;
constexpr int IDS_TYPE_FLOAT_ERROR = 30130;
constexpr int IDS_FACTOR_NOT_DEFINED = 30131;
constexpr int IDS_EFL_IMPORT_FAILED = 30132;
constexpr int IDS_EFL_IMPORT_FOREIGN = 30133;
constexpr int IDS_EFL_EXPORT_FAILED = 30134;
constexpr int IDS_EFL_SAVE_FAILED = 30135;
// The value editors: text that does not read as the tag's value.
constexpr int IDS_VALUE_WHOLE_NUMBER = 30140;
constexpr int IDS_VALUE_WHOLE_NUMBERS = 30141;
constexpr int IDS_VALUE_DATE_TIME = 30142;
constexpr int IDS_VALUE_HEX_BYTE = 30143;
constexpr int IDS_VALUE_HEX_BYTES = 30144;
constexpr int IDS_VALUE_AS_SHOWN = 30145;
// Property pane: its button, the toggle's tooltip and the tab of the columns' tags.
constexpr int IDS_PROPERTY_EDIT_BUTTON = 30400;
constexpr int IDS_PROPERTY_TOGGLE_TIP = 30401;
constexpr int IDS_PROPERTY_CUSTOM_TAB = 30402;

// ---- Batch operations, progress dialog, Excel and text exchange -----------------
// Completion lines of the batch report.
constexpr int IDS_WRITE_DONE = 130;
constexpr int IDS_EXPORT_XML_DONE = 131;
constexpr int IDS_IMPORT_DONE = 132;
constexpr int IDS_CLEAR_DONE = 133;
constexpr int IDS_NOT_SUPPORTED = 141;
constexpr int IDS_EXPORT_XML_PLACE = 144;
constexpr int IDS_EXPORT_TEXT_DONE = 146;
constexpr int IDS_EXPORT_TEXT_PLACE = 147;
constexpr int IDS_EXPORT_XML_NAMES = 148;
constexpr int IDS_EXPORT_XML_EXTENSIONS = 149;
constexpr int IDS_EXPORT_EXCEL_NAMES = 150;
constexpr int IDS_EXPORT_EXCEL_EXTENSIONS = 151;
constexpr int IDS_EXPORT_EXCEL_DONE = 243;
constexpr int IDS_EXPORT_EXCEL_PLACE = 245;
constexpr int IDS_EXPORT_TEXT_NAMES = 246;
constexpr int IDS_EXPORT_TEXT_EXTENSIONS = 247;
constexpr int IDS_COPY_EXIF_TO_XMP_DONE = 248;
constexpr int IDS_COPY_XMP_TO_EXIF_DONE = 249;
constexpr int IDS_COPY_IPTC_TO_XMP_DONE = 250;
constexpr int IDS_COPY_XMP_TO_IPTC_DONE = 251;
// Texts without a number of their own; "%s" stands for a path or a tag.
constexpr int IDS_PROGRESS_CAPTION = 30700;
constexpr int IDS_PROGRESS_CLOSE = 30701;
constexpr int IDS_BATCH_UPDATING = 30702;
constexpr int IDS_BATCH_DONE = 30703;
constexpr int IDS_BATCH_ERROR_PREFIX = 30704;
constexpr int IDS_CLEAR_CONFIRM = 30705;
constexpr int IDS_CONFIRM_CAPTION = 30706;
constexpr int IDS_FILE_OPEN_FAILED = 30707;
constexpr int IDS_FILE_LOCKED = 30708;
constexpr int IDS_FILE_CHANGED = 30709;
constexpr int IDS_TAG_NOT_EDITABLE = 30710;
constexpr int IDS_EXCEL_INVALID_FORMAT = 30711;
constexpr int IDS_EXCEL_TABLE_EXISTS = 30712;
constexpr int IDS_SHELL_TRASH_FAILED = 30713;
constexpr int IDS_FILE_HAS_LINKS = 30714;
// A row's outcome besides " ... OK." and " ... Fail.", and the batch's end
// when its completion lines would claim too much.
constexpr int IDS_BATCH_UNCHANGED = 30715;
constexpr int IDS_BATCH_REASON = 30716;
constexpr int IDS_BATCH_FILE_UNREADABLE = 30717;
constexpr int IDS_BATCH_FILES_FAILED = 30718;
constexpr int IDS_BATCH_NOTHING_CHANGED = 30719;
// A write the user stopped (the row's reason), and the import's refused tags
// beyond the ones the report names.
constexpr int IDS_BATCH_WRITE_STOPPED = 30720;
constexpr int IDS_TAGS_NOT_EDITABLE_MORE = 30721;
// A replacement that met another program's file and could not give it its path back.
constexpr int IDS_FILE_CHANGED_KEPT = 30722;
constexpr int IDS_BATCH_KEPT_AS = 30723;
// A stop that came before the row's file was changed, and the report's line of
// a refused write or an unreadable XML import file, which lead with the reason.
constexpr int IDS_BATCH_READ_STOPPED = 30724;
constexpr int IDS_BATCH_REFUSED = 30725;
constexpr int IDS_BATCH_XML_UNREADABLE = 30726;
// Why a row failed, in the row's own words: a file or folder we may not write,
// an export or import file that could not be made or read.
constexpr int IDS_BATCH_FILE_READ_ONLY = 30730;
constexpr int IDS_BATCH_FILE_NOT_WRITABLE = 30731;
constexpr int IDS_BATCH_FOLDER_NOT_WRITABLE = 30732;
constexpr int IDS_BATCH_HAS_LINKS_REASON = 30733;
constexpr int IDS_BATCH_CHANGED_REASON = 30734;
constexpr int IDS_BATCH_EXPORT_FAILED = 30735;
constexpr int IDS_BATCH_IMPORT_FAILED = 30736;
constexpr int IDS_BATCH_TABLE_EXISTS = 30737;
constexpr int IDS_BATCH_LINK_NOT_FOLLOWED = 30738;
// A path that leads through another user's link in a shared folder; an
// export that could not hold every value.
constexpr int IDS_BATCH_FOLDER_LINK_NOT_FOLLOWED = 30760;
constexpr int IDS_EXPORT_LEFT_OUT_LINE_BREAKS = 30761;
constexpr int IDS_EXPORT_LEFT_OUT_TOO_LONG = 30762;
constexpr int IDS_EXPORT_LEFT_OUT_MORE = 30763;

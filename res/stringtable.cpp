/*
 * Maps resource ids to UTF-8 texts through one constant table sorted by id, and offers lookups
 * over it: the raw C string, a QString, a command's prompt cut at its first line break, and a text
 * with up to two "%s" marks filled in. Lookups binary-search the table, so its order is what makes
 * them find entries; an id the table lacks gives an empty text rather than an error. Command ids
 * share the table with string ids, and their entries come last because their numbers are the
 * highest.
 */
#include "res/stringtable.h"

#include <algorithm>

#include "res/resource.h"

namespace {

// Kept sorted by id; a test checks the order.
constexpr StringTableEntry kStrings[] = {
    {IDS_APP_TITLE, "Orvella"},
    {IDS_WRITE_DONE, "EXIF data has been written successfully."},
    // Each line of an export's completion text is a whole sentence.
    {IDS_EXPORT_XML_DONE, "Export completed."},
    {IDS_IMPORT_DONE, "Import completed."},
    {IDS_CLEAR_DONE, "EXIF data has been cleared successfully."},
    {IDS_ABOUT_VERSION, "Version"},
    {IDS_ABOUT_OWNERSHIP, "Copyright © Vantorne. All rights reserved."},
    {IDS_UNKNOWN_ERROR, "Unknown error: %08x"},
    {IDS_NOT_SUPPORTED, "Feature is not supported."},
    {IDS_EXPORT_XML_PLACE, "Each XML file is in the folder of its image."},
    {IDS_EXPORT_TEXT_DONE, "Export completed."},
    {IDS_EXPORT_TEXT_PLACE, "Each text file is in the folder of its image."},
    {IDS_EXPORT_XML_NAMES, "Each XML file has its image's name followed by \".xml\"."},
    {IDS_EXPORT_XML_EXTENSIONS, "For example, photo.jpg is exported to photo.jpg.xml."},
    {IDS_EXPORT_EXCEL_NAMES, "Each MS Excel file has its image's name followed by \".xls\"."},
    {IDS_EXPORT_EXCEL_EXTENSIONS, "For example, photo.jpg is exported to photo.jpg.xls."},
    {IDS_EXPORT_EXCEL_DONE, "Export completed."},
    {IDS_EXPORT_EXCEL_PLACE, "Each MS Excel file is in the folder of its image."},
    {IDS_EXPORT_TEXT_NAMES, "Each text file has its image's name followed by \".txt\"."},
    {IDS_EXPORT_TEXT_EXTENSIONS, "For example, photo.jpg is exported to photo.jpg.txt."},
    {IDS_COPY_EXIF_TO_XMP_DONE, "EXIF data has been copied successfully."},
    {IDS_COPY_XMP_TO_EXIF_DONE, "XMP data has been copied successfully."},
    {IDS_COPY_IPTC_TO_XMP_DONE, "IPTC data has been copied successfully."},
    {IDS_COPY_XMP_TO_IPTC_DONE, "XMP data has been copied successfully."},
    {IDS_HELP_NOT_FOUND, "Orvella.chm not found"},
    {IDS_HELP_TITLE, "Orvella Help"},
    {IDS_MESSAGEBOX_CAPTION, "Error"},
    {IDS_PANE_FOLDERS, "Folders"},
    {IDS_PANE_PROPERTIES, "Properties"},
    {IDS_PANE_PREVIEW, "Preview"},
    {IDS_SHELL_HOME, "Home"},
    {IDS_SHELL_DESKTOP, "Desktop"},
    {IDS_SHELL_ROOT, "/"},
    {IDS_SHELL_OPEN, "&Open"},
    {IDS_SHELL_OPEN_FOLDER, "Open &containing folder"},
    {IDS_SHELL_TRASH, "Move to &Trash"},
    {IDS_SHELL_COPY_PATH, "Copy &path"},
    {IDS_ERROR_SUCCESS, "The operation completed successfully."},
    {IDS_ERROR_UNSPECIFIED, "Unspecified error"},
    {IDS_ERROR_NOTIMPL, "Not implemented"},
    {IDS_ERROR_POINTER, "Invalid pointer"},
    {IDS_ERROR_OUTOFMEMORY, "Not enough memory"},
    {IDS_FOLDERREAD_START, "Start reading EXIF info"},
    {IDS_FOLDERREAD_FILE, "Reading EXIF info"},
    {IDS_FOLDERREAD_FAILED, "The folder cannot be read: %s"},
    {IDS_ERROR_ABORT, "Stopped before it was done"},
    {IDS_ERROR_IO_OUTOFRANGE, "The file ends before the data it announces: it is damaged or cut short"},
    {IDS_ERROR_OPEN_FAILED, "The file cannot be opened as an image"},
    {IDS_ERROR_ALREADY_OPEN, "The file is already open in the program"},
    {IDS_ERROR_NO_BUFFER, "The file is empty"},
    {IDS_ERROR_NO_IMAGE, "The file holds no picture the program can read"},
    {IDS_ERROR_READ_FAILED, "The metadata of the file cannot be read"},
    {IDS_ERROR_WRITE_FAILED, "The metadata cannot be written into the file; the file is left as it is"},
    {IDS_ERROR_TARGET_CHANGED, "The file was changed by another program meanwhile; it is left as it is"},
    {IDS_ERROR_NO_DATA, "The file holds no such data"},
    {IDS_ERROR_DECODE_FAILED, "The picture in the file cannot be decoded"},
    {IDS_ERROR_XML_PARSE, "The XML file cannot be read: it is not well-formed, or too large or too complex "
                          "to be a metadata file"},
    {IDS_ERROR_NOT_SUPPORTED, "The program cannot rewrite files of this kind without damage"},
    {IDS_ERROR_HAS_LINKS,
     "The file has more than one name (hard links), which a rewrite would separate; it is "
     "left as it is"},
    {IDS_IMPORT_TOO_LARGE, "the file is larger than %s MiB, too large for an import file"},
    {IDS_IMPORT_BINARY, "the file holds binary data, not text"},
    {IDS_IMPORT_NOT_A_FILE, "it is not a regular file"},
    {IDS_IMPORT_FOLDER, "it is a folder"},
    {IDS_IMPORT_BAD_UTF16, "the file's UTF-16 text is damaged"},
    {IDS_XML_TOO_LARGE, "the file is larger than %s MiB"},
    {IDS_XML_TOO_MANY_ATTRIBUTES, "an element of the file has more than %s attributes"},
    {IDS_XML_TOO_MANY_ELEMENTS, "the file has more than %s elements"},
    {IDS_XML_MALFORMED, "it is not a well-formed XML file"},
    {IDS_XML_ENTITIES, "the file declares entities, which the program refuses for safety"},
    {IDS_DDX_RANGE_INT, "Value:%i should be greater than %i and less than %i\n"},
    {IDS_DDX_RANGE_FLOAT, "Value:%f should be greater than %f and less than %f\n"},
    {IDS_DDX_NULL, "Data is NULL."},
    {IDS_EDIT_PAGE_GENERAL, "EXIF General"},
    {IDS_EDIT_PAGE_GPS, "EXIF GPS"},
    {IDS_OPTIONS_PAGE_COLUMNS, "Customize columns"},
    {IDS_OPTIONS_PAGE_35MM, "Customize 35mm equivalent"},
    {IDS_OPTIONS_PAGE_SETTINGS, "Settings"},
    {IDS_OPTIONS_PAGE_EXPORT, "Customize export"},
    {IDS_TYPE_FLOAT_ERROR, "Type float error"},
    {IDS_FACTOR_NOT_DEFINED, "Not Defined"},
    {IDS_EFL_IMPORT_FAILED,
     "The file %s cannot be read as a 35mm equivalent table; the table is left as it was."},
    {IDS_EFL_IMPORT_FOREIGN, "The file %s is not a 35mm equivalent table; the table is left as it was."},
    {IDS_EFL_EXPORT_FAILED, "The 35mm equivalent table cannot be written to %s: %s"},
    {IDS_EFL_SAVE_FAILED, "The 35mm equivalent table cannot be saved to %s: %s"},
    {IDS_VALUE_WHOLE_NUMBER, "\"%s\" is not a value of this tag: type a whole number from %s."},
    {IDS_VALUE_WHOLE_NUMBERS,
     "\"%s\" is not a value of this tag: type whole numbers from %s, separated by spaces."},
    {IDS_VALUE_DATE_TIME,
     "\"%s\" is not a value of this tag: type a date and time in the form shown, such as %s."},
    {IDS_VALUE_HEX_BYTE, "\"%s\" is not a value of this tag: type a byte in hexadecimal, 00 to FF."},
    {IDS_VALUE_HEX_BYTES,
     "\"%s\" is not a value of this tag: type bytes in hexadecimal (00 to FF), separated by spaces."},
    {IDS_VALUE_AS_SHOWN, "\"%s\" is not a value of this tag: type it in the form shown, such as %s."},
    {IDS_PROPERTY_EDIT_BUTTON, "Edit EXIF Data"},
    {IDS_PROPERTY_TOGGLE_TIP, "Display selected tags only"},
    {IDS_PROPERTY_CUSTOM_TAB, "Custom"},
    {IDS_PROGRESS_CAPTION, "Processing ..."},
    {IDS_PROGRESS_CLOSE, "Close"},
    {IDS_BATCH_UPDATING, "Updating ..."},
    {IDS_BATCH_DONE, "Done."},
    {IDS_BATCH_ERROR_PREFIX, "Error(%#x): "},
    {IDS_CLEAR_CONFIRM, "Are you sure you want to clear EXIF data in selected files ?"},
    {IDS_CONFIRM_CAPTION, "Confirm"},
    {IDS_FILE_OPEN_FAILED, "The file %s cannot be opened."},
    {IDS_FILE_LOCKED, "The program cannot access the file %s. This file should be closed."},
    {IDS_FILE_CHANGED, "The file %s has been changed by another program; it has been left as it is."},
    {IDS_TAG_NOT_EDITABLE, "The tag %s is not available for editing"},
    {IDS_EXCEL_INVALID_FORMAT, "Invalid format file %s"},
    {IDS_EXCEL_TABLE_EXISTS, "The table Orvella already exists in the Excel file."},
    {IDS_SHELL_TRASH_FAILED, "%s cannot be moved to the Trash: %s"},
    {IDS_FILE_HAS_LINKS, "The file %s has more than one name (hard links), which a rewrite would separate; "
                         "it has been left as it is."},
    {IDS_BATCH_UNCHANGED, " ... Nothing to change, left as it is."},
    {IDS_BATCH_REASON, " (%s)"},
    {IDS_BATCH_FILE_UNREADABLE, "its metadata cannot be read"},
    {IDS_BATCH_FILES_FAILED, "Files that failed: %s. The others are done."},
    {IDS_BATCH_NOTHING_CHANGED, "No file needed a change: no file has been rewritten."},
    {IDS_BATCH_WRITE_STOPPED, "stopped before the new file was complete; the file is left as it is"},
    {IDS_TAGS_NOT_EDITABLE_MORE, "%s more tags are not available for editing"},
    {IDS_FILE_CHANGED_KEPT, "The file %s was changed by another program while it was being replaced; the "
                            "other program's version is kept as %s."},
    {IDS_BATCH_KEPT_AS, "another program's version is kept as %s"},
    {IDS_BATCH_READ_STOPPED, "stopped before any change to the file was begun; the file is left as it is"},
    {IDS_BATCH_REFUSED, "%s; the file is left as it is."},
    {IDS_BATCH_XML_UNREADABLE, "The import file %s cannot be read: %s"},
    {IDS_BATCH_FILE_READ_ONLY, "the file is read-only"},
    {IDS_BATCH_FILE_NOT_WRITABLE, "the file's permissions do not let you change it"},
    {IDS_BATCH_FOLDER_NOT_WRITABLE, "the folder does not let you write in it"},
    {IDS_BATCH_HAS_LINKS_REASON,
     "the file has more than one name (hard links), which a rewrite would separate"},
    {IDS_BATCH_CHANGED_REASON, "another program changed the file meanwhile; it is left as it is"},
    {IDS_BATCH_EXPORT_FAILED, "the export file %s cannot be written: %s"},
    {IDS_BATCH_IMPORT_FAILED, "the import file %s cannot be read: %s"},
    {IDS_BATCH_TABLE_EXISTS, "the workbook already holds a table named Orvella"},
    {IDS_BATCH_LINK_NOT_FOLLOWED,
     "the file is a link made by another user in a shared folder, which the program does not follow"},
    {IDS_BATCH_FOLDER_LINK_NOT_FOLLOWED, "the way to the file leads through a link made by another user in a "
                                         "shared folder, which the program does not follow"},
    {IDS_EXPORT_LEFT_OUT_LINE_BREAKS,
     "tags left out, as a line of the text file cannot hold a value with a line break: %s"},
    {IDS_EXPORT_LEFT_OUT_TOO_LONG, "tags left out, as their values are longer than a workbook cell holds "
                                   "(16,444 characters, or 8,221 with characters beyond Latin-1): %s"},
    {IDS_EXPORT_LEFT_OUT_MORE, "%s and %s more"},
    {ID_VIEW_FOLDERS, "Show or hide the folder view"},
    {ID_VIEW_PROPERTIES, "Show or hide the property view"},
    {ID_IMPORT_XML, "Load EXIF information from XML file"},
    {ID_EXPORT_XML, "Save EXIF information to XML file"},
    {ID_CLEAR_EXIF, "Clear EXIF information in selected files"},
    {ID_VIEW_DEFAULT, "Switch to default view layout"},
    {ID_VIEW_THUMBNAIL, "Show or hide the thumbnail view"},
    {ID_HELP_CONTENTS, "Open Help file"},
    {ID_TOOLS_OPTIONS, "Change options"},
    {ID_IMPORT_EXCEL, "Load EXIF information from MS Excel  file"},
    {ID_EXPORT_EXCEL, "Save EXIF information to MS Excel file"},
    {ID_EXPORT_CSV, "Save EXIF information to Text file"},
    {ID_IMPORT_CSV, "Load EXIF information from Text file"},
    {ID_EDIT_EXIF, "Edit EXIF info"},
    {ID_CREATE_TEMPLATE, "Create custom template for export"},
    {ID_COPY_EXIF_TO_XMP, "Copy EXIF info to XMP info"},
    {ID_COPY_XMP_TO_EXIF, "Copy XMP info to EXIF info"},
    {ID_COPY_IPTC_TO_XMP, "Copy IPTC info to XMP info"},
    {ID_COPY_XMP_TO_IPTC, "Copy XMP info to IPTC"},
    {ATL_IDS_IDLEMESSAGE, "Ready"},
    {ID_APP_EXIT, "Quit the application"},
};

} // namespace

// The span covers every entry in id order and points into static storage, so it stays valid for
// the whole run.
std::span<const StringTableEntry> GetStringTable()
{
    return kStrings;
}

// Finds an id by binary search, so a table out of id order can miss entries that are present. Both
// outcomes point to string literals, which stay valid for the run and must not be freed.
const char* LoadResString(int id)
{
    // lower_bound stops at the first entry whose id is not below the one asked for, which may be a
    // larger id or the end. For example, asking for 129 stops at the entry of 130
    // (IDS_WRITE_DONE), and asking for 60000 runs past the last entry, 57665.
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringTableEntry& e, int v) { return e.id < v; });
    // Only an exact match counts: in both cases above the result is the empty text, neither the
    // neighbour's text nor a null pointer, so callers can pass it on without a check.
    return (it != std::end(kStrings) && it->id == id) ? it->text : "";
}

// An unknown id gives an empty QString, as the looked-up text is empty.
QString LoadResQString(int id)
{
    return QString::fromUtf8(LoadResString(id));
}

// Returns a command's status-bar text: everything before the first line break, or the whole text
// when there is none.
QString LoadCommandPrompt(int id)
{
    // The id goes through the same lookup as any string, so an id with no entry gives an empty
    // prompt.
    const QString text = LoadResQString(id);
    // Only the first line break matters, and a text that starts with one gives an empty prompt.
    // The command texts in the table hold no line break, so each comes back whole.
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    // For example, IDS_DDX_RANGE_INT ends in a line break, which left() drops along with anything
    // after it.
    return nl < 0 ? text : text.left(nl);
}

// Fills the first two "%s" marks of a looked-up text, in order, by plain string replacement: other
// marks such as %i or %#x stay as they are, a third "%s" stays too, and an unknown id gives an
// empty result. Numbers must arrive already turned into text, as for the MiB limit of
// IDS_IMPORT_TOO_LARGE.
std::string FormatText(int id, const std::string& first, const std::string& second)
{
    // Copied into a std::string so the replacements can change its length.
    std::string text = LoadResString(id);
    // With no mark at all, as in IDS_BATCH_DONE, both arguments are ignored and the text comes
    // back unchanged.
    std::size_t at = text.find("%s");
    if (at != std::string::npos) {
        // Replacing the two characters of the mark with first moves everything behind it, so the
        // second mark's old position no longer holds.
        text.replace(at, 2, first);
        // The search resumes behind the inserted text, so a "%s" inside first stays literal and
        // never receives second. For example, IDS_EXPORT_LEFT_OUT_MORE is "%s and %s more"; first
        // "Make, Model" (11 characters) gives "Make, Model and %s more", the search starts at 11
        // and finds the mark at 16, and second "3" gives "Make, Model and 3 more".
        at = text.find("%s", at + first.size());
        if (at != std::string::npos)
            text.replace(at, 2, second);
    }
    // A text with one mark, such as IDS_BATCH_REFUSED, ignores second: the caller gets the reason
    // followed by "; the file is left as it is."
    return text;
}

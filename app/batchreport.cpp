#include "app/batchreport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/batchstep.h"
#include "app/platform/errortext.h"
#include "app/progressdialog.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

// "Error(%#x): " with the code.
std::string ErrorPrefix(HRESULT result)
{
    char number[24] = {};
    std::snprintf(number, sizeof number, "%#x", static_cast<unsigned>(result));
    std::string text = LoadResString(IDS_BATCH_ERROR_PREFIX);
    const std::size_t at = text.find("%#x");
    if (at != std::string::npos)
        text.replace(at, 3, number);
    return text;
}

// A reason as the start of a sentence.
std::string Capitalized(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// The completion lines of an operation; 0 stands for an empty line.
std::vector<int> CompletionLines(BatchOperation operation)
{
    switch (operation) {
    case BATCH_OP_EDIT:
        return {IDS_WRITE_DONE};
    case BATCH_OP_CLEAR:
        return {IDS_CLEAR_DONE};
    case BATCH_OP_EXPORT_XML:
        return {IDS_EXPORT_XML_DONE, IDS_EXPORT_XML_NAMES, IDS_EXPORT_XML_EXTENSIONS, 0,
                IDS_EXPORT_XML_PLACE};
    case BATCH_OP_IMPORT_XML:
    case BATCH_OP_IMPORT_EXCEL:
    case BATCH_OP_IMPORT_TEXT:
        return {IDS_IMPORT_DONE};
    case BATCH_OP_EXPORT_EXCEL:
        return {IDS_EXPORT_EXCEL_DONE, IDS_EXPORT_EXCEL_NAMES, IDS_EXPORT_EXCEL_EXTENSIONS, 0,
                IDS_EXPORT_EXCEL_PLACE};
    case BATCH_OP_EXPORT_TEXT:
        return {IDS_EXPORT_TEXT_DONE, IDS_EXPORT_TEXT_NAMES, IDS_EXPORT_TEXT_EXTENSIONS, 0,
                IDS_EXPORT_TEXT_PLACE};
    case BATCH_OP_COPY_EXIF_TO_XMP:
        return {IDS_COPY_EXIF_TO_XMP_DONE};
    case BATCH_OP_COPY_XMP_TO_EXIF:
        return {IDS_COPY_XMP_TO_EXIF_DONE};
    case BATCH_OP_COPY_IPTC_TO_XMP:
        return {IDS_COPY_IPTC_TO_XMP_DONE};
    case BATCH_OP_COPY_XMP_TO_IPTC:
        return {IDS_COPY_XMP_TO_IPTC_DONE};
    default:
        return {};
    }
}

} // namespace

void AppendBatchReport(CProgressDialog& log, HRESULT result, BatchOperation operation,
                       const BatchShared& batch)
{
    if (Succeeded(result)) {
        // The completion lines claim every file: not when one failed, and not
        // when no file needed a change.
        if (batch.failed > 0) {
            log.AppendText(FormatText(IDS_BATCH_FILES_FAILED, std::to_string(batch.failed)));
            log.AppendNewLine();
        } else if (batch.unchanged > 0 && batch.written == 0) {
            log.AppendText(LoadResString(IDS_BATCH_NOTHING_CHANGED));
            log.AppendNewLine();
        } else {
            for (int id : CompletionLines(operation)) {
                if (id != 0)
                    log.AppendText(LoadResString(id));
                log.AppendNewLine();
            }
        }
    }
    if ((Succeeded(result) || result == APP_E_BATCH_STOPPED) &&
        (operation == BATCH_OP_IMPORT_EXCEL || operation == BATCH_OP_IMPORT_TEXT)) {
        for (const std::string& tag : batch.failedTags.listed) {
            log.AppendNewLine();
            log.AppendText(FormatText(IDS_TAG_NOT_EDITABLE, tag));
        }
        // The rest only counted: a line per tag could be a million lines.
        if (batch.failedTags.count > batch.failedTags.listed.size()) {
            log.AppendNewLine();
            log.AppendText(
                FormatText(IDS_TAGS_NOT_EDITABLE_MORE,
                           std::to_string(batch.failedTags.count - batch.failedTags.listed.size())));
        }
        // The last line ends too: the next batch's text starts on a line of its own.
        if (batch.failedTags.count > 0)
            log.AppendNewLine();
    }
    if (Succeeded(result) || result == APP_E_BATCH_STOPPED)
        return;
    std::string message;
    // Where the reason is known, the line leads with it: a refused write is
    // no missing feature, and an import file refused for one cause is not
    // to be blamed on the others the code's text lists.
    bool reasonTold = false;
    if (result == IMI_E_WRITE_NOT_SUPPORTED && !batch.problem.empty()) {
        message = FormatText(IDS_BATCH_REFUSED, Capitalized(batch.problem));
        reasonTold = true;
    } else if (operation == BATCH_OP_IMPORT_XML && Failed(batch.importXmlRead) &&
               result == batch.importXmlRead) {
        message = FormatText(IDS_BATCH_XML_UNREADABLE, batch.importPath,
                             batch.problem.empty() ? GetErrorText(static_cast<std::uint32_t>(result))
                                                   : batch.problem);
        reasonTold = true;
    } else if (result == IMI_E_WRITE_NOT_SUPPORTED)
        message = LoadResString(IDS_NOT_SUPPORTED);
    else if (result == APP_E_FILE_OPEN_FAILED)
        message = FormatText(IDS_FILE_OPEN_FAILED, batch.failedPath);
    else if (result == APP_E_FILE_LOCKED)
        message = FormatText(IDS_FILE_LOCKED, batch.failedPath);
    else if (result == APP_E_FILE_CHANGED)
        message = batch.kept.empty() ? FormatText(IDS_FILE_CHANGED, batch.failedPath)
                                     : FormatText(IDS_FILE_CHANGED_KEPT, batch.failedPath, batch.kept);
    else if (result == APP_E_FILE_HAS_LINKS)
        message = FormatText(IDS_FILE_HAS_LINKS, batch.failedPath);
    else
        message = GetErrorText(static_cast<std::uint32_t>(result));
    if (message.empty())
        return;
    // Otherwise the reason follows the code's text, unless it is that text.
    if (!reasonTold && !batch.problem.empty() && batch.problem != message)
        message += FormatText(IDS_BATCH_REASON, batch.problem);
    log.AppendText(ErrorPrefix(result) + message);
    log.AppendNewLine();
}

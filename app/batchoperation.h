// Operation codes of a batch over the selected files, and the application's
// own result codes.
#pragma once

#include "imilib/imitypes.h"

enum BatchOperation : int {
    BATCH_OP_NONE = 0,
    BATCH_OP_EDIT = 1,
    BATCH_OP_CLEAR = 2,
    BATCH_OP_EXPORT_XML = 3,
    BATCH_OP_IMPORT_XML = 4,
    BATCH_OP_EXPORT_EXCEL = 5,
    BATCH_OP_IMPORT_EXCEL = 6,
    BATCH_OP_EXPORT_TEXT = 7,
    BATCH_OP_IMPORT_TEXT = 8,
    BATCH_OP_COPY_EXIF_TO_XMP = 9,
    BATCH_OP_COPY_XMP_TO_EXIF = 10,
    BATCH_OP_COPY_IPTC_TO_XMP = 11,
    BATCH_OP_COPY_XMP_TO_IPTC = 12,
};

// The operation rewrites the image file (the exports only write beside it).
constexpr bool IsImageRewrite(BatchOperation operation)
{
    return operation == BATCH_OP_EDIT || operation == BATCH_OP_CLEAR || operation == BATCH_OP_IMPORT_XML ||
           operation == BATCH_OP_IMPORT_EXCEL || operation == BATCH_OP_IMPORT_TEXT ||
           (operation >= BATCH_OP_COPY_EXIF_TO_XMP && operation <= BATCH_OP_COPY_XMP_TO_IPTC);
}

constexpr IMILib::HRESULT APP_E_BATCH_STOPPED = IMILib::MakeHResult(0x80040902);
constexpr IMILib::HRESULT APP_E_FILE_OPEN_FAILED = IMILib::MakeHResult(0x80040904);
constexpr IMILib::HRESULT APP_E_FILE_LOCKED = IMILib::MakeHResult(0x80040905);
// The file changed (or went) between its reading and the moment the new
// file was to take its place: it is left as it is.
constexpr IMILib::HRESULT APP_E_FILE_CHANGED = IMILib::MakeHResult(0x80040906);
// The file has more than one name (hard links): a new file in its place would
// leave the other names with the old content, so it is left as it is.
constexpr IMILib::HRESULT APP_E_FILE_HAS_LINKS = IMILib::MakeHResult(0x80040907);

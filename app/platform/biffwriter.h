// Writer of BIFF8 workbooks (the .xls format of Excel 97 to 2003).
//
// Each sheet becomes a worksheet with its column names in the first row and
// every value as a text cell (LABELSST) whose string lives in the shared
// string table; the table is split into CONTINUE records where it outgrows a
// record. Strings whose characters all lie in Latin-1 are stored compressed
// (one byte a character), the others as UTF-16. An empty text becomes a
// blank cell: readers (libfreexl among them) refuse zero-length strings, so
// it reads back as a cell without a value.
//
// The Workbook stream is padded with zero bytes after its last EOF record to
// the 4096 bytes below which a compound file would keep it in the mini
// stream, so that it always lives in regular sectors.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/platform/xlssheet.h"

namespace Platform {

class CBiffWriter {
public:
    static constexpr std::size_t kMaxRows = 65536; // header row included
    static constexpr std::size_t kMaxColumns = 256;
    static constexpr std::size_t kMaxTextUnits = 32767; // UTF-16 units in one cell
    static constexpr std::size_t kMaxSheetNameUnits = 31;
    static constexpr std::size_t kMaxSheets = 255;
    static constexpr std::size_t kMaxRecordData = 8224;
    // libfreexl follows a shared string from one record into the next
    // CONTINUE record only. A text up to these lengths is placed (starting a
    // record of its own if need be) so that it spans at most two records;
    // longer texts are written correctly for other readers.
    static constexpr std::size_t kMaxTwoRecordUnitsLatin1 = (kMaxRecordData - 3) + (kMaxRecordData - 1);
    static constexpr std::size_t kMaxTwoRecordUnitsWide = (kMaxRecordData - 3) / 2 + (kMaxRecordData - 1) / 2;
    // The limit above that applies to text.
    static std::size_t MaxTwoRecordUnits(const std::u16string& text);

    // The Workbook stream for the sheets, in their order. False, with the
    // reason in error, when a sheet breaks a limit above, has no name or no
    // columns, or its name holds a character a sheet name cannot have.
    static bool BuildWorkbookStream(const std::vector<XlsSheet>& sheets, std::string& stream,
                                    std::string& error);
    // The whole .xls file: that stream as "Workbook" in a compound file.
    static bool BuildWorkbookFile(const std::vector<XlsSheet>& sheets, std::string& file, std::string& error);

    // Whether name can name a sheet: 1 to 31 characters, none of : \ / ? * [ ]
    // and no apostrophe at either end.
    static bool IsValidSheetName(const std::string& name);
    // The text in UTF-16; text that is not valid UTF-8 is read as Windows-1252.
    static std::u16string ToUtf16(const std::string& text);
};

} // namespace Platform

// An .xls workbook on disk: its sheets are read with libfreexl (any BIFF
// version it knows) in a child process of their own, so that a damaged file
// that makes libfreexl fault costs that process only, and written by our own
// BIFF8 writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/platform/xlssheet.h"

namespace Platform {

class CXlsWorkbook {
public:
    // Larger files are not read.
    static constexpr std::uint64_t kMaxFileSize = 256u << 20;
    // The most a sheet read may take in memory (its texts and cells); a
    // larger sheet is not read.
    static constexpr std::size_t kMaxSheetMemory = 64u << 20;

    // Whether libfreexl was built into the program; without it nothing reads.
    static bool CanRead();

    // The names of the workbook's worksheets, in order. False, with the
    // reason in error, when path is not a readable .xls workbook (also when
    // the reader crashed or hung on it).
    static bool ReadSheetNames(const std::string& path, std::vector<std::string>& names, std::string& error);
    // The worksheet at index (as ReadSheetNames lists them). Its first row
    // gives the column names (an empty header cell is named F1, F2, ... after
    // its column); the rows below are the data, without trailing empty cells
    // and rows. Numbers become text in C-locale form.
    static bool ReadSheet(const std::string& path, std::size_t index, XlsSheet& sheet, std::string& error);

    // Writes the sheets as a new workbook at path. The bytes go to a
    // temporary file in the same folder, which is flushed and then renamed
    // over path, so the path never shows a half-written workbook. A symbolic
    // link at path is kept and its target replaced; an existing file's
    // permission bits are kept.
    static bool Write(const std::string& path, const std::vector<XlsSheet>& sheets, std::string& error);
};

} // namespace Platform

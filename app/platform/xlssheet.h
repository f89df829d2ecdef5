// One worksheet of a workbook as the database kit sees it: a table whose
// first row holds the column names.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Platform {

// A cell without a value (an empty cell of the sheet) is std::nullopt; an
// empty text is a value.
using XlsRow = std::vector<std::optional<std::string>>;

struct XlsSheet {
    std::string name;                 // UTF-8
    std::vector<std::string> columns; // the header row, UTF-8
    std::vector<XlsRow> rows;         // the rows below it; a row may be shorter than columns
};

} // namespace Platform

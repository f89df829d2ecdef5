// The statements that the workbook database understands, and their parser.
//
// Exactly three shapes are accepted (keywords in any letter case, blanks,
// tabs and line breaks between the parts):
//
//   CREATE TABLE table (column TEXT [, column TEXT]...)
//   INSERT INTO table [(column [, column]...)] VALUES (value [, value]...)
//   SELECT * FROM table            SELECT column [, column]... FROM table
//
// A table is a plain name (letters, digits, '_', not starting with a digit)
// or a name in brackets, [Orvella] or, for the sheet, [Orvella$]; a column
// likewise. A value is a text literal in apostrophes, an apostrophe inside it
// written twice ('O''Brien'), or a parameter marker ?. Anything else, a
// semicolon and a second statement included, is refused: a literal's content
// is always data and never becomes part of the statement.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class XlsStatementKind { CreateTable, Insert, Select };

struct XlsValue {
    bool isParameter = false;
    std::size_t parameterIndex = 0; // 0-based, in the order the markers appear
    std::string text;               // the literal's text with '' made '
};

struct XlsStatement {
    XlsStatementKind kind = XlsStatementKind::Select;
    std::string table;
    bool sheetForm = false;           // written [name$]
    std::vector<std::string> columns; // CREATE: the new columns; INSERT and SELECT: empty means all
    std::vector<XlsValue> values;     // INSERT
    std::size_t parameterCount = 0;
};

class CXlsStatementParser {
public:
    static constexpr std::size_t kMaxNameBytes = 255;

    // Parses sql into statement. False, with a message naming the position
    // (1-based, in bytes) and what was expected, when the text is not one of
    // the accepted shapes. Names are at most kMaxNameBytes long.
    static bool Parse(std::string_view sql, XlsStatement& statement, std::string& error);
};

} // namespace Platform

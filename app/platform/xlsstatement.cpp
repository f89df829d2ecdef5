/*
 * Turns the text of one statement into an XlsStatement in two passes. Tokenize splits the text
 * into words, bracketed names, literals and punctuation, and always closes the list with an End
 * token at the text's length. CParser then walks that list by recursive descent, with one method
 * per part of the grammar. Both passes report the first problem through the caller's error string,
 * with a 1-based byte position. Parse hands out the result only when both passes succeed, so a
 * failed parse leaves the caller's statement as it was.
 */
#include "app/platform/xlsstatement.h"

#include <array>
#include <charconv>

namespace Platform {

namespace {

enum class Tok { End, Word, Bracketed, Literal, LParen, RParen, Comma, Star, Question };

// text holds a word as written, a bracketed name without its brackets, or a literal with '' made
// '; it is empty for punctuation and End.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    std::size_t pos = 0; // 0-based byte offset
};

// Names that a bare word cannot stand for (bracket them to use them).
constexpr std::array<std::string_view, 7> kReserved = {"CREATE", "TABLE",  "INSERT", "INTO",
                                                       "VALUES", "SELECT", "FROM"};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsWordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsWordChar(char c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9');
}
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// Converts a 0-based offset to the 1-based position the messages show: offset 7 becomes "8". The
// buffer holds the digits of any 64-bit value.
std::string Position(std::size_t pos)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, pos + 1);
    return std::string(buffer, r.ptr);
}

// Names what was found or expected in a message; a literal's content is never echoed, only "a text
// literal".
std::string Describe(const Token& t)
{
    switch (t.kind) {
    case Tok::End:
        return "the end of the statement";
    case Tok::Word:
        return "'" + t.text + "'";
    case Tok::Bracketed:
        return "[" + t.text + "]";
    case Tok::Literal:
        return "a text literal";
    case Tok::LParen:
        return "'('";
    case Tok::RParen:
        return "')'";
    case Tok::Comma:
        return "','";
    case Tok::Star:
        return "'*'";
    case Tok::Question:
        return "'?'";
    }
    return "?";
}

// Printable ASCII other than the blank is quoted; any other byte, the blank included, is shown as
// two hex digits, so a tab gives "byte 0x09".
std::string DescribeChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F)
        return std::string("'") + c + "'";
    static const char hex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Appends to tokens and, on success, ends them with an End token whose pos is the text's length,
// so an error at the end reports the position one past the last byte. On failure tokens is left
// partly filled.
bool Tokenize(std::string_view sql, std::vector<Token>& tokens, std::string& error)
{
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // A word runs to the first character that is not a letter, digit or '_', so "abc;" yields
        // the word abc and then fails on ';'.
        if (IsWordStart(c)) {
            std::size_t j = i;
            while (j < sql.size() && IsWordChar(sql[j]))
                ++j;
            t.kind = Tok::Word;
            t.text = sql.substr(i, j - i);
            i = j;
        } else if (c == '[') {
            // The first ']' closes the name, so a bracketed name can never hold ']'.
            const std::size_t close = sql.find(']', i + 1);
            if (close == std::string_view::npos) {
                error = "Syntax error at position " + Position(i) + ": the name in brackets has no ']'.";
                return false;
            }
            t.kind = Tok::Bracketed;
            t.text = sql.substr(i + 1, close - i - 1);
            // The content is checked for '[' and control bytes before it is checked for being
            // empty; both errors give the position of the opening bracket.
            for (char n : t.text) {
                if (n == '[' || static_cast<unsigned char>(n) < 0x20) {
                    error = "Syntax error at position " + Position(i) + ": the name in brackets holds " +
                            DescribeChar(n) + ".";
                    return false;
                }
            }
            if (t.text.empty()) {
                error = "Syntax error at position " + Position(i) + ": the name in brackets is empty.";
                return false;
            }
            i = close + 1;
        } else if (c == '\'') {
            t.kind = Tok::Literal;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < sql.size()) {
                if (sql[j] == '\'') {
                    // A doubled apostrophe is one apostrophe of content, not the end: 'O''Brien'
                    // yields O'Brien. Anything else, ']', ';' or a line break, is copied as data.
                    if (j + 1 < sql.size() && sql[j + 1] == '\'') {
                        t.text += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                t.text += sql[j++];
            }
            if (!closed) {
                error = "Syntax error at position " + Position(i) +
                        ": the text literal has no closing apostrophe.";
                return false;
            }
            i = j;
        } else {
            switch (c) {
            case '(':
                t.kind = Tok::LParen;
                break;
            case ')':
                t.kind = Tok::RParen;
                break;
            case ',':
                t.kind = Tok::Comma;
                break;
            case '*':
                t.kind = Tok::Star;
                break;
            case '?':
                t.kind = Tok::Question;
                break;
            default:
                error = "Syntax error at position " + Position(i) + ": unexpected " + DescribeChar(c) + ".";
                return false;
            }
            ++i;
        }
        tokens.push_back(std::move(t));
    }
    Token end;
    end.pos = sql.size();
    tokens.push_back(end);
    return true;
}

class CParser {
public:
    // m_error refers to the caller's string, so the parser must not outlive it.
    CParser(std::vector<Token> tokens, std::string& error) : m_tokens(std::move(tokens)), m_error(error) {}

    // Each branch requires End after its shape, which is what refuses a trailing semicolon or a
    // second statement.
    bool Statement(XlsStatement& s)
    {
        if (Keyword("CREATE"))
            return Create(s) && End();
        if (Keyword("INSERT"))
            return Insert(s) && End();
        if (Keyword("SELECT"))
            return Select(s) && End();
        return Fail("CREATE TABLE, INSERT INTO or SELECT");
    }

private:
    const Token& Cur() const { return m_tokens[m_at]; }
    // Never steps past the End token, so Cur stays valid however often a method calls Next after
    // the input has run out.
    void Next()
    {
        if (m_at + 1 < m_tokens.size())
            ++m_at;
    }
    // Always returns false, so callers can write Keyword(x) || Fail(...); the message reads
    // "expected X, found Y" at the current token's position.
    bool Fail(const std::string& expected)
    {
        m_error = "Syntax error at position " + Position(Cur().pos) + ": expected " + expected + ", found " +
                  Describe(Cur()) + ".";
        return false;
    }
    // Consumes the token only on a case-insensitive match and otherwise leaves the position
    // unchanged, which lets Statement try the keywords one after another.
    bool Keyword(std::string_view word)
    {
        if (Cur().kind == Tok::Word && EqualsIgnoringCase(Cur().text, word)) {
            Next();
            return true;
        }
        return false;
    }
    bool ExpectKeyword(std::string_view word) { return Keyword(word) || Fail(std::string(word)); }
    bool Punct(Tok kind)
    {
        if (Cur().kind == kind) {
            Next();
            return true;
        }
        return false;
    }
    bool ExpectPunct(Tok kind)
    {
        // A token of the wanted kind is made only so that Describe spells it, e.g. "')'".
        Token t;
        t.kind = kind;
        return Punct(kind) || Fail(Describe(t));
    }
    bool End() { return Cur().kind == Tok::End || Fail("the end of the statement"); }

    // A plain or bracketed name; a plain one is not a reserved word.
    bool Name(std::string& name, const char* what)
    {
        const Token& t = Cur();
        if (t.kind == Tok::Word) {
            // Only plain words are checked, so [SELECT] is accepted as a name.
            for (std::string_view r : kReserved)
                if (EqualsIgnoringCase(t.text, r))
                    return Fail(std::string(what) + " (bracket the reserved word " + t.text + ")");
        } else if (t.kind != Tok::Bracketed) {
            return Fail(what);
        }
        // The limit applies to bracketed names and plain words alike, and it counts bytes, not
        // characters.
        if (t.text.size() > CXlsStatementParser::kMaxNameBytes) {
            m_error = "Syntax error at position " + Position(t.pos) + ": the name is longer than " +
                      std::to_string(CXlsStatementParser::kMaxNameBytes) + " bytes.";
            return false;
        }
        name = t.text;
        Next();
        return true;
    }

    bool Table(XlsStatement& s)
    {
        // Read before Name consumes the token. Only a bracketed name can carry the sheet form,
        // since '$' cannot appear in a plain word.
        const bool bracketed = Cur().kind == Tok::Bracketed;
        if (!Name(s.table, "a table name"))
            return false;
        // [Orvella$] becomes the table Orvella with sheetForm set; [$] alone stays the name "$".
        if (bracketed && s.table.size() > 1 && s.table.back() == '$') {
            s.table.pop_back();
            s.sheetForm = true;
        }
        return true;
    }

    // ( name [, name]... )
    bool NameList(std::vector<std::string>& names, bool typed)
    {
        if (!ExpectPunct(Tok::LParen))
            return false;
        for (;;) {
            std::string name;
            if (!Name(name, "a column name"))
                return false;
            // In CREATE every column must be followed by the keyword TEXT; no other type is
            // accepted.
            if (typed && !ExpectKeyword("TEXT"))
                return false;
            names.push_back(std::move(name));
            if (Punct(Tok::Comma))
                continue;
            // After a name, either ',' continues the list or ')' must close it; an empty list "()"
            // fails at the first Name.
            return ExpectPunct(Tok::RParen);
        }
    }

    bool Create(XlsStatement& s)
    {
        s.kind = XlsStatementKind::CreateTable;
        if (!ExpectKeyword("TABLE"))
            return false;
        // Taken before Table consumes the token, so the sheet-form error points at the name's
        // first byte.
        const std::size_t at = Cur().pos;
        if (!Table(s))
            return false;
        if (s.sheetForm) {
            m_error = "Syntax error at position " + Position(at) +
                      ": a new table is named without the sheet form [name$].";
            return false;
        }
        return NameList(s.columns, true);
    }

    bool Insert(XlsStatement& s)
    {
        s.kind = XlsStatementKind::Insert;
        if (!ExpectKeyword("INTO") || !Table(s))
            return false;
        // The column list is optional and is taken only when '(' follows the table name; its
        // length is not compared with the number of values here.
        if (Cur().kind == Tok::LParen && !NameList(s.columns, false))
            return false;
        if (!ExpectKeyword("VALUES") || !ExpectPunct(Tok::LParen))
            return false;
        for (;;) {
            XlsValue v;
            if (Cur().kind == Tok::Literal) {
                v.text = Cur().text;
            } else if (Cur().kind == Tok::Question) {
                v.isParameter = true;
                // Markers are numbered in order of appearance: VALUES ('a', ?, ?) gives indices 0
                // and 1 and a parameterCount of 2.
                v.parameterIndex = s.parameterCount++;
            } else {
                return Fail("a text literal in apostrophes or '?'");
            }
            Next();
            s.values.push_back(std::move(v));
            if (Punct(Tok::Comma))
                continue;
            return ExpectPunct(Tok::RParen);
        }
    }

    bool Select(XlsStatement& s)
    {
        s.kind = XlsStatementKind::Select;
        // A '*' leaves columns empty, which means all columns.
        if (!Punct(Tok::Star)) {
            for (;;) {
                std::string name;
                if (!Name(name, "'*' or a column name"))
                    return false;
                s.columns.push_back(std::move(name));
                if (!Punct(Tok::Comma))
                    break;
            }
        }
        return ExpectKeyword("FROM") && Table(s);
    }

    std::vector<Token> m_tokens;
    std::size_t m_at = 0;
    std::string& m_error;
};

} // namespace

// The statement is built in a local and moved out only after a full parse.
bool CXlsStatementParser::Parse(std::string_view sql, XlsStatement& statement, std::string& error)
{
    std::vector<Token> tokens;
    if (!Tokenize(sql, tokens, error))
        return false;
    XlsStatement s;
    CParser parser(std::move(tokens), error);
    if (!parser.Statement(s))
        return false;
    statement = std::move(s);
    return true;
}

} // namespace Platform

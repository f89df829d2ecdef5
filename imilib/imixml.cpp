#include "imilib/imixml.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <QLoggingCategory>

#include "imilib/imiconvert.h"
#include "imilib/imifd.h"
#include "imilib/imifilereplace.h"

namespace IMILib {

namespace {

Q_LOGGING_CATEGORY(lcImiXml, "orvella.xml")

#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlErrorPtr;
#endif

const xmlChar* X(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}
const char* C(const xmlChar* s)
{
    return reinterpret_cast<const char*>(s);
}

// ---- Logging ----------------------------------------------------------------------

// Every message of libxml2 and of this layer ends here.
void LogXml(bool isError, std::string_view name, int line, std::string_view message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.remove_suffix(1);
    QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (text.isEmpty())
        text = QStringLiteral("(xml)");
    if (line > 0)
        text += QLatin1Char(':') + QString::number(line);
    text += QStringLiteral(": ") + QString::fromUtf8(ToValidUtf8(message).c_str());
    if (isError)
        qCWarning(lcImiXml).noquote() << text;
    else
        qCInfo(lcImiXml).noquote() << text;
}

void LogXmlError(std::string_view name, XmlErrorArg err)
{
    if (!err)
        return;
    LogXml(err->level != XML_ERR_WARNING, name, err->line, err->message ? err->message : "error");
}

// Messages that libxml2 raises without a parser context (encoding, output,
// memory) would go to stderr through the thread's handlers; while one of our
// calls runs they come here instead, and the previous handlers are put back
// afterwards.
class CXmlErrorRoute {
public:
    explicit CXmlErrorRoute(std::string_view name) : m_name(name)
    {
        m_prevStructured = xmlStructuredError;
        m_prevStructuredCtx = xmlStructuredErrorContext;
        m_prevGeneric = xmlGenericError;
        m_prevGenericCtx = xmlGenericErrorContext;
        xmlSetStructuredErrorFunc(this, &CXmlErrorRoute::OnStructured);
        xmlSetGenericErrorFunc(this, &CXmlErrorRoute::OnGeneric);
    }
    ~CXmlErrorRoute()
    {
        xmlSetStructuredErrorFunc(m_prevStructuredCtx, m_prevStructured);
        xmlSetGenericErrorFunc(m_prevGenericCtx, m_prevGeneric);
    }
    CXmlErrorRoute(const CXmlErrorRoute&) = delete;
    CXmlErrorRoute& operator=(const CXmlErrorRoute&) = delete;

private:
    static void OnStructured(void* ctx, XmlErrorArg err)
    {
        LogXmlError(static_cast<CXmlErrorRoute*>(ctx)->m_name, err);
    }
    static void OnGeneric(void* ctx, const char* format, ...)
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        LogXml(true, static_cast<CXmlErrorRoute*>(ctx)->m_name, 0, buffer);
    }

    std::string_view m_name;
    xmlStructuredErrorFunc m_prevStructured;
    void* m_prevStructuredCtx;
    xmlGenericErrorFunc m_prevGeneric;
    void* m_prevGenericCtx;
};

void InitXmlLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// ---- Parsing ------------------------------------------------------------------------

bool IsSet(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

struct ParseState {
    std::string_view name;
    const std::atomic<bool>* stop = nullptr;
    bool refusedEntity = false;
    bool stopped = false;
    bool failed = false;                        // libxml2 met its first fatal error
    ImiXmlRefusal beyond = ImiXmlRefusal::None; // a limit the parse met
    std::size_t elements = 0;
    // Attributes the DTD declares, by element: each one with a default is
    // added to every such element, checked against the others one by one.
    std::unordered_map<std::string, std::size_t> declared;
};

ParseState* StateOf(void* ctx)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
}

// The parse ends at the first fatal error: libxml2 would go on past it,
// taking what follows in ways no check before it could foresee. What it
// reports after that point follows from the stop and is not logged.
void OnParseError(void* ctx, XmlErrorArg err)
{
    ParseState* state = StateOf(ctx);
    if (state && state->failed)
        return;
    LogXmlError(state ? state->name : std::string_view(), err);
    if (state && err && err->level == XML_ERR_FATAL) {
        state->failed = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
}

// Entity declarations are refused outright, before any reference to them can
// be expanded: none of our files needs one, and they are the way to both
// exponential expansion and reading other local files.
void RefuseEntity(void* ctx, const xmlChar* name)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseState* state = StateOf(ctx);
    if (state && !state->refusedEntity) {
        state->refusedEntity = true;
        LogXml(true, state->name, ctxt && ctxt->input ? ctxt->input->line : 0,
               std::string("refused: the document declares the entity \"") + (name ? C(name) : "") + "\"");
    }
    if (ctxt)
        xmlStopParser(ctxt);
}

void OnEntityDecl(void* ctx, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    RefuseEntity(ctx, name);
}

void OnUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*)
{
    RefuseEntity(ctx, name);
}

const char* LimitText(ImiXmlRefusal beyond)
{
    return beyond == ImiXmlRefusal::TooManyAttributes ? "refused: an element has too many attributes"
                                                      : "refused: the document has too many elements";
}

// A limit met while libxml2 parses: the parse stops here.
void RefuseBeyond(void* ctx, ImiXmlRefusal beyond)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseState* state = StateOf(ctx);
    if (state && state->beyond == ImiXmlRefusal::None) {
        state->beyond = beyond;
        LogXml(true, state->name, ctxt && ctxt->input ? ctxt->input->line : 0, LimitText(beyond));
    }
    if (ctxt)
        xmlStopParser(ctxt);
}

// False, with the parse stopped, once the caller has asked it to stop.
bool ParseGoesOn(void* ctx)
{
    ParseState* state = StateOf(ctx);
    if (!state || !IsSet(state->stop))
        return true;
    state->stopped = true;
    if (auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx))
        xmlStopParser(ctxt);
    return false;
}

// The elements and attributes as libxml2 has decoded them.
void OnStartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                      int namespaces, const xmlChar** namespaceList, int attributes, int defaulted,
                      const xmlChar** attributeList)
{
    if (!ParseGoesOn(ctx))
        return;
    if (ParseState* state = StateOf(ctx)) {
        if (++state->elements > IMI_XML_MAX_ELEMENTS) {
            RefuseBeyond(ctx, ImiXmlRefusal::TooManyElements);
            return;
        }
        if (static_cast<std::size_t>(namespaces) + static_cast<std::size_t>(attributes) >
            IMI_XML_MAX_ATTRIBUTES) {
            RefuseBeyond(ctx, ImiXmlRefusal::TooManyAttributes);
            return;
        }
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaces, namespaceList, attributes, defaulted,
                          attributeList);
}

void OnAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* fullName, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree)
{
    ParseState* state = StateOf(ctx);
    if (state && element && ++state->declared[C(element)] > IMI_XML_MAX_ATTRIBUTES) {
        xmlFreeEnumeration(tree);
        RefuseBeyond(ctx, ImiXmlRefusal::TooManyAttributes);
        return;
    }
    xmlSAX2AttributeDecl(ctx, element, fullName, type, def, defaultValue, tree);
}

bool DeclaresEntities(const xmlDoc* doc)
{
    for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset})
        if (dtd && (dtd->entities || dtd->pentities))
            return true;
    return false;
}

// ---- Start tags with too many attributes --------------------------------------------------

// libxml2 takes a start tag whole once it holds the '>' that ends it, and
// checks its attributes against each other before any callback: a tag with
// many thousands of them costs time quadratic in their number, which neither
// a limit in a callback nor a stop can cut short. So the text goes to
// libxml2 in chunks, and the first '>' after a '<' that may open such a tag
// is held back until libxml2 has shown what that '<' is to it.

// A '<' that may open a start tag with more attributes than the limit, and
// the first '>' after it.
struct CrowdedTag {
    std::size_t open;
    std::size_t hold;
};

// Every '<' that is not "</", "<!" or "<?", wherever it stands (in comments,
// values, anywhere: libxml2 goes on after an error, and the '<' it stops at
// may open its next tag): its '=' outside quotes, up to the '>' outside
// quotes that ends it or the next '<'. libxml2 takes an attribute only as
// name="value" or name='value', and ends the tag at a '<' or at its first
// error, so it never finds more attributes in the tag than this count.
std::vector<CrowdedTag> FindCrowdedTags(std::string_view text)
{
    std::vector<CrowdedTag> crowded;
    std::size_t nextGt = 0; // the first '>' at or after the last crowded '<'
    bool gtSought = false;
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        const std::size_t open = at;
        at = std::string_view::npos;
        if (open + 1 < text.size() &&
            (text[open + 1] == '/' || text[open + 1] == '!' || text[open + 1] == '?')) {
            at = text.find('<', open + 1);
            continue;
        }
        std::size_t attributes = 0;
        char quote = 0;
        for (std::size_t i = open + 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '<') {
                at = i;
                break;
            }
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++attributes;
            } else if (c == '>') {
                at = text.find('<', i + 1);
                break;
            }
        }
        if (attributes > IMI_XML_MAX_ATTRIBUTES) {
            if (!gtSought || (nextGt != std::string_view::npos && nextGt < open))
                nextGt = text.find('>', open);
            gtSought = true;
            crowded.push_back({open, nextGt == std::string_view::npos ? text.size() : nextGt});
        }
    }
    return crowded;
}

// Where a held '<' stands for libxml2, which has taken the text up to
// consumed and waits for more.
class CTagJudge {
public:
    explicit CTagJudge(std::string_view text) : m_text(text) {}

    // True when the '<' at open is inside a comment, a processing
    // instruction or a CDATA section that libxml2 is in, or behind it.
    bool IsHarmless(std::size_t open, std::size_t consumed, bool inCdata)
    {
        if (consumed > open)
            return true;
        // libxml2 hands on a CDATA section's text as it comes, and leaves
        // the section at its first "]]>".
        if (inCdata)
            return m_text.substr(consumed, open - consumed).find("]]>") == std::string_view::npos;
        const std::string_view rest = m_text.substr(consumed);
        if (rest.starts_with("<!--"))
            return Ends(consumed + 4, "-->") > open;
        if (rest.starts_with("<?"))
            return Ends(consumed + 2, "?>") > open;
        return false;
    }

private:
    static constexpr std::size_t npos = std::string_view::npos;

    // The first closing at or after from (npos when none), kept for the
    // next crowded tag in the same comment.
    std::size_t Ends(std::size_t from, std::string_view closing)
    {
        if (from != m_endsFrom || closing != m_endsClosing) {
            m_endsFrom = from;
            m_endsClosing = closing;
            m_ends = m_text.find(closing, from);
        }
        return m_ends;
    }

    std::string_view m_text;
    std::size_t m_endsFrom = npos;
    std::string_view m_endsClosing;
    std::size_t m_ends = npos;
};

// libxml2 is inside a CDATA section. Its push state is the only word on that
// (the text before cannot tell: "<![CDATA[" may stand in a comment); newer
// versions mark the member deprecated, but keep it up to date.
bool IsInCdata(xmlParserCtxtPtr ctxt)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return ctxt->instate == XML_PARSER_CDATA_SECTION;
#pragma GCC diagnostic pop
}

// ---- Decoding -------------------------------------------------------------------------

// libxml2 reads a document in the encoding its first bytes or its XML
// declaration name (UTF-16, EBCDIC, Latin-1, anything iconv knows): the limits
// must count the characters it decodes, not the bytes, which may hide every
// '<' and '='. So the document is decoded here, with libxml2's own converters,
// and libxml2 parses that UTF-8 told to take no encoding from the document.

struct HandlerCloser {
    void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};
using CEncodingHandler = std::unique_ptr<xmlCharEncodingHandler, HandlerCloser>;

struct BufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using CXmlBuffer = std::unique_ptr<xmlBuffer, BufferFree>;

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
           });
}

// The encoding that the XML declaration at the start of text (ASCII
// characters) names; empty when it names none.
std::string DeclaredEncoding(std::string_view text)
{
    if (text.size() < 6 || !text.starts_with("<?xml") || !IsXmlBlank(text[5]))
        return {};
    const std::string_view decl = text.substr(0, text.find("?>"));
    std::size_t at = decl.find("encoding");
    while (at != std::string_view::npos && !IsXmlBlank(decl[at - 1]))
        at = decl.find("encoding", at + 1);
    if (at == std::string_view::npos)
        return {};
    at += 8;
    while (at < decl.size() && IsXmlBlank(decl[at]))
        ++at;
    if (at >= decl.size() || decl[at] != '=')
        return {};
    ++at;
    while (at < decl.size() && IsXmlBlank(decl[at]))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        return {};
    const std::size_t close = decl.find(decl[at], at + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(decl.substr(at + 1, close - at - 1));
}

enum class Conversion { Done, Invalid, Stopped };

// Appends bytes converted to UTF-8 to out. Invalid for bytes the encoding
// does not have and for a character cut off at the end.
Conversion ConvertToUtf8(xmlCharEncodingHandler* handler, std::string_view bytes, std::string& out,
                         const std::atomic<bool>* stop)
{
    constexpr std::size_t kChunk = 256u * 1024u;
    const CXmlBuffer in(xmlBufferCreate());
    const CXmlBuffer converted(xmlBufferCreate());
    if (!in || !converted)
        return Conversion::Invalid;
    std::size_t at = 0;
    while (at < bytes.size() || xmlBufferLength(in.get()) > 0) {
        if (IsSet(stop))
            return Conversion::Stopped;
        if (at < bytes.size()) {
            const std::size_t n = std::min(kChunk, bytes.size() - at);
            if (xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data() + at),
                             static_cast<int>(n)) != 0)
                return Conversion::Invalid;
            at += n;
        }
        const int before = xmlBufferLength(in.get());
        const int result = xmlCharEncInFunc(handler, converted.get(), in.get());
        out.append(C(xmlBufferContent(converted.get())),
                   static_cast<std::size_t>(xmlBufferLength(converted.get())));
        xmlBufferEmpty(converted.get());
        // -2: bytes the encoding does not have. What is left over at the end
        // without being taken is a character cut off.
        if (result == -2 || (at == bytes.size() && xmlBufferLength(in.get()) == before))
            return Conversion::Invalid;
    }
    return Conversion::Done;
}

enum class Decoding { AsIs, Converted, Refused, Stopped };

// The document as the UTF-8 libxml2 would decode it: AsIs when the bytes are
// that already (UTF-8, with or without its byte order mark, or no declared
// encoding), Converted with utf8 filled, Refused (logged) for an encoding
// libxml2 does not know or bytes it does not have.
Decoding DecodeDocument(std::string_view bytes, std::string& utf8, std::string_view name,
                        const std::atomic<bool>* stop)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const xmlCharEncoding detected =
        xmlDetectCharEncoding(data, static_cast<int>(std::min<std::size_t>(bytes.size(), 4)));
    CEncodingHandler handler;
    std::string declared;
    std::size_t skip = 0; // a byte order mark
    switch (detected) {
    case XML_CHAR_ENCODING_NONE:
    case XML_CHAR_ENCODING_UTF8:
        // A UTF-8 byte order mark decides, whatever the declaration says.
        if (bytes.starts_with("\xEF\xBB\xBF"))
            return Decoding::AsIs;
        declared = DeclaredEncoding(bytes);
        // UTF-16 named in single bytes is the declaration of a program that
        // wrote UTF-8 after all.
        if (declared.empty() || EqualsNoCase(declared, "UTF-8") || EqualsNoCase(declared, "UTF8") ||
            EqualsNoCase(declared, "UTF-16") || EqualsNoCase(declared, "UTF16"))
            return Decoding::AsIs;
        handler.reset(xmlFindCharEncodingHandler(declared.c_str()));
        break;
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE:
        // Detected from the byte order mark or the first characters; the
        // declaration cannot change it.
        if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
            skip = 2;
        handler.reset(xmlGetCharEncodingHandler(detected));
        break;
    case XML_CHAR_ENCODING_EBCDIC: {
        // Which EBCDIC code page the declaration says, read with the common one.
        CEncodingHandler common(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_EBCDIC));
        // The declaration ends at the first '>' (0x6E).
        const std::size_t close = bytes.substr(0, 200).find('\x6E');
        std::string head;
        if (common)
            ConvertToUtf8(common.get(), bytes.substr(0, close == std::string_view::npos ? 200 : close + 1),
                          head, nullptr);
        declared = DeclaredEncoding(head);
        if (declared.empty())
            handler = std::move(common);
        else
            handler.reset(xmlFindCharEncodingHandler(declared.c_str()));
        break;
    }
    default: // UCS-4 in its byte orders
        handler.reset(xmlGetCharEncodingHandler(detected));
        break;
    }
    if (!handler) {
        const char* known = xmlGetCharEncodingName(detected);
        LogXml(true, name, 0,
               "unsupported encoding \"" + (declared.empty() && known ? std::string(known) : declared) +
                   "\"");
        return Decoding::Refused;
    }
    switch (ConvertToUtf8(handler.get(), bytes.substr(skip), utf8, stop)) {
    case Conversion::Done:
        return Decoding::Converted;
    case Conversion::Stopped:
        return Decoding::Stopped;
    case Conversion::Invalid:
        break;
    }
    LogXml(true, name, 0, "the document has bytes its encoding does not have");
    return Decoding::Refused;
}

// ---- Parsing the decoded document --------------------------------------------------------

HRESULT ParseMemory(std::string_view bytes, CImiXmlDoc& doc, std::string_view name, ImiXmlRefusal* refusal,
                    const std::atomic<bool>* stop)
{
    doc.Reset();
    if (refusal)
        *refusal = ImiXmlRefusal::Malformed;
    InitXmlLibrary();
    CXmlErrorRoute route(name);
    const auto stopped = [&] {
        LogXml(false, name, 0, "the read was stopped");
        if (refusal)
            *refusal = ImiXmlRefusal::None;
        return E_ABORT;
    };
    std::string decoded;
    const Decoding decoding = DecodeDocument(bytes, decoded, name, stop);
    if (decoding == Decoding::Stopped)
        return stopped();
    if (decoding == Decoding::Refused)
        return IMI_E_XML_PARSE;
    const std::string_view text = decoding == Decoding::Converted ? std::string_view(decoded) : bytes;
    if (text.empty()) {
        LogXml(true, name, 0, "the document is empty");
        return IMI_E_XML_PARSE;
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        LogXml(true, name, 0, "the document is too large");
        return IMI_E_XML_PARSE;
    }
    // No XML character is U+0000, and libxml2 would take one in the first
    // characters for UTF-16 or UCS-4 and decode the text once more.
    if (decoding == Decoding::Converted && text.find('\0') != std::string_view::npos) {
        LogXml(true, name, 0, "the document holds the character U+0000");
        return IMI_E_XML_PARSE;
    }
    if (IsSet(stop))
        return stopped();

    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
    if (!ctxt) {
        LogXml(true, name, 0, "out of memory");
        return E_OUTOFMEMORY;
    }
    ParseState state;
    state.name = name;
    state.stop = stop;
    ctxt->_private = &state;
    // Our own handler set (the context owns a private copy): errors go to the
    // log through this context, entity declarations stop the parse, and so do
    // the limits and the caller's stop.
    ctxt->sax->serror = &OnParseError;
    ctxt->sax->entityDecl = &OnEntityDecl;
    ctxt->sax->unparsedEntityDecl = &OnUnparsedEntityDecl;
    ctxt->sax->startElementNs = &OnStartElementNs;
    ctxt->sax->attributeDecl = &OnAttributeDecl;
    // Never XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE. The text is
    // UTF-8 whatever its declaration says.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);

    // Small chunks keep the work between two looks at the stop short.
    constexpr std::size_t kChunk = 64u * 1024u;
    const std::vector<CrowdedTag> crowded = FindCrowdedTags(text);
    CTagJudge judge(text);
    std::size_t held = 0; // the first crowded tag not yet judged harmless
    std::size_t fed = 0;
    const auto goesOn = [&] {
        return !state.stopped && !state.failed && !state.refusedEntity && state.beyond == ImiXmlRefusal::None;
    };
    // A crowded tag without a '>' after it is judged before the end of the
    // text is told, on which libxml2 would take it as it is.
    while (goesOn() && (fed < text.size() || held < crowded.size())) {
        if (IsSet(stop)) {
            state.stopped = true;
            break;
        }
        const std::size_t until = held < crowded.size() ? crowded[held].hold : text.size();
        if (fed < until) {
            const std::size_t n = std::min(kChunk, until - fed);
            xmlParseChunk(ctxt, text.data() + fed, static_cast<int>(n), 0);
            fed += n;
            continue;
        }
        // libxml2 has all the text before the held '>' and waits.
        const long consumed = xmlByteConsumed(ctxt);
        if (consumed >= 0 &&
            judge.IsHarmless(crowded[held].open, static_cast<std::size_t>(consumed), IsInCdata(ctxt))) {
            ++held;
            continue;
        }
        state.beyond = ImiXmlRefusal::TooManyAttributes;
        LogXml(true, name, 0, LimitText(state.beyond));
    }
    if (goesOn())
        xmlParseChunk(ctxt, nullptr, 0, 1);
    CImiXmlDoc parsed(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);

    if (state.stopped)
        return stopped();
    if (state.beyond != ImiXmlRefusal::None) {
        if (refusal)
            *refusal = state.beyond;
        return IMI_E_XML_PARSE;
    }
    if (state.refusedEntity || (!parsed.IsEmpty() && DeclaresEntities(parsed.Get()))) {
        if (!state.refusedEntity)
            LogXml(true, name, 0, "refused: the document declares entities");
        if (refusal)
            *refusal = ImiXmlRefusal::Entities;
        return IMI_E_XML_PARSE;
    }
    if (!wellFormed || parsed.IsEmpty())
        return IMI_E_XML_PARSE;
    doc = std::move(parsed);
    if (refusal)
        *refusal = ImiXmlRefusal::None;
    return S_OK;
}

// ---- Files ----------------------------------------------------------------------------

HRESULT ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                      const std::atomic<bool>* stop)
{
    if (path.empty())
        return HResultFromErrno(ENOENT);
    CImiFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0)
        return HResultFromErrno(errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return HResultFromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return HResultFromErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return HResultFromErrno(EINVAL);
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        LogXml(true, path, 0, "refused: the file is larger than " + std::to_string(maxBytes) + " bytes");
        return IMI_E_XML_PARSE;
    }
    // The file may grow while it is read: never take more than the cap.
    std::string data;
    data.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (IsSet(stop))
            return E_ABORT;
        if (got == data.size()) {
            if (got > maxBytes) {
                LogXml(true, path, 0,
                       "refused: the file is larger than " + std::to_string(maxBytes) + " bytes");
                return IMI_E_XML_PARSE;
            }
            data.resize(std::min(maxBytes + 1, got + 65536));
        }
        const ssize_t n = ::read(fd.Get(), data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return HResultFromErrno(errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    bytes = std::move(data);
    return S_OK;
}

void AppendReplacement(std::string& out)
{
    out += "\xEF\xBF\xBD";
}

} // namespace

// ---- CImiXmlDoc -------------------------------------------------------------------------

xmlNodePtr CImiXmlDoc::GetRoot() const
{
    return m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
}

void CImiXmlDoc::Reset(xmlDocPtr doc)
{
    if (m_doc && m_doc != doc)
        xmlFreeDoc(m_doc);
    m_doc = doc;
}

// ---- Reading ------------------------------------------------------------------------------

HRESULT ImiXmlReadFile(const std::string& path, CImiXmlDoc& doc, std::size_t maxBytes, ImiXmlRefusal* refusal,
                       const std::atomic<bool>* stop)
{
    doc.Reset();
    if (refusal)
        *refusal = ImiXmlRefusal::None;
    std::string bytes;
    const HRESULT hr = ReadWholeFile(path, maxBytes, bytes, stop);
    if (hr == IMI_E_XML_PARSE && refusal)
        *refusal = ImiXmlRefusal::TooLarge;
    if (Failed(hr))
        return hr;
    return ParseMemory(bytes, doc, path, refusal, stop);
}

HRESULT ImiXmlReadMemory(std::string_view bytes, CImiXmlDoc& doc, std::string_view name,
                         ImiXmlRefusal* refusal, const std::atomic<bool>* stop)
{
    return ParseMemory(bytes, doc, name, refusal, stop);
}

bool ImiXmlIsElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && (!name || xmlStrEqual(node->name, X(name)));
}

xmlNodePtr ImiXmlFirstChildElement(const xmlNode* parent, const char* name)
{
    if (!parent)
        return nullptr;
    for (xmlNodePtr n = parent->children; n; n = n->next)
        if (ImiXmlIsElement(n, name))
            return n;
    return nullptr;
}

xmlNodePtr ImiXmlNextSiblingElement(const xmlNode* node, const char* name)
{
    if (!node)
        return nullptr;
    for (xmlNodePtr n = node->next; n; n = n->next)
        if (ImiXmlIsElement(n, name))
            return n;
    return nullptr;
}

std::string ImiXmlGetName(const xmlNode* node)
{
    return node && node->name ? std::string(C(node->name)) : std::string();
}

bool ImiXmlGetAttribute(const xmlNode* element, const char* name, std::string& value)
{
    value.clear();
    if (!ImiXmlIsElement(element) || !name)
        return false;
    xmlChar* v = xmlGetNoNsProp(element, X(name));
    if (!v)
        return false;
    value = C(v);
    xmlFree(v);
    return true;
}

std::string ImiXmlGetText(const xmlNode* element)
{
    std::string text;
    if (!element)
        return text;
    for (const xmlNode* n = element->children; n; n = n->next)
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            text += C(n->content);
    return text;
}

std::string ImiXmlElementToText(const xmlNode* element)
{
    std::string text;
    if (!element)
        return text;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return text;
    if (xmlNodeDump(buffer, element->doc, const_cast<xmlNode*>(element), 0, 0) >= 0)
        text.assign(C(xmlBufferContent(buffer)), static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// ---- Writing ------------------------------------------------------------------------------

std::string ImiXmlCleanText(std::string_view text)
{
    const std::string utf8 = ToValidUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20) {
            if (c == '\t' || c == '\n' || c == '\r')
                out.push_back(static_cast<char>(c));
            else
                AppendReplacement(out);
        } else if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
            AppendReplacement(out); // U+FFFE or U+FFFF
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

HRESULT ImiXmlNewDocument(CImiXmlDoc& doc, const char* rootName)
{
    InitXmlLibrary();
    CXmlErrorRoute route("new document");
    doc.Reset(xmlNewDoc(X("1.0")));
    if (doc.IsEmpty())
        return E_OUTOFMEMORY;
    xmlNodePtr root = xmlNewDocNode(doc.Get(), nullptr, X(rootName ? rootName : ""), nullptr);
    if (!root) {
        doc.Reset();
        return E_OUTOFMEMORY;
    }
    xmlDocSetRootElement(doc.Get(), root);
    return S_OK;
}

xmlNodePtr ImiXmlAddElement(xmlNodePtr parent, const char* name)
{
    if (!parent || !name)
        return nullptr;
    CXmlErrorRoute route(name);
    return xmlNewChild(parent, nullptr, X(name), nullptr);
}

xmlNodePtr ImiXmlAddTextElement(xmlNodePtr parent, const char* name, std::string_view text)
{
    if (!parent || !name)
        return nullptr;
    CXmlErrorRoute route(name);
    if (text.empty())
        return xmlNewChild(parent, nullptr, X(name), nullptr);
    const std::string clean = ImiXmlCleanText(text);
    return xmlNewTextChild(parent, nullptr, X(name), X(clean.c_str()));
}

bool ImiXmlAddElementFromText(xmlNodePtr parent, std::string_view xml)
{
    CImiXmlDoc fragment;
    if (!parent || xml.empty() || Failed(ImiXmlReadMemory(xml, fragment, "kept element")))
        return false;
    xmlNodePtr copy = xmlDocCopyNode(fragment.GetRoot(), parent->doc, 1);
    if (!copy)
        return false;
    if (!xmlAddChild(parent, copy)) {
        xmlFreeNode(copy);
        return false;
    }
    return true;
}

bool ImiXmlSetAttribute(xmlNodePtr element, const char* name, std::string_view value)
{
    if (!ImiXmlIsElement(element) || !name)
        return false;
    CXmlErrorRoute route(name);
    const std::string clean = ImiXmlCleanText(value);
    // xmlSetProp stores the value as plain text; it is escaped on output.
    return xmlSetProp(element, X(name), X(clean.c_str())) != nullptr;
}

HRESULT ImiXmlSaveToString(const CImiXmlDoc& doc, std::string& bytes)
{
    bytes.clear();
    if (doc.IsEmpty())
        return E_INVALIDARG;
    CXmlErrorRoute route("save");
    xmlChar* mem = nullptr;
    int size = -1;
    xmlDocDumpFormatMemoryEnc(doc.Get(), &mem, &size, "UTF-8", 1);
    if (!mem || size < 0) {
        if (mem)
            xmlFree(mem);
        return E_OUTOFMEMORY;
    }
    bytes.assign(C(mem), static_cast<std::size_t>(size));
    xmlFree(mem);
    return S_OK;
}

HRESULT ImiXmlSaveFile(const CImiXmlDoc& doc, const std::string& path)
{
    std::string bytes;
    const HRESULT hr = ImiXmlSaveToString(doc, bytes);
    if (Failed(hr)) {
        LogXml(true, path, 0, "cannot save: the document cannot be serialised");
        return hr;
    }
    return ImiXmlSaveBytes(path, bytes);
}

HRESULT ImiXmlSaveBytes(const std::string& path, std::string_view bytes)
{
    bool flushed = false;
    if (const int err = ImiReplaceFileContents(path, bytes, &flushed)) {
        LogXml(true, path, 0, std::string("cannot save: ") + std::strerror(err));
        return HResultFromErrno(err);
    }
    // The new file is in place either way; only its durability is in doubt.
    if (!flushed)
        LogXml(false, path, 0, "cannot flush the folder");
    return S_OK;
}

} // namespace IMILib

#include "imilib/imixml.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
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

struct ParseState {
    std::string_view name;
    bool refusedEntity = false;
};

ParseState* StateOf(void* ctx)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
}

void OnParseError(void* ctx, XmlErrorArg err)
{
    const ParseState* state = StateOf(ctx);
    LogXmlError(state ? state->name : std::string_view(), err);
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

bool DeclaresEntities(const xmlDoc* doc)
{
    for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset})
        if (dtd && (dtd->entities || dtd->pentities))
            return true;
    return false;
}

// The end of a construct that holds no markup of ours, from at: the index
// just past the closing text, or npos.
std::size_t PastClosing(std::string_view bytes, std::size_t at, std::string_view closing)
{
    const std::size_t end = bytes.find(closing, at);
    return end == std::string_view::npos ? end : end + closing.size();
}

// One pass over the bytes: elements counted, and each start tag's attributes
// (the '=' outside quoted values). Comments, CDATA, processing instructions
// and the document type are skipped.
ImiXmlRefusal CheckLimits(std::string_view bytes)
{
    std::size_t elements = 0;
    std::size_t at = 0;
    const std::size_t npos = std::string_view::npos;
    while (at < bytes.size()) {
        const std::size_t open = bytes.find('<', at);
        if (open == npos)
            break;
        const std::string_view rest = bytes.substr(open);
        if (rest.starts_with("<!--")) {
            at = PastClosing(bytes, open + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = PastClosing(bytes, open + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            at = PastClosing(bytes, open + 2, "?>");
        } else if (rest.starts_with("<!")) {
            // A document type with an internal subset ends after its ']'.
            const std::size_t bracket = bytes.find('[', open);
            const std::size_t close = bytes.find('>', open);
            at = bracket != npos && bracket < close
                     ? PastClosing(bytes, PastClosing(bytes, bracket, "]"), ">")
                     : PastClosing(bytes, open, ">");
        } else if (rest.starts_with("</")) {
            at = PastClosing(bytes, open, ">");
        } else {
            if (++elements > IMI_XML_MAX_ELEMENTS)
                return ImiXmlRefusal::TooManyElements;
            std::size_t attributes = 0;
            char quote = 0;
            std::size_t i = open + 1;
            for (; i < bytes.size(); ++i) {
                const char c = bytes[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++attributes > IMI_XML_MAX_ATTRIBUTES)
                        return ImiXmlRefusal::TooManyAttributes;
                } else if (c == '>') {
                    break;
                }
            }
            at = i + 1;
        }
    }
    return ImiXmlRefusal::None;
}

HRESULT ParseMemory(std::string_view bytes, CImiXmlDoc& doc, std::string_view name, ImiXmlRefusal* refusal)
{
    doc.Reset();
    if (refusal)
        *refusal = ImiXmlRefusal::Malformed;
    InitXmlLibrary();
    CXmlErrorRoute route(name);
    if (const ImiXmlRefusal beyond = CheckLimits(bytes); beyond != ImiXmlRefusal::None) {
        LogXml(true, name, 0,
               beyond == ImiXmlRefusal::TooManyAttributes ? "refused: an element has too many attributes"
                                                          : "refused: the document has too many elements");
        if (refusal)
            *refusal = beyond;
        return IMI_E_XML_PARSE;
    }
    if (bytes.empty()) {
        LogXml(true, name, 0, "the document is empty");
        return IMI_E_XML_PARSE;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        LogXml(true, name, 0, "the document is too large");
        return IMI_E_XML_PARSE;
    }

    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (!ctxt) {
        LogXml(true, name, 0, "out of memory");
        return E_OUTOFMEMORY;
    }
    ParseState state;
    state.name = name;
    ctxt->_private = &state;
    // Our own handler set (the context owns a private copy): errors go to the
    // log through this context, entity declarations stop the parse.
    ctxt->sax->serror = &OnParseError;
    ctxt->sax->entityDecl = &OnEntityDecl;
    ctxt->sax->unparsedEntityDecl = &OnUnparsedEntityDecl;
    // Never XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);

    xmlParseDocument(ctxt);
    CImiXmlDoc parsed(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);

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

HRESULT ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes)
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

HRESULT ImiXmlReadFile(const std::string& path, CImiXmlDoc& doc, std::size_t maxBytes, ImiXmlRefusal* refusal)
{
    doc.Reset();
    if (refusal)
        *refusal = ImiXmlRefusal::None;
    std::string bytes;
    const HRESULT hr = ReadWholeFile(path, maxBytes, bytes);
    if (hr == IMI_E_XML_PARSE && refusal)
        *refusal = ImiXmlRefusal::TooLarge;
    if (Failed(hr))
        return hr;
    return ParseMemory(bytes, doc, path, refusal);
}

HRESULT ImiXmlReadMemory(std::string_view bytes, CImiXmlDoc& doc, std::string_view name,
                         ImiXmlRefusal* refusal)
{
    return ParseMemory(bytes, doc, name, refusal);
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

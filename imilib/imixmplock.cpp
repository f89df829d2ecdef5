// Exiv2 0.27 reads and writes XMP through the XMP toolkit, whose namespace
// tables are shared by every thread and changed by the packets it parses:
// each namespace declaration sets the prefix the toolkit gives that namespace
// from then on (a packet declaring xmlns:xap= for the namespace the toolkit
// calls xmp: renames it), and Exiv2's encode registers Exiv2's namespaces
// again. A decode running while another packet renames a namespace loses its
// properties ("Schema namespace URI and prefix mismatch"), and Exiv2 adds a
// namespace it does not know to its own table while other decodes read it.
//
// The library's calls to its exported decode and encode reach these
// definitions first, which lock and call Exiv2's own. A packet whose
// declarations all give the tables what they already hold, and whose
// namespaces Exiv2 already knows, changes nothing shared and is decoded beside
// others; any other packet, and every encode, runs alone. What the tables
// hold is learnt from the packets decoded alone, and forgotten whenever it
// cannot be known (a packet that failed half way, an encode).
#include <dlfcn.h>
#include <pthread.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <expat.h>

#include <exiv2/properties.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include "imilib/imiinit.h"

namespace {

using DecodeFunction = int (*)(Exiv2::XmpData&, const std::string&);
using EncodeFunction = int (*)(std::string&, const Exiv2::XmpData&, std::uint16_t, std::uint32_t);

DecodeFunction Exiv2Decode()
{
    static const auto decode = reinterpret_cast<DecodeFunction>(
        ::dlsym(RTLD_NEXT, "_ZN5Exiv29XmpParser6decodeERNS_7XmpDataERKNSt7__cxx1112basic_stringIcSt11char_"
                           "traitsIcESaIcEEE"));
    return decode;
}

EncodeFunction Exiv2Encode()
{
    static const auto encode = reinterpret_cast<EncodeFunction>(
        ::dlsym(RTLD_NEXT, "_ZN5Exiv29XmpParser6encodeERNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"
                           "RKNS_7XmpDataEtj"));
    return encode;
}

// A reader-writer lock that lets a waiting writer in before new readers: the
// parse threads decode one packet after the other, and a write on the
// user-interface thread must not wait for a gap between them.
class CToolkitLock {
public:
    CToolkitLock()
    {
        pthread_rwlockattr_t attr;
        ::pthread_rwlockattr_init(&attr);
        ::pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        ::pthread_rwlock_init(&m_lock, &attr);
        ::pthread_rwlockattr_destroy(&attr);
    }
    CToolkitLock(const CToolkitLock&) = delete;
    CToolkitLock& operator=(const CToolkitLock&) = delete;

    void LockShared() { ::pthread_rwlock_rdlock(&m_lock); }
    void Lock() { ::pthread_rwlock_wrlock(&m_lock); }
    void Unlock() { ::pthread_rwlock_unlock(&m_lock); }

private:
    pthread_rwlock_t m_lock;
};

CToolkitLock g_lock;
// The calling thread holds g_lock (a decode inside an encode calls Exiv2's own at once).
thread_local bool t_holding = false;

class CHold {
public:
    explicit CHold(bool alone)
    {
        alone ? g_lock.Lock() : g_lock.LockShared();
        t_holding = true;
    }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;
    ~CHold()
    {
        t_holding = false;
        g_lock.Unlock();
    }
};

struct Declaration {
    std::string prefix;
    std::string uri;
};

// The toolkit's namespace tables as far as they are known: a prefix for each
// namespace and a namespace for each prefix. Changed only by a thread that
// holds g_lock alone, read by any that holds it.
std::unordered_map<std::string, std::string> g_prefixOf;
std::unordered_map<std::string, std::string> g_namespaceOf;

struct DeclarationReader {
    XML_Parser parser = nullptr;
    std::vector<Declaration>* declarations = nullptr;
};

// What the toolkit does with a declaration: the default namespace gets the
// prefix "_dflt_", one misspelt Dublin Core namespace is corrected, and an
// empty namespace is not registered.
void AddDeclaration(std::vector<Declaration>& declarations, std::string prefix, std::string uri)
{
    if (uri.empty())
        return;
    if (uri == "http://purl.org/dc/1.1/")
        uri = "http://purl.org/dc/elements/1.1/";
    declarations.push_back({std::move(prefix), std::move(uri)});
}

void OnNamespaceDeclaration(void* data, const XML_Char* prefix, const XML_Char* uri)
{
    AddDeclaration(*static_cast<DeclarationReader*>(data)->declarations, prefix ? prefix : "_dflt_",
                   uri ? uri : "");
}

void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    // Exiv2 refuses the packet before the toolkit sees it.
    ::XML_StopParser(static_cast<DeclarationReader*>(data)->parser, XML_FALSE);
}

// The packet as Exiv2 hands it to the toolkit, without trailing zero bytes;
// empty when a zero byte is left inside (UTF-16, say: bytes the toolkit may
// read otherwise than as they stand).
std::string_view PacketText(std::string_view packet)
{
    while (!packet.empty() && packet.back() == '\0')
        packet.remove_suffix(1);
    if (packet.size() > static_cast<std::size_t>(INT32_MAX) ||
        std::memchr(packet.data(), '\0', packet.size()))
        return {};
    return packet;
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_' || c == '-' || c == '.';
}

// Every namespace declaration of the packet, found by its text and not by
// parsing it: at least the declarations the toolkit meets, perhaps more
// (the same words in a comment or a value). False when a value is not
// plainly the namespace the toolkit would get (a reference, a line break).
// Much quicker than ReadDeclarations; good for asking whether the packet
// changes nothing, never for learning what the tables hold.
bool FindDeclarations(std::string_view packet, std::vector<Declaration>& declarations)
{
    packet = PacketText(packet);
    if (packet.empty())
        return false;
    constexpr std::string_view kXmlns = "xmlns";
    for (std::size_t at = packet.find(kXmlns); at != std::string_view::npos; at = packet.find(kXmlns, at)) {
        std::size_t i = at + kXmlns.size();
        at = i;
        std::string prefix = "_dflt_";
        if (i < packet.size() && packet[i] == ':') {
            const std::size_t start = ++i;
            while (i < packet.size() && IsNameByte(packet[i]))
                ++i;
            prefix.assign(packet.substr(start, i - start));
        } else if (i < packet.size() && IsNameByte(packet[i])) {
            continue; // another name that begins so
        }
        while (i < packet.size() && IsXmlSpace(packet[i]))
            ++i;
        if (i >= packet.size() || packet[i] != '=')
            continue; // not an attribute
        ++i;
        while (i < packet.size() && IsXmlSpace(packet[i]))
            ++i;
        if (i >= packet.size() || (packet[i] != '"' && packet[i] != '\''))
            continue;
        const char quote = packet[i++];
        const std::size_t end = packet.find(quote, i);
        if (end == std::string_view::npos)
            return false;
        const std::string_view value = packet.substr(i, end - i);
        if (prefix.empty() || value.find_first_of("&<\t\r\n") != std::string_view::npos)
            return false;
        AddDeclaration(declarations, std::move(prefix), std::string(value));
        at = end + 1;
    }
    return true;
}

// The namespace declarations the toolkit meets when it parses the packet, in
// their order (the toolkit parses with expat too). False when expat does not
// take the whole packet as it stands.
bool ReadDeclarations(std::string_view packet, std::vector<Declaration>& declarations)
{
    packet = PacketText(packet);
    if (packet.empty())
        return false;
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&::XML_ParserFree)> parser(
        ::XML_ParserCreateNS(nullptr, '@'), &::XML_ParserFree);
    if (!parser)
        return false;
    DeclarationReader reader{parser.get(), &declarations};
    ::XML_SetUserData(parser.get(), &reader);
    ::XML_SetStartNamespaceDeclHandler(parser.get(), OnNamespaceDeclaration);
    ::XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
    return ::XML_Parse(parser.get(), packet.data(), static_cast<int>(packet.size()), XML_TRUE) ==
           XML_STATUS_OK;
}

bool IsWrapperNamespace(const std::string& uri)
{
    // rdf: and x: frame the properties and never hold one.
    return uri == "http://www.w3.org/1999/02/22-rdf-syntax-ns#" || uri == "adobe:ns:meta/";
}

// The packet's declarations give the tables what they hold already, and Exiv2
// knows every namespace: decoding it changes nothing shared. Under g_lock.
bool ChangesNothing(const std::vector<Declaration>& declarations)
{
    for (const Declaration& d : declarations) {
        const auto prefix = g_prefixOf.find(d.uri);
        const auto uri = g_namespaceOf.find(d.prefix);
        if (prefix == g_prefixOf.end() || prefix->second != d.prefix || uri == g_namespaceOf.end() ||
            uri->second != d.uri)
            return false;
        if (!IsWrapperNamespace(d.uri) && Exiv2::XmpProperties::prefix(d.uri).empty())
            return false;
    }
    return true;
}

// After a packet decoded alone: the tables hold its declarations when the
// toolkit parsed it all; otherwise they hold what nobody can say.
void Learn(bool parsedAll, const std::vector<Declaration>& declarations)
{
    if (!parsedAll) {
        g_prefixOf.clear();
        g_namespaceOf.clear();
        return;
    }
    for (const Declaration& d : declarations) {
        g_prefixOf[d.uri] = d.prefix;
        g_namespaceOf[d.prefix] = d.uri;
    }
}

} // namespace

bool IMILib::ImiIsXmpToolkitGuarded()
{
    return Exiv2Decode() != nullptr && Exiv2Encode() != nullptr;
}

namespace Exiv2 {

int XmpParser::decode(XmpData& xmpData, const std::string& xmpPacket)
{
    const DecodeFunction decode = Exiv2Decode();
    // Without Exiv2's own (a build with it linked in statically) nothing can
    // be decoded: the packet is treated as one that failed.
    if (!decode) {
        xmpData.clear();
        return 3;
    }
    // An empty packet never reaches the toolkit.
    if (t_holding || xmpPacket.empty())
        return decode(xmpData, xmpPacket);

    std::vector<Declaration> declarations;
    if (FindDeclarations(xmpPacket, declarations)) {
        const CHold shared(false);
        if (ChangesNothing(declarations))
            return decode(xmpData, xmpPacket);
    }
    declarations.clear();
    const bool read = ReadDeclarations(xmpPacket, declarations);
    const CHold alone(true);
    const bool changesNothing = read && ChangesNothing(declarations);
    int result = 3;
    try {
        result = decode(xmpData, xmpPacket);
    } catch (...) {
        if (!changesNothing)
            Learn(false, declarations);
        throw;
    }
    if (!changesNothing)
        Learn(read && result == 0, declarations);
    return result;
}

int XmpParser::encode(std::string& xmpPacket, const XmpData& xmpData, uint16_t formatFlags, uint32_t padding)
{
    const EncodeFunction encode = Exiv2Encode();
    if (!encode)
        return 3;
    if (t_holding)
        return encode(xmpPacket, xmpData, formatFlags, padding);
    // Exiv2 registers its namespaces with the toolkit again first.
    const CHold alone(true);
    try {
        const int result = encode(xmpPacket, xmpData, formatFlags, padding);
        Learn(false, {});
        return result;
    } catch (...) {
        Learn(false, {});
        throw;
    }
}

} // namespace Exiv2

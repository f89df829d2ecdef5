// The one layer through which the program reads and writes its XML files.
//
// Reading: the file is read by us with a size cap, decoded to UTF-8 as libxml2
// would decode it, and parsed from memory with network access off; entities
// are never substituted, no external DTD is loaded, and a document whose DTD
// declares any entity is refused before a single reference is expanded.
// libxml2's messages go to one logging category ("orvella.xml"), never to
// stderr.
//
// Writing: every text and attribute value passes through ImiXmlCleanText, so
// the document only ever holds valid UTF-8 without the control characters XML
// forbids; the file is saved indented in UTF-8 through a temporary file in the
// target folder that replaces the target only when it is complete on disk.
#pragma once

#include <atomic>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "imilib/imitypes.h"

namespace IMILib {

// Larger files are refused without being parsed. Our own files are a few
// hundred kilobytes at most.
constexpr std::size_t IMI_XML_DEFAULT_MAX_BYTES = 8u * 1024u * 1024u;

// Owner of one libxml2 document.
class CImiXmlDoc {
public:
    CImiXmlDoc() = default;
    explicit CImiXmlDoc(xmlDocPtr doc) : m_doc(doc) {}
    ~CImiXmlDoc() { Reset(); }
    CImiXmlDoc(const CImiXmlDoc&) = delete;
    CImiXmlDoc& operator=(const CImiXmlDoc&) = delete;
    CImiXmlDoc(CImiXmlDoc&& other) noexcept : m_doc(other.Detach()) {}
    CImiXmlDoc& operator=(CImiXmlDoc&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }

    xmlDocPtr Get() const { return m_doc; }
    bool IsEmpty() const { return m_doc == nullptr; }
    // The root element; null for an empty document.
    xmlNodePtr GetRoot() const;
    void Reset(xmlDocPtr doc = nullptr);
    xmlDocPtr Detach()
    {
        xmlDocPtr d = m_doc;
        m_doc = nullptr;
        return d;
    }

private:
    xmlDocPtr m_doc = nullptr;
};

// ---- Reading ------------------------------------------------------------------

// libxml2 checks an element's attributes for duplicates in quadratic time,
// and every element costs memory: a document beyond these limits is refused
// in one pass over its characters (in whatever encoding it came), before it
// is parsed; the parse counts them again, with the attributes its DTD
// declares, and stops at a limit. Our own files stay far below them.
constexpr std::size_t IMI_XML_MAX_ATTRIBUTES = 256;
constexpr std::size_t IMI_XML_MAX_ELEMENTS = 500000;

// Why a document was refused.
enum class ImiXmlRefusal {
    None,
    TooLarge,          // more bytes than the cap
    TooManyAttributes, // an element beyond IMI_XML_MAX_ATTRIBUTES
    TooManyElements,   // beyond IMI_XML_MAX_ELEMENTS
    Malformed,         // not well-formed
    Entities,          // it declares entities, which are never read
};

// Reads and parses a file. S_OK with the document; on failure doc is empty and
// the result is the errno form (0x8007xxxx) when the file cannot be read, or
// IMI_E_XML_PARSE when it is larger than maxBytes, beyond the limits above,
// not well-formed (bytes its encoding does not have, an encoding libxml2
// does not know), or refused because its DTD declares entities (which of
// them in refusal, when given). stop, when given, is looked at while the file
// is read and parsed: once it is set the read ends with E_ABORT (refusal None).
HRESULT ImiXmlReadFile(const std::string& path, CImiXmlDoc& doc,
                       std::size_t maxBytes = IMI_XML_DEFAULT_MAX_BYTES, ImiXmlRefusal* refusal = nullptr,
                       const std::atomic<bool>* stop = nullptr);
// The same for bytes already in memory; name only labels the log messages.
HRESULT ImiXmlReadMemory(std::string_view bytes, CImiXmlDoc& doc, std::string_view name = {},
                         ImiXmlRefusal* refusal = nullptr, const std::atomic<bool>* stop = nullptr);

// True when node is an element with exactly this name (any element when name
// is null).
bool ImiXmlIsElement(const xmlNode* node, const char* name = nullptr);
// First child element of parent (with this name when name is not null).
xmlNodePtr ImiXmlFirstChildElement(const xmlNode* parent, const char* name = nullptr);
// Next sibling element of node (with this name when name is not null).
xmlNodePtr ImiXmlNextSiblingElement(const xmlNode* node, const char* name = nullptr);

// Range over the child elements of a node, for range-based for:
//   for (xmlNodePtr item : ImiXmlChildElements(root, "eflitem")) ...
class CImiXmlChildElements {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = xmlNodePtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const xmlNodePtr*;
        using reference = xmlNodePtr;

        iterator() = default;
        iterator(xmlNodePtr node, const char* name) : m_node(node), m_name(name) {}
        xmlNodePtr operator*() const { return m_node; }
        iterator& operator++()
        {
            m_node = ImiXmlNextSiblingElement(m_node, m_name);
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& o) const { return m_node == o.m_node; }

    private:
        xmlNodePtr m_node = nullptr;
        const char* m_name = nullptr;
    };

    CImiXmlChildElements(const xmlNode* parent, const char* name) : m_parent(parent), m_name(name) {}
    iterator begin() const { return iterator(ImiXmlFirstChildElement(m_parent, m_name), m_name); }
    iterator end() const { return iterator(); }

private:
    const xmlNode* m_parent;
    const char* m_name;
};

inline CImiXmlChildElements ImiXmlChildElements(const xmlNode* parent, const char* name = nullptr)
{
    return CImiXmlChildElements(parent, name);
}

// The element's name as text; empty for a null node.
std::string ImiXmlGetName(const xmlNode* node);
// Reads an attribute (without namespace). False, with value emptied, when the
// element has no such attribute.
bool ImiXmlGetAttribute(const xmlNode* element, const char* name, std::string& value);
// The element's text: its text and CDATA children in order, nothing from
// nested elements, comments or processing instructions.
std::string ImiXmlGetText(const xmlNode* element);

// The element with everything in it as XML text, to be written back later
// with ImiXmlAddElementFromText; empty when it cannot be serialised.
std::string ImiXmlElementToText(const xmlNode* element);

// ---- Writing ------------------------------------------------------------------

// Valid UTF-8 (bytes that are not are read as Windows-1252) in which the
// characters XML 1.0 cannot carry (controls other than tab, line feed and
// carriage return, U+FFFE, U+FFFF) are replaced by U+FFFD.
std::string ImiXmlCleanText(std::string_view text);

// A new XML 1.0 document with an element of this name as its root. S_OK, or
// E_OUTOFMEMORY with doc empty.
HRESULT ImiXmlNewDocument(CImiXmlDoc& doc, const char* rootName);
// Appends an empty child element; null when libxml2 cannot allocate it.
xmlNodePtr ImiXmlAddElement(xmlNodePtr parent, const char* name);
// Appends a child element holding text (cleaned; '&' and '<' are escaped on
// output, so any text comes back as it went in).
xmlNodePtr ImiXmlAddTextElement(xmlNodePtr parent, const char* name, std::string_view text);
// Appends a copy of an element given as XML text (ImiXmlElementToText);
// false, nothing appended, when the text is no well-formed element.
bool ImiXmlAddElementFromText(xmlNodePtr parent, std::string_view xml);
// Sets an attribute to a cleaned value; false when libxml2 cannot allocate it.
bool ImiXmlSetAttribute(xmlNodePtr element, const char* name, std::string_view value);

// Saves the document indented in UTF-8. The bytes go to a new file in the
// target's folder, which is flushed to disk, closed and renamed over the
// target; a symbolic link at the path is followed. S_OK, or the errno form of
// the failing step with the old file untouched and no temporary file left.
HRESULT ImiXmlSaveFile(const CImiXmlDoc& doc, const std::string& path);
// The bytes that ImiXmlSaveFile would write.
HRESULT ImiXmlSaveToString(const CImiXmlDoc& doc, std::string& bytes);
// Writes such bytes as ImiXmlSaveFile does; it touches no document, so any
// thread may call it.
HRESULT ImiXmlSaveBytes(const std::string& path, std::string_view bytes);

} // namespace IMILib

// The XML metadata exchange file of one image: the File, EXIF and IPTC
// sections, written and read through imixml.h.
#include <string>
#include <utility>
#include <vector>

#include "imilib/imiimage.h"
#include "imilib/imixml.h"

namespace IMILib {

namespace {

// Name of the root element of every document that NewExport makes.
const char* const kRoot = "ExifExport";

struct Section {
    const char* name;
    std::uint16_t family;
};

// The sections in document order, each written for one metadata family; MakeXmlExport always adds
// all three, and an image without metadata leaves them empty.
constexpr Section kSections[] = {
    {"FileInfo", IMI_FAMILY_FILE},
    {"ExifInfo", IMI_FAMILY_EXIF},
    {"IptcInfo", IMI_FAMILY_IPTC},
};

// A document with the root and its attributes; the sections are left to fill.
HRESULT NewExport(CImiXmlDoc& doc)
{
    HRESULT hr = ImiXmlNewDocument(doc, kRoot);
    if (Failed(hr))
        return hr;
    xmlNodePtr root = doc.GetRoot();
    // Every root attribute must be set; if any one fails, the call answers E_OUTOFMEMORY and doc
    // keeps the root with only the attributes set so far.
    if (!ImiXmlSetAttribute(root, "ver", "2.0") || !ImiXmlSetAttribute(root, "program", "Orvella") ||
        !ImiXmlSetAttribute(root, "ProgramVersion", "2.0") || !ImiXmlSetAttribute(root, "Firm", "Vantorne"))
        return E_OUTOFMEMORY;
    return S_OK;
}

} // namespace

// Builds a fresh document into doc: with ids, each section gets only those tags of its family;
// without ids, it gets all tags of its family.
HRESULT CImiImage::MakeXmlExport(CImiXmlDoc& doc, const std::vector<ImiTagId>* ids) const
{
    HRESULT hr = NewExport(doc);
    if (Failed(hr))
        return hr;
    for (const Section& section : kSections) {
        xmlNodePtr element = ImiXmlAddElement(doc.GetRoot(), section.name);
        if (!element)
            return E_OUTOFMEMORY;
        if (m_metadata && ids)
            m_metadata->WriteXmlTags(doc.Get(), element, *ids, section.family);
        else if (m_metadata)
            m_metadata->WriteXml(doc.Get(), element, section.family);
    }
    return S_OK;
}

HRESULT CImiImage::ExportXml(const std::string& path) const
{
    CImiXmlDoc doc;
    const HRESULT hr = MakeXmlExport(doc, nullptr);
    return Failed(hr) ? hr : ImiXmlSaveFile(doc, path);
}

HRESULT CImiImage::ExportXmlTemplate(const std::string& path, std::vector<ImiTagId> ids) const
{
    CImiXmlDoc doc;
    const HRESULT hr = MakeXmlExport(doc, &ids);
    return Failed(hr) ? hr : ImiXmlSaveFile(doc, path);
}

// bytes is cleared first, so after a failure it holds nothing from a previous call.
HRESULT CImiImage::ExportXmlBytes(std::string& bytes, const std::vector<ImiTagId>* ids) const
{
    bytes.clear();
    CImiXmlDoc doc;
    const HRESULT hr = MakeXmlExport(doc, ids);
    return Failed(hr) ? hr : ImiXmlSaveToString(doc, bytes);
}

HRESULT ImiReadXmlImport(const std::string& path, std::vector<ImiXmlProperty>& properties,
                         ImiXmlRefusal* refusal, const std::atomic<bool>* stop)
{
    // properties is cleared first, so a failed read leaves it empty; the size limit, refusal and
    // stop go on to ImiXmlReadFile.
    properties.clear();
    CImiXmlDoc doc;
    const HRESULT hr = ImiXmlReadFile(path, doc, IMI_XML_DEFAULT_MAX_BYTES, refusal, stop);
    if (Failed(hr))
        return hr;
    // The root's name and attributes are not examined; File values are never imported.
    for (xmlNodePtr element : ImiXmlChildElements(doc.GetRoot())) {
        const std::string name = ImiXmlGetName(element);
        // Only the EXIF and IPTC sections are read, in document order; any other child, FileInfo
        // among them, is passed over.
        if (name == "ExifInfo" || name == "IptcInfo")
            ImiExtractXmlProperties(element, properties);
    }
    return S_OK;
}

HRESULT CImiImage::ImportXml(const std::string& path)
{
    std::vector<ImiXmlProperty> properties;
    const HRESULT hr = ImiReadXmlImport(path, properties);
    if (Failed(hr))
        return hr;
    // If the file cannot be read, the image's metadata is left untouched.
    return ImportXml(properties);
}

HRESULT CImiImage::ImportXml(const std::vector<ImiXmlProperty>& properties)
{
    // An image without metadata gets a new, empty set to take the values.
    if (!m_metadata)
        m_metadata = CImiRef<CImiMetadata>(new CImiMetadata());
    int changed = 0;
    m_metadata->ReadXmlProperties(properties, &changed);
    // S_FALSE is a success code that reports that ReadXmlProperties changed nothing.
    return changed > 0 ? S_OK : S_FALSE;
}

} // namespace IMILib

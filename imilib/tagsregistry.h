// The application's tag registry: the registry engine filled with every
// built-in File, EXIF, IPTC and XMP tag, and the questions the program asks
// about a tag by its packed id. Ids the registry does not hold are answered
// from Exiv2's tag tables (EXIF, IPTC) or with fixed texts.
#pragma once

#include <string>

#include "imilib/imiimage.h"
#include "imilib/imiref.h"
#include "imilib/imitypes.h"
#include "imilib/imivar.h"
#include "imilib/tagsregistryserver.h"

namespace IMILib {

class CTagsRegistry : public CTagsRegistryServer {
public:
    // Builds the whole registry: File, Exif, Iptc and Xmp, in that order.
    CTagsRegistry();
    ~CTagsRegistry() override;

    // The registry constructed last and not yet destroyed, or null.
    static CTagsRegistry* GetInstance();

    // A tag-level id walks family, group and tag; a group-level id family and
    // group; a family-level id the family alone.
    CImiRef<CTagsRegNode> FindNodeById(ImiTagId id) const;
    // A node, or a name Exiv2 gives the EXIF tag or IPTC dataset; every XMP id.
    bool IsKnownTag(ImiTagId id) const;
    // Node name, else Exiv2's label, else "Unknown tag [xxxxxxxx]".
    std::string GetTagName(ImiTagId id) const;
    // Node title (its name while it has none), else Exiv2's title, else the fixed texts.
    std::string GetTagTitle(ImiTagId id) const;
    std::string GetTagDescription(ImiTagId id) const;
    // Type code and flags of a tag-level id's tag node; 0 otherwise.
    ImiTypeCode GetTagType(ImiTagId id) const;
    std::uint16_t GetTagFlags(ImiTagId id) const;
    // Display text of a value: the node's, or Exiv2's printed form for an EXIF
    // tag without a node, or the value's own text; "<undefined>" when there is none.
    std::string GetValueText(ImiTagId id, const CImiRef<CImiVar>& value) const;

    // Opens an image file (parsed by Exiv2, metadata not read yet).
    // Empty when the path names nothing or the file does not open: the cause
    // is not passed on.
    CImiRef<CImiImage> OpenImage(const std::string& path) const;
    // The same for a file opened and parsed elsewhere (CImiParsedFile):
    // empty when that open failed.
    CImiRef<CImiImage> OpenImage(std::unique_ptr<CImiParsedFile> parsed) const;
};

} // namespace IMILib

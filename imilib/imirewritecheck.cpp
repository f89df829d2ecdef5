#include "imilib/imirewritecheck.h"

#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <exiv2/exiv2.hpp>

namespace IMILib {

namespace {

using TagKey = std::pair<std::string, std::uint16_t>; // Exiv2 group name, tag

// Datums whose values a rewrite recomputes: directory pointers, offsets of
// data that moves, Exiv2's own maker-note bookkeeping, and blocks rebuilt
// from the IPTC and XMP data (compared as such).
const char* const kRebuiltKeys[] = {
    "Exif.Image.ExifTag",           "Exif.Image.GPSTag",         "Exif.Photo.InteroperabilityTag",
    "Exif.Image.SubIFDs",           "Exif.Image.XMLPacket",      "Exif.Image.IPTCNAA",
    "Exif.Image.ImageResources",    "Exif.MakerNote.Offset",     "Exif.MakerNote.ByteOrder",
    "Exif.Nikon3.Preview",          "Exif.Pentax.PreviewOffset", "Exif.PentaxDng.PreviewOffset",
    "Exif.Olympus.ThumbnailOffset",
};

// Tags that hold offsets in whichever directory they stand.
bool IsOffsetTag(std::uint16_t tag)
{
    switch (tag) {
    case 0x0111: // StripOffsets
    case 0x0144: // TileOffsets
    case 0x0201: // JPEGInterchangeFormat
        return true;
    default:
        return false;
    }
}

// What Exiv2 leaves out of the EXIF block of a compressed image (JPEG, PNG,
// PSD, JPEG 2000) by design: image-structure tags and the directories of
// other images, which the EXIF standard does not record there.
const char* const kNotRecordedInCompressedKeys[] = {
    "Exif.Image.PhotometricInterpretation",
    "Exif.Image.StripOffsets",
    "Exif.Image.RowsPerStrip",
    "Exif.Image.StripByteCounts",
    "Exif.Image.JPEGInterchangeFormat",
    "Exif.Image.JPEGInterchangeFormatLength",
    "Exif.Image.SubIFDs",
};
const char* const kNotRecordedInCompressedGroups[] = {
    "SubImage1", "SubImage2", "SubImage3", "SubImage4",    "SubImage5", "SubImage6", "SubImage7",
    "SubImage8", "SubImage9", "SubThumb1", "PanasonicRaw", "Image2",    "Image3",
};

// Maker-note tags that point at data Exiv2 does not follow: when Exiv2
// rebuilds such a maker note, the data is left behind.
const char* const kUnfollowedPointerKeys[] = {
    "Exif.Nikon3.ScanIFD",
};

TagKey KeyOf(const char* key)
{
    const Exiv2::ExifKey k(key);
    return {k.groupName(), k.tag()};
}

// Keys the installed Exiv2 does not know are left out.
std::set<TagKey> KeySet(const char* const* keys, std::size_t n)
{
    std::set<TagKey> set;
    for (std::size_t i = 0; i < n; ++i) {
        try {
            set.insert(KeyOf(keys[i]));
        } catch (const std::exception&) {
        }
    }
    return set;
}

// The datum's bytes in the given order. Both sides of an EXIF comparison use
// the rebuilt file's order: undefined bytes (a Unicode comment written as the
// file holds it) are never turned around, whatever their value type.
std::string BytesOf(const Exiv2::Metadatum& datum, Exiv2::ByteOrder order = Exiv2::littleEndian)
{
    const long size = datum.size();
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
        datum.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), order);
    return bytes;
}

bool IsCompressedContainer(const std::string& mimeType)
{
    return mimeType != "image/tiff" && mimeType != "image/x-canon-cr2" && mimeType != "image/x-olympus-orf";
}

class CChecker {
public:
    CChecker(const Exiv2::Image& expected, const Exiv2::Image& back) : m_expected(expected), m_back(back) {}

    bool Run(bool xmpFromPacket, std::string& problem)
    {
        return CheckExif(problem) && CheckIptc(problem) && CheckXmp(xmpFromPacket, problem);
    }

private:
    bool CheckExif(std::string& problem)
    {
        static const std::set<TagKey> rebuilt = KeySet(kRebuiltKeys, std::size(kRebuiltKeys));
        static const std::set<TagKey> notRecorded =
            KeySet(kNotRecordedInCompressedKeys, std::size(kNotRecordedInCompressedKeys));
        static const std::set<std::string> notRecordedGroups(std::begin(kNotRecordedInCompressedGroups),
                                                             std::end(kNotRecordedInCompressedGroups));
        static const std::set<TagKey> unfollowed =
            KeySet(kUnfollowedPointerKeys, std::size(kUnfollowedPointerKeys));
        const bool compressed = IsCompressedContainer(m_back.mimeType());
        const Exiv2::ByteOrder order =
            m_back.byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian : m_back.byteOrder();

        std::map<TagKey, std::vector<const Exiv2::Exifdatum*>> back;
        for (const Exiv2::Exifdatum& d : m_back.exifData())
            back[{d.groupName(), d.tag()}].push_back(&d);

        // A maker note that Exiv2 decoded is rebuilt from its tags, which are
        // compared one by one; one it could not decode must come back whole.
        const TagKey makerNote = KeyOf("Exif.Photo.MakerNote");
        const bool decodedMakerNote =
            m_expected.exifData().findKey(Exiv2::ExifKey("Exif.MakerNote.Offset")) !=
            m_expected.exifData().end();
        bool makerNoteRebuilt = false;
        bool unfollowedPointer = false;

        std::map<TagKey, std::size_t> seen;
        for (const Exiv2::Exifdatum& d : m_expected.exifData()) {
            TagKey key{d.groupName(), d.tag()};
            const std::size_t k = seen[key]++;
            if (unfollowed.count(key))
                unfollowedPointer = true;
            if (rebuilt.count(key) || IsOffsetTag(key.second))
                continue;
            if (compressed && (notRecorded.count(key) || notRecordedGroups.count(key.first)))
                continue;
            const auto it = back.find(key);
            const Exiv2::Exifdatum* other =
                it != back.end() && k < it->second.size() ? it->second[k] : nullptr;
            if (key == makerNote && decodedMakerNote) {
                makerNoteRebuilt = !other || BytesOf(d, order) != BytesOf(*other, order);
                continue;
            }
            if (!other) {
                problem = "lost " + d.key();
                return false;
            }
            if (other->typeId() != d.typeId() || other->count() != d.count() ||
                BytesOf(*other, order) != BytesOf(d, order)) {
                problem = "changed " + d.key();
                return false;
            }
        }
        if (makerNoteRebuilt && unfollowedPointer) {
            problem = "maker note rebuilt with data Exiv2 does not follow";
            return false;
        }
        return true;
    }

    bool CheckIptc(std::string& problem)
    {
        std::map<TagKey, std::vector<std::string>> back;
        for (const Exiv2::Iptcdatum& d : m_back.iptcData())
            back[{std::to_string(d.record()), d.tag()}].push_back(BytesOf(d));
        std::map<TagKey, std::size_t> seen;
        for (const Exiv2::Iptcdatum& d : m_expected.iptcData()) {
            TagKey key{std::to_string(d.record()), d.tag()};
            const std::size_t k = seen[key]++;
            const auto it = back.find(key);
            if (it == back.end() || k >= it->second.size()) {
                problem = "lost " + d.key();
                return false;
            }
            if (it->second[k] != BytesOf(d)) {
                problem = "changed " + d.key();
                return false;
            }
        }
        return true;
    }

    bool CheckXmp(bool xmpFromPacket, std::string& problem)
    {
        if (xmpFromPacket) {
            if (m_back.xmpPacket() != m_expected.xmpPacket()) {
                problem = "XMP packet changed (" + std::to_string(m_expected.xmpPacket().size()) +
                          " bytes, " + std::to_string(m_back.xmpPacket().size()) + " read back)";
                return false;
            }
            return true;
        }
        std::multiset<std::pair<std::string, std::string>> back;
        for (const Exiv2::Xmpdatum& d : m_back.xmpData())
            back.insert({d.key(), d.toString()});
        for (const Exiv2::Xmpdatum& d : m_expected.xmpData()) {
            const auto it = back.find({d.key(), d.toString()});
            if (it == back.end()) {
                problem = "lost or changed " + d.key();
                return false;
            }
            back.erase(it);
        }
        return true;
    }

    const Exiv2::Image& m_expected;
    const Exiv2::Image& m_back;
};

} // namespace

bool ImiCheckRewrite(const Exiv2::Image& expected, const unsigned char* data, long size, bool xmpFromPacket,
                     std::string& problem)
{
    try {
        Exiv2::Image::AutoPtr back = Exiv2::ImageFactory::open(data, size);
        if (!back.get()) {
            problem = "the rewritten file does not open";
            return false;
        }
        back->readMetadata();
        return CChecker(expected, *back).Run(xmpFromPacket, problem);
    } catch (const std::exception& e) {
        problem = std::string("the rewritten file does not read: ") + e.what();
        return false;
    } catch (...) {
        problem = "the rewritten file does not read";
        return false;
    }
}

} // namespace IMILib

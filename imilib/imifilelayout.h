// An image file's parts as its container lays them out, walked without
// Exiv2: JPEG segments, PNG chunks, JPEG 2000 boxes, the sections and image
// resources of a Photoshop file, the chunks of a WebP file. The rewrite check
// (imirewritecheck.h) wants every part that is not metadata back byte for
// byte and every IPTC block kept in step, Exiv2 reading and writing only one
// of them; the write helper mends with it what Exiv2 0.27 does to some
// containers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace IMILib {

enum class ImiContainer : std::uint8_t { Other, Jpeg, Png, Jp2, Psd, WebP };

// A part of the file, or of a metadata block, by its bytes (which point into
// the walked file or into the layout's own storage).
struct ImiFilePart {
    // "segment FFDB", "chunk pHYs", "box jp2h/colr"...; of a resource, where
    // it lies (Name adds its id: a file may hold a great many of them)
    std::string label;
    std::string_view bytes;
    // Photoshop image resources keep their order among themselves, whichever
    // segment of the file holds them.
    bool resource = false;
    std::uint16_t id = 0; // of a resource

    // What it is, for a reason text ("APP13 segment 1 8BIM 0x0425").
    std::string Name() const;
};

// One IPTC dataset as the file stores it.
struct ImiIptcDataset {
    std::uint16_t record = 0;
    std::uint16_t tag = 0;
    std::string bytes;

    bool operator==(const ImiIptcDataset&) const = default;
};

struct ImiIptcBlock {
    std::string label; // where it lies ("APP13 segment 2", "Exif.Image.IPTCNAA"...)
    std::vector<ImiIptcDataset> datasets;
    // The block as stored (a Photoshop resource's data without its padding):
    // what readers take the IPTC digest of. Points where the parts do.
    std::string_view bytes;
};

// Parts point into the walked file and into the layout's own storage: a
// layout may be moved, not copied.
struct ImiFileLayout {
    ImiFileLayout() = default;
    ImiFileLayout(const ImiFileLayout&) = delete;
    ImiFileLayout& operator=(const ImiFileLayout&) = delete;
    ImiFileLayout(ImiFileLayout&&) = default;
    ImiFileLayout& operator=(ImiFileLayout&&) = default;

    ImiContainer container = ImiContainer::Other;
    std::vector<ImiFilePart> parts; // what is not metadata, in file order
    std::vector<ImiFilePart> exif;  // EXIF blocks; Exiv2 reads the first
    std::vector<ImiFilePart> xmp;   // XMP packets and extensions; Exiv2 reads the first packet
    std::vector<ImiIptcBlock> iptc; // every IPTC block
    // JPEG: how far the multi-picture header (APP2 "MPF") lies from the end
    // of the file, -1 without one. Its offsets count from there to the
    // pictures appended after the main one.
    long long multiPictureToEnd = -1;
    // Bytes the layout holds for parts that are not one stretch of the file
    // (decoded text chunks); a deque keeps them in place as it grows.
    std::deque<std::string> storage;
};

// Walks a JPEG, PNG, JPEG 2000, Photoshop or WebP file; any other gives an
// empty layout of container Other. A part the walk cannot take apart is one
// part, so a damaged file still compares byte for byte. Compressed PNG text is
// inflated only for the metadata chunks and at most kImiInflateLimit bytes in
// all: a small file never makes the walk large.
constexpr std::size_t kImiInflateLimit = 64u << 20;
void ImiReadFileLayout(const std::uint8_t* data, std::size_t size, ImiFileLayout& layout);

// The datasets of raw IPTC bytes (a block may end in padding).
std::vector<ImiIptcDataset> ImiReadIptcDatasets(std::string_view bytes);

// Photoshop image resources ("8BIM" records): each IPTC resource as a block
// labelled with label, the others as parts. False when the bytes are not a
// whole sequence of resources (nothing is added then).
bool ImiReadImageResources(std::string_view bytes, const std::string& label, std::vector<ImiIptcBlock>& iptc,
                           std::vector<ImiFilePart>* parts);

// Exiv2 0.27 rewrites a JPEG 2000 header box from what it understands: every
// box after the colour box "colr" (the capture and display resolutions)
// is dropped and the colour space is replaced. Puts the original header box
// back into the rewritten file; false when either file has none.
bool ImiRestoreJp2Header(std::string_view original, std::vector<std::uint8_t>& rewritten);

// The IPTC digest Photoshop keeps in its resource 0x0425: the MD5 of an IPTC
// block's bytes (16 bytes).
std::string ImiIptcDigest(std::string_view block);

// The id and the data of one whole Photoshop resource; false when the bytes
// are not exactly one.
bool ImiReadImageResource(std::string_view bytes, std::uint16_t& id, std::string_view& data);

// What a rewritten file's Photoshop image resources take back from the
// original's (Exiv2 0.27 encodes the IPTC resource anew on every write,
// dropping a repeated dataset it does not take and padding of its own, and
// its Photoshop writer serialises the XMP packet anew).
struct ImiResourceMend {
    bool iptc = false; // every IPTC resource as the original stores it (none was edited)
    bool xmp = false;  // the XMP resource as the original stores it (Photoshop files)
    // Photoshop's IPTC digest (0x0425) beside the first IPTC resource: when it
    // was the digest of the original's block, it becomes that of the new one.
    bool digest = false;
    // An IPTC resource the rewrite adds where the original had none stays
    // (false where the file keeps its IPTC elsewhere: a TIFF's IPTC-NAA tag).
    bool iptcCopy = true;
};

// Mends the resources of a rewritten JPEG (its APP13 segments, split again
// where they change size) or Photoshop file (its image resource section).
// True with the mended file in mended; false when nothing needed mending or
// either file cannot be walked (mended is then left alone).
bool ImiMendImageResources(std::string_view original, std::string_view rewritten, const ImiResourceMend& mend,
                           std::vector<std::uint8_t>& mended);

// Exiv2 0.27 writes a JPEG's first comment segment (COM) anew, with a zero
// byte added, before the picture's frame header. Puts every comment segment
// of the original back, byte for byte, before the segment that followed it
// there. True with the mended file in mended; false when the original has no
// comment or either file cannot be walked.
bool ImiRestoreJpegComments(std::string_view original, std::string_view rewritten,
                            std::vector<std::uint8_t>& mended);

// Exiv2 0.27 moves a PNG's EXIF from its eXIf chunk into a "Raw profile type
// exif" text chunk; 0.28 writes an eXIf chunk in its own byte order. Stores
// exif (TIFF bytes, as the eXIf chunk holds them) in an eXIf chunk in place of
// the chunk Exiv2 wrote: where the original's eXIf chunk lay when that was
// before the image data, else where Exiv2 put its chunk. False when the
// rewritten file has no EXIF chunk of Exiv2's or either file cannot be walked.
bool ImiStorePngExifChunk(std::string_view original, std::string_view rewritten, std::string_view exif,
                          std::vector<std::uint8_t>& mended);

// Exiv2 0.27 rewrites a TIFF file's IPTC-NAA tag (0x83BB) as unsigned longs
// padded to four bytes, and, when the file has Photoshop's resources
// (0x8649), adds a copy of the IPTC block to them and gives that tag another
// type. Puts back both tags' types, the IPTC block's own length (the block as
// the original stores it when iptcKept), and the resources the original
// held, Photoshop's IPTC digest following the block when it was current;
// and the DNG private data entry (0xC634) Exiv2 zeroes when it writes a DNG
// in place. A tag whose mended value does not fit where Exiv2 put its value
// stays as Exiv2 wrote it. True with the mended file in mended; false when
// nothing needed mending or either file is no TIFF.
bool ImiMendTiffBlocks(std::string_view original, std::string_view rewritten, bool iptcKept,
                       std::vector<std::uint8_t>& mended);

// Removes what Exiv2 leaves of the metadata when it rewrites a JPEG's blocks:
// after a clear, further EXIF and XMP segments, XMP extensions and the IPTC
// resources of every Photoshop segment; after a new IPTC block, the IPTC
// resources of every Photoshop segment but the first that holds one (the one
// Exiv2 wrote); in both cases the IPTC records of a FotoStation trailer after
// the picture. A segment left without resources goes. False when the file
// is not a JPEG whose segments can be walked.
enum class ImiJpegRemoval { AllMetadata, FurtherIptc };
bool ImiRemoveJpegMetadata(std::vector<std::uint8_t>& bytes,
                           ImiJpegRemoval removal = ImiJpegRemoval::AllMetadata);

} // namespace IMILib

// Why a write is refused or fails, in words for a photographer. Every reason
// a write gives is made here, in one form: a sentence that says what would
// happen to what ("the camera's preview image in the Nikon maker note would
// be lost"), the technical name after it in parentheses
// ("(Exif.Nikon3.Preview)"). No reason is the metadata library's own message,
// and none is empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace IMILib {

// What a rewrite would do to something nobody asked to change.
enum class ImiWriteHarm : std::uint8_t {
    Lost,       // ... would be lost
    Changed,    // ... would change
    Restated,   // ... would be stored in another form (same values, other bytes)
    Reordered,  // the order of ... would change
    NoRoom,     // ... would not fit in the JPEG's EXIF segment (Exiv2 drops it)
    LeftBehind, // ... would be left behind when the maker note moves
    Stale,      // ... (a copy of what was edited) would keep the old values
    Kept,       // ... would stay in a file whose metadata was cleared
};

// How the technical name of a finding reads.
enum class ImiWriteSubject : std::uint8_t {
    Datum,     // an Exiv2 key: "Exif.Nikon3.Preview", "Iptc.Application2.Keywords", "Xmp.exif.UserComment"
    Part,      // a part of the file as the layout names it: "segment FFFE", "chunk pHYs", "after the chunks"
    IptcBlock, // the place of an IPTC block: "APP13 segment 2", "Exif.Image.IPTCNAA"
    Preview,   // a preview by its size: "640x480"
};

std::string ImiWriteFinding(ImiWriteHarm harm, ImiWriteSubject subject, std::string_view technical);

// Bytes of a maker note that no tag the metadata library knows describes.
std::string ImiMakerNoteBytesLost(std::string_view makerNoteGroup, std::size_t bytes);

// Why a write cannot be done at all, or failed on its way.
enum class ImiWriteFailure : std::uint8_t {
    MetadataNotRead,     // the read was not whole
    EncryptedDirectory,  // technical: the file's extension
    FormatNotWritable,   // technical: the MIME type
    CrwRebuilt,          // Canon CRW
    PictureNotCheckable, // technical: the MIME type
    ConversionRefused,   // a block copy the format does not take; technical: the MIME type
    ValueRefused,        // technical: the Exiv2 key
    NotRepeatable,       // technical: the Exiv2 key
    CharsetMixed,        // a new text the IPTC block's declared set cannot hold
    FileGone,
    FileChanged,
    FileUnreadable,
    FileDamaged,        // an Exiv2 error while rebuilding; technical: "Exiv2 error N"
    SegmentTooLarge,    // a block too large for its JPEG segment; technical: "Exiv2 error N"
    NoNewFile,          // Exiv2 gave no file
    NewFileUnreadable,  // the rebuilt file does not read back
    PreviewsUnreadable, // its previews do not read back
    NewFileNotWritten,
    OutOfMemory,
    HelperBusy,
    HelperNotStarted,
    ChangesTooLarge,
    Stopped,
    TimedOut,
    Crashed,      // technical: the signal, when one ended it
    HelperKilled, // ended by a signal from outside; technical: the signal
    RequestDamaged,
    NoTarget,
};

std::string ImiWriteFailureText(ImiWriteFailure failure, std::string_view technical = {});

// An Exiv2 error raised while a file was rebuilt, as a reason.
std::string ImiExiv2ErrorText(int code);

// The first of several changes that cannot be stored, and how many there were.
std::string ImiMoreRefused(const std::string& first, std::size_t count);

} // namespace IMILib

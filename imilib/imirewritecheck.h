// The check that a file Exiv2 rebuilt holds everything it was meant to hold.
// Exiv2 0.27 loses data on some rewrites without telling: it rebuilds an
// Olympus maker note in another layout and drops its tags, misreads a Nikon
// shot-info block it wrote itself, drops maker-note previews and large tags
// when the EXIF block of a JPEG outgrows its segment, leaves the data behind
// maker-note pointers it does not follow, rewrites one IPTC block of several.
// The check compares what it can see: every EXIF, IPTC and XMP datum, the
// data behind offsets (thumbnail, strips and tiles, maker-note previews),
// every preview Exiv2's preview manager lists, every IPTC block by the raw
// bytes of its datasets (by its own bytes when nothing of IPTC was edited),
// and every part of the file that is not metadata. A file whose container it
// cannot take apart into parts is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Exiv2 {
class Image;
class IptcData;
} // namespace Exiv2

namespace IMILib {

struct ImiImageEdits;

class CImiRewriteCheck {
public:
    CImiRewriteCheck();
    ~CImiRewriteCheck();
    CImiRewriteCheck(const CImiRewriteCheck&) = delete;
    CImiRewriteCheck& operator=(const CImiRewriteCheck&) = delete;

    // Before anything changes: the file's bytes (which must stay alive and
    // unchanged until Check) and Exiv2's image read from them.
    void Begin(const Exiv2::Image& image, std::string_view file);
    // Gives every dataset Exiv2 read from the file's IPTC block the bytes the
    // file stores, so that Exiv2 writes it back as it was (it would write a
    // time without zone with "+00:00", say). Only for the block Begin saw.
    void KeepIptcBytes(Exiv2::IptcData& iptc) const;
    // After the edits: puts back the repeated datasets Exiv2 left out of the
    // IPTC block it read (it takes one datum of a dataset that does not
    // repeat, such as the character set 1:90), after the last datum of their
    // dataset, so that the block keeps them. Not when the edits change that
    // dataset or the block's character set, nor when a block operation
    // replaced the block; a second 1:90 goes with a new character set.
    void KeepRepeatedIptc(Exiv2::IptcData& iptc, const ImiImageEdits& edits);
    // After the changes, before Exiv2 writes: what the rebuilt file must hold.
    // False, with the reason (worded by imiwritereason.h), when the write
    // would lose data whatever Exiv2 does, or when the file is of a container
    // whose parts the check cannot take apart (it could not see the picture).
    bool Expect(const Exiv2::Image& image, const ImiImageEdits& edits, std::string& problem);
    // The rebuilt file. False, with the reason, when it lacks something or
    // changed what was not edited. The check compares what the metadata says:
    // a pointer to an empty directory, or a property without text, is
    // nothing to lose; a decoded maker note that lost bytes no tag describes
    // has lost data. Exiv2's errors are caught (a file that does not read
    // back fails).
    bool Check(const std::uint8_t* data, std::size_t size, std::string& problem) const;

    struct Data; // what Begin and Expect saw (imirewritecheck.cpp)

private:
    std::unique_ptr<Data> m;
};

} // namespace IMILib

// The write helper: a process of our own in which Exiv2 rebuilds image files,
// so that an Exiv2 crash or hang costs one write, never the program.
//
// A write is described as plain data (ImiImageEdits): the block operations
// done since the read, the datum changes the container asks for, the
// thumbnail, how XMP goes out. The caller hands the helper the descriptor of
// its new, empty file with the request; the helper reads the image file anew,
// applies the edits, lets Exiv2 rebuild the file, reads the result back to
// make sure nothing was lost (imirewritecheck.h), writes it into that file and
// answers; the caller flushes and closes the file, or removes it. On the way it
// mends what Exiv2 0.27 would change that nobody asked to change: an IPTC
// dataset it would store otherwise (a time without zone), a repeated dataset
// it drops, an IPTC block nobody edited (it goes back byte for byte),
// Photoshop's digest of an edited IPTC block, a Photoshop file's XMP packet
// nobody changed, an image-structure tag of a JPEG's EXIF block, a JPEG's
// comment segments, a PNG's eXIf chunk, a TIFF's IPTC-NAA tag and Photoshop
// resources, the header box of a JPEG 2000 file, the metadata it leaves in a
// cleared JPEG.
//
// The helper is forked once, at start-up (ImiLibInitialize), while the
// program is still small: on this kind of system every page a process writes
// after a fork costs a copy-on-write fault, so a fork per write would make the
// whole program slower after each one. It serves one write at a time, for the
// process that started it; when it crashes, hangs (it is killed after the
// time limit) or the process is a fork of that one, a new helper is started.
// The thread that owns the library's objects uses it, or a thread it hands a
// write to and waits for meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imilib/imiblockop.h"
#include "imilib/imitypes.h"

namespace Exiv2 {
class Image;
}

namespace IMILib {

// One datum change: the occurrence-th datum (from 0) with the key gets the
// value, or is removed; a missing one is added (never for a removal).
struct ImiDatumEdit {
    std::string group;            // EXIF: Exiv2's group name ("Image", "Sony2"...)
    std::uint16_t record = 0;     // IPTC: the record
    std::uint16_t tag = 0;        // the tag, or the IPTC dataset
    std::uint32_t occurrence = 0; // k
    bool remove = false;
    std::int32_t typeId = 0;         // Exiv2's value type
    std::vector<std::uint8_t> bytes; // the value read by Exiv2 in little-endian order

    bool operator==(const ImiDatumEdit&) const = default;
};

enum class ImiThumbnailEdit : std::uint8_t { Keep = 0, Remove = 1, Set = 2 };

struct ImiImageEdits {
    std::vector<ImiBlockOp> blockOps;
    std::vector<ImiDatumEdit> exif;
    std::vector<ImiDatumEdit> iptc;
    ImiThumbnailEdit thumbnail = ImiThumbnailEdit::Keep;
    std::vector<std::uint8_t> thumbnailBytes; // JPEG, for Set
    bool xmpFromPacket = true;                // the XMP packet goes out as it was read

    bool operator==(const ImiImageEdits&) const = default;
};

// One rebuild: the file (which must still be the one of that device, inode
// and size) and what to do to it.
struct ImiRewriteRequest {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    ImiImageEdits edits;
};

// Applies the datum edits, the thumbnail and the XMP setting (not the block
// operations). False, with the reason, when Exiv2 refuses an edit (its value,
// or a second datum of a dataset that does not repeat and that no edit
// removes): the others are applied, that one is left out. Exiv2's errors pass.
bool ImiApplyEdits(Exiv2::Image& image, const ImiImageEdits& edits, std::string& problem);

// Receives the rebuilt file; answers S_OK or the failure of writing it.
using ImiRewriteSink = std::function<HRESULT(const std::uint8_t* data, std::size_t size)>;

// The whole rebuild, in this process: what the helper runs. The new file's
// bytes go to sink; S_OK, S_FALSE when they are the file's own byte for byte,
// IMI_E_WRITE_NOT_SUPPORTED when Exiv2 cannot write
// the format, refuses an edit or would lose data, IMI_E_WRITE_FAILED when the
// file changed or Exiv2 fails, or what sink answered. text says why, as
// imiwritereason.h words it ("the camera's preview image in the Pentax maker
// note would be lost (Exif.Pentax.PreviewOffset)"). Exiv2's errors are caught.
HRESULT ImiRewrite(const ImiRewriteRequest& request, const ImiRewriteSink& sink, std::string& text);

// The rebuild in the helper, which writes the new file through target (an
// open, empty file of this process), waiting at most timeoutMs while the wait
// hook runs (imichildtask.h). As ImiRewrite, and IMI_E_WRITE_FAILED when the
// helper crashed or did not answer in time, E_ABORT when the wait hook gave
// the wait up (the helper is killed in both cases; target may then hold part
// of a file), or the errno form when no helper could be started. A write
// asked for while another waits (from the wait hook) is refused. With a
// stopFd, the wait does not run the hook (the write runs on a thread the
// window's thread waits for, imifilework.h) and is given up once stopFd is
// readable.
HRESULT ImiRewriteInHelper(const ImiRewriteRequest& request, int target, int timeoutMs, std::string& text,
                           int stopFd = -1);

// Starts the helper now unless one serves this process (ImiLibInitialize).
void ImiStartWriteHelper();

// Requests and replies as bytes (exposed for the tests). Decoding answers
// false for anything malformed.
std::vector<std::uint8_t> ImiEncodeRewriteRequest(const ImiRewriteRequest& request);
bool ImiDecodeRewriteRequest(const std::vector<std::uint8_t>& bytes, ImiRewriteRequest& request);

// Tests only: makes the helper crash or hang on the following requests.
enum class ImiHelperFault : std::uint8_t { None = 0, Crash = 1, Hang = 2 };
void ImiSetWriteHelperFault(ImiHelperFault fault);
// Tests only: the helper's process id (0 when none runs).
int ImiWriteHelperPid();

} // namespace IMILib

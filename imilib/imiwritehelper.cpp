#include "imilib/imiwritehelper.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"
#include "imilib/imichildtask.h"
#include "imilib/imifilelayout.h"
#include "imilib/imifilereplace.h"
#include "imilib/imirewritecheck.h"
#include "imilib/imiwait.h"
#include "imilib/imiwritereason.h"

namespace IMILib {

namespace {

constexpr std::uint32_t kRequestMagic = 0x4F525651u; // "ORVQ"
constexpr std::uint32_t kReplyMagic = 0x4F525652u;   // "ORVR"
// Our requests are a few kilobytes; a thumbnail or a large value can add some megabytes.
constexpr std::uint32_t kMaxRequest = 256u << 20;
constexpr std::uint32_t kMaxText = 4096;

// ---- Bytes in and out ---------------------------------------------------------------------

class CWriter {
public:
    void U8(std::uint8_t v) { m_out.push_back(v); }
    void U16(std::uint16_t v) { Raw(&v, sizeof v); }
    void U32(std::uint32_t v) { Raw(&v, sizeof v); }
    void U64(std::uint64_t v) { Raw(&v, sizeof v); }
    void I32(std::int32_t v) { Raw(&v, sizeof v); }
    void Bytes(const void* data, std::size_t n)
    {
        U32(static_cast<std::uint32_t>(n));
        Raw(data, n);
    }
    void Text(const std::string& s) { Bytes(s.data(), s.size()); }
    std::vector<std::uint8_t>& Out() { return m_out; }

private:
    void Raw(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow" // GCC 12 warns falsely inside std::vector here
        m_out.insert(m_out.end(), p, p + n);
#pragma GCC diagnostic pop
    }
    std::vector<std::uint8_t> m_out;
};

// Every read is checked against the end; a failed one leaves the reader failed.
class CReader {
public:
    CReader(const std::uint8_t* data, std::size_t size) : m_p(data), m_left(size) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_ok && m_left == 0; }
    std::uint8_t U8() { return Get<std::uint8_t>(); }
    std::uint16_t U16() { return Get<std::uint16_t>(); }
    std::uint32_t U32() { return Get<std::uint32_t>(); }
    std::uint64_t U64() { return Get<std::uint64_t>(); }
    std::int32_t I32() { return Get<std::int32_t>(); }
    std::vector<std::uint8_t> Bytes()
    {
        const std::uint32_t n = U32();
        if (!m_ok || n > m_left) {
            m_ok = false;
            return {};
        }
        std::vector<std::uint8_t> v(m_p, m_p + n);
        m_p += n;
        m_left -= n;
        return v;
    }
    std::string Text()
    {
        const std::vector<std::uint8_t> v = Bytes();
        return std::string(v.begin(), v.end());
    }

private:
    template <class T>
    T Get()
    {
        T v{};
        if (!m_ok || m_left < sizeof v) {
            m_ok = false;
            return v;
        }
        std::memcpy(&v, m_p, sizeof v);
        m_p += sizeof v;
        m_left -= sizeof v;
        return v;
    }
    const std::uint8_t* m_p;
    std::size_t m_left;
    bool m_ok = true;
};

void EncodeDatumEdits(CWriter& w, const std::vector<ImiDatumEdit>& edits)
{
    w.U32(static_cast<std::uint32_t>(edits.size()));
    for (const ImiDatumEdit& e : edits) {
        w.Text(e.group);
        w.U16(e.record);
        w.U16(e.tag);
        w.U32(e.occurrence);
        w.U8(e.remove ? 1 : 0);
        w.I32(e.typeId);
        w.Bytes(e.bytes.data(), e.bytes.size());
    }
}

bool DecodeDatumEdits(CReader& r, std::vector<ImiDatumEdit>& edits)
{
    const std::uint32_t n = r.U32();
    // Each edit takes at least 19 bytes: a count beyond what is left is a lie.
    if (!r.Ok() || n > kMaxRequest / 19)
        return false;
    edits.clear();
    for (std::uint32_t i = 0; i < n && r.Ok(); ++i) {
        ImiDatumEdit e;
        e.group = r.Text();
        e.record = r.U16();
        e.tag = r.U16();
        e.occurrence = r.U32();
        const std::uint8_t remove = r.U8();
        e.typeId = r.I32();
        e.bytes = r.Bytes();
        if (remove > 1)
            return false;
        e.remove = remove == 1;
        edits.push_back(std::move(e));
    }
    return r.Ok();
}

void EncodePayload(CWriter& w, const ImiRewriteRequest& request, ImiHelperFault fault)
{
    w.U8(static_cast<std::uint8_t>(fault));
    w.Text(request.path);
    w.U64(request.device);
    w.U64(request.inode);
    w.U64(request.size);
    const ImiImageEdits& e = request.edits;
    w.U32(static_cast<std::uint32_t>(e.blockOps.size()));
    for (ImiBlockOp op : e.blockOps)
        w.U8(static_cast<std::uint8_t>(op));
    EncodeDatumEdits(w, e.exif);
    EncodeDatumEdits(w, e.iptc);
    w.U8(static_cast<std::uint8_t>(e.thumbnail));
    w.Bytes(e.thumbnailBytes.data(), e.thumbnailBytes.size());
    w.U8(e.xmpFromPacket ? 1 : 0);
}

bool DecodePayload(CReader& r, ImiRewriteRequest& request, ImiHelperFault& fault)
{
    const std::uint8_t f = r.U8();
    request.path = r.Text();
    request.device = r.U64();
    request.inode = r.U64();
    request.size = r.U64();
    ImiImageEdits& e = request.edits;
    const std::uint32_t ops = r.U32();
    if (!r.Ok() || f > 2 || ops > kMaxRequest)
        return false;
    fault = static_cast<ImiHelperFault>(f);
    e.blockOps.clear();
    for (std::uint32_t i = 0; i < ops && r.Ok(); ++i) {
        const std::uint8_t op = r.U8();
        if (op < 1 || op > 5)
            return false;
        e.blockOps.push_back(static_cast<ImiBlockOp>(op));
    }
    if (!DecodeDatumEdits(r, e.exif) || !DecodeDatumEdits(r, e.iptc))
        return false;
    const std::uint8_t thumbnail = r.U8();
    e.thumbnailBytes = r.Bytes();
    const std::uint8_t packet = r.U8();
    if (thumbnail > 2 || packet > 1)
        return false;
    e.thumbnail = static_cast<ImiThumbnailEdit>(thumbnail);
    e.xmpFromPacket = packet == 1;
    return r.AtEnd();
}

// ---- Applying edits -----------------------------------------------------------------------

ExivValuePtr MakeValue(const ImiDatumEdit& edit)
{
    ExivValuePtr value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(edit.typeId));
    if (!value.get() ||
        value->read(edit.bytes.data(), static_cast<long>(edit.bytes.size()), Exiv2::littleEndian) != 0)
        return ExivValuePtr();
    return value;
}

// The edits Exiv2 did not take: how many, and why the first was not.
struct Refusals {
    std::size_t count = 0;
    std::string first;

    void Add(std::string why)
    {
        if (count++ == 0)
            first = std::move(why);
    }
};

void ApplyExif(Exiv2::ExifData& exif, const std::vector<ImiDatumEdit>& edits, Refusals& refusals)
{
    if (edits.empty())
        return;
    using Identity = std::pair<int, std::uint16_t>;
    // ExifData is a list: iterators stay valid while others are added or erased.
    std::map<Identity, std::vector<std::optional<Exiv2::ExifData::iterator>>> datums;
    for (auto it = exif.begin(); it != exif.end(); ++it)
        datums[{static_cast<int>(it->ifdId()), it->tag()}].push_back(it);
    for (const ImiDatumEdit& edit : edits) {
        const Exiv2::ExifKey key(edit.tag, edit.group);
        auto& list = datums[{static_cast<int>(key.ifdId()), key.tag()}];
        while (list.size() <= edit.occurrence)
            list.emplace_back(); // occurrences the file does not have
        std::optional<Exiv2::ExifData::iterator>& slot = list[edit.occurrence];
        if (edit.remove) {
            if (slot) {
                exif.erase(*slot);
                slot.reset();
            }
            continue;
        }
        const ExivValuePtr value = MakeValue(edit);
        if (!value.get()) {
            refusals.Add(ImiWriteFailureText(ImiWriteFailure::ValueRefused, key.key()));
            continue;
        }
        if (slot) {
            (*slot)->setValue(value.get());
        } else {
            exif.add(key, value.get());
            slot = std::prev(exif.end());
        }
    }
}

void ApplyIptc(Exiv2::IptcData& iptc, const std::vector<ImiDatumEdit>& edits, Refusals& refusals)
{
    if (edits.empty())
        return;
    using Identity = std::pair<int, std::uint16_t>;
    // IptcData is a vector: datums are named by index; removals wait for the end
    // so that they do not shift the datums later edits are matched with.
    std::map<Identity, std::vector<std::optional<std::size_t>>> datums;
    for (std::size_t i = 0; i < static_cast<std::size_t>(iptc.count()); ++i) {
        const Exiv2::Iptcdatum& d = *(iptc.begin() + static_cast<long>(i));
        datums[{d.record(), d.tag()}].push_back(i);
    }
    std::vector<std::size_t> removals;
    for (const ImiDatumEdit& edit : edits) {
        auto& list = datums[{edit.record, edit.tag}];
        while (list.size() <= edit.occurrence)
            list.emplace_back();
        std::optional<std::size_t>& slot = list[edit.occurrence];
        if (edit.remove) {
            if (slot) {
                removals.push_back(*slot);
                slot.reset();
            }
            continue;
        }
        const Exiv2::IptcKey key(edit.tag, edit.record);
        const ExivValuePtr value = MakeValue(edit);
        if (!value.get()) {
            refusals.Add(ImiWriteFailureText(ImiWriteFailure::ValueRefused, key.key()));
            continue;
        }
        if (slot) {
            (iptc.begin() + static_cast<long>(*slot))->setValue(value.get());
            continue;
        }
        // Exiv2 refuses a second datum of a dataset that is not repeatable;
        // one that an earlier edit removes makes room for this one.
        if (iptc.add(key, value.get()) == 0) {
            slot = static_cast<std::size_t>(iptc.count()) - 1;
            continue;
        }
        const auto freed = std::find_if(removals.begin(), removals.end(), [&](std::size_t index) {
            const Exiv2::Iptcdatum& d = *(iptc.begin() + static_cast<long>(index));
            return d.record() == edit.record && d.tag() == edit.tag;
        });
        if (freed == removals.end()) {
            refusals.Add(ImiWriteFailureText(ImiWriteFailure::NotRepeatable, key.key()));
            continue;
        }
        slot = *freed;
        removals.erase(freed);
        (iptc.begin() + static_cast<long>(*slot))->setValue(value.get());
    }
    std::sort(removals.begin(), removals.end(), std::greater<>());
    for (std::size_t index : removals)
        iptc.erase(iptc.begin() + static_cast<long>(index));
}

// ---- What Exiv2 0.27 does to some files, mended ---------------------------------------------

// Exiv2 leaves a fixed list of IFD0 tags out of the EXIF block of every
// container but TIFF ("not recorded" in compressed images), and only the
// first datum of each key. A file that holds such a tag keeps it: a second
// datum stands in for the one Exiv2 removes. (Offsets in that list are not
// kept: the data behind them would not follow; the check refuses the write.)
void KeepUnrecordedTags(Exiv2::Image& image)
{
    if (ImiIsTiffContainer(image))
        return;
    static const char* const kKeys[] = {"Exif.Image.PhotometricInterpretation", "Exif.Image.RowsPerStrip"};
    Exiv2::ExifData& exif = image.exifData();
    for (const char* key : kKeys) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it != exif.end()) {
            const Exiv2::Exifdatum copy = *it;
            exif.add(copy);
        }
    }
}

// A cleared JPEG keeps what Exiv2 does not read: further EXIF and XMP
// segments, XMP extensions, the IPTC of further Photoshop segments.
bool ClearsJpeg(const Exiv2::Image& image, const ImiImageEdits& edits)
{
    return image.mimeType() == "image/jpeg" && !edits.blockOps.empty() &&
           edits.blockOps.back() == ImiBlockOp::Clear && edits.exif.empty() && edits.iptc.empty() &&
           edits.thumbnail != ImiThumbnailEdit::Set;
}

bool HasOp(const ImiImageEdits& edits, std::initializer_list<ImiBlockOp> ops)
{
    return std::any_of(edits.blockOps.begin(), edits.blockOps.end(),
                       [&](ImiBlockOp op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); });
}

// A JPEG whose IPTC block was replaced keeps none of the old one: Exiv2
// writes the new block into the first Photoshop segment and leaves the IPTC
// of the others.
bool ReplacesJpegIptc(const Exiv2::Image& image, const ImiImageEdits& edits)
{
    return image.mimeType() == "image/jpeg" && HasOp(edits, {ImiBlockOp::XmpToIptc});
}

// Exiv2 0.27 encodes the IPTC resource anew on every write (a repeated
// dataset it does not take and trailing padding are lost) and its Photoshop
// writer serialises the XMP packet anew: what nobody changed goes back as the
// file stored it, and Photoshop's digest of an edited IPTC block follows it.
ImiResourceMend ResourceMendOf(const ImiImageEdits& edits)
{
    ImiResourceMend mend;
    const bool iptcReplaced = HasOp(edits, {ImiBlockOp::Clear, ImiBlockOp::XmpToIptc});
    mend.iptc = edits.iptc.empty() && !iptcReplaced;
    mend.digest = !mend.iptc && !HasOp(edits, {ImiBlockOp::Clear});
    mend.xmp = edits.xmpFromPacket &&
               !HasOp(edits, {ImiBlockOp::Clear, ImiBlockOp::ExifToXmp, ImiBlockOp::IptcToXmp});
    return mend;
}

// The EXIF block of a PNG as its eXIf chunk holds it: in the original
// chunk's byte order, changed in place where the edits fit (Exiv2 0.27 writes
// PNG EXIF in little-endian order, into a text chunk). Empty when the EXIF
// Exiv2 wrote does not go into an eXIf chunk.
std::string PngExifChunk(const Exiv2::Image& image, std::string_view original)
{
    if (image.exifData().empty())
        return {};
    // A file whose EXIF lies in a text chunk keeps it there.
    ImiFileLayout layout;
    ImiReadFileLayout(reinterpret_cast<const std::uint8_t*>(original.data()), original.size(), layout);
    if (!layout.exif.empty() && layout.exif.front().label != "chunk eXIf")
        return {};
    const std::string_view chunk = layout.exif.empty() ? std::string_view() : layout.exif.front().bytes;
    Exiv2::ByteOrder order = Exiv2::littleEndian;
    if (chunk.substr(0, 2) == "MM")
        order = Exiv2::bigEndian;
    std::string block(chunk);
    Exiv2::Blob blob;
    // Exiv2 0.28 takes the data to encode as changeable.
    Exiv2::ExifData exif = image.exifData();
    const Exiv2::WriteMethod method =
        Exiv2::ExifParser::encode(blob, reinterpret_cast<const Exiv2::byte*>(block.data()),
                                  static_cast<std::uint32_t>(block.size()), order, exif);
    if (method == Exiv2::wmIntrusive)
        block.assign(blob.begin(), blob.end());
    return block;
}

// Puts back what Exiv2 0.27 changes of a file's own form that nobody asked
// to change: the header box of a JPEG 2000 file, a JPEG's comment segments,
// a PNG's eXIf chunk, a TIFF's IPTC-NAA tag and Photoshop resources; and
// removes what it leaves of the old blocks in a cleared JPEG or one whose
// IPTC was replaced. True with the file in mended.
bool Mend(const Exiv2::Image& image, std::string_view original, std::string_view rewritten,
          const ImiImageEdits& edits, std::vector<std::uint8_t>& mended)
{
    std::vector<std::uint8_t> next;
    bool changed = false;
    const auto step = [&](bool done) {
        if (!done)
            return;
        mended.swap(next);
        rewritten = std::string_view(reinterpret_cast<const char*>(mended.data()), mended.size());
        changed = true;
    };
    const std::string mime = image.mimeType();
    if (mime == "image/jp2") {
        next.assign(rewritten.begin(), rewritten.end());
        step(ImiRestoreJp2Header(original, next));
    } else if (mime == "image/jpeg") {
        step(ImiRestoreJpegComments(original, rewritten, next));
        if (ClearsJpeg(image, edits)) {
            next.assign(rewritten.begin(), rewritten.end());
            step(ImiRemoveJpegMetadata(next));
        } else if (ReplacesJpegIptc(image, edits)) {
            next.assign(rewritten.begin(), rewritten.end());
            step(ImiRemoveJpegMetadata(next, ImiJpegRemoval::FurtherIptc));
        }
    } else if (mime == "image/png") {
        const std::string exif = PngExifChunk(image, original);
        step(!exif.empty() && ImiStorePngExifChunk(original, rewritten, exif, next));
    } else if (ImiIsTiffContainer(image)) {
        step(ImiMendTiffBlocks(original, rewritten, ResourceMendOf(edits).iptc, next));
    }
    return changed;
}

// ---- The helper process ---------------------------------------------------------------------

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendReply(int fd, HRESULT hr, const std::string& text, std::uint64_t written)
{
    const std::string t = text.substr(0, kMaxText);
    CWriter w;
    w.U32(kReplyMagic);
    w.I32(hr);
    w.U32(static_cast<std::uint32_t>(t.size()));
    w.U64(written);
    w.Out().insert(w.Out().end(), t.begin(), t.end());
    // The helper ignores SIGPIPE: a parent that is gone fails the write.
    return WriteAll(fd, w.Out().data(), w.Out().size()) == 0;
}

// Reads the request's header and the descriptor of the target sent with it.
bool ReceiveHeader(int fd, std::uint32_t (&header)[2], int& target)
{
    target = -1;
    auto* p = reinterpret_cast<char*>(header);
    std::size_t left = sizeof header;
    while (left > 0) {
        iovec io{p, left};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
                c->cmsg_len == CMSG_LEN(sizeof(int))) {
                int received = -1;
                std::memcpy(&received, CMSG_DATA(c), sizeof received);
                if (target >= 0)
                    ::close(target);
                target = received;
            }
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes all bytes at the descriptor's position.
HRESULT WriteTarget(int fd, const std::uint8_t* data, std::size_t size)
{
    const int error = WriteAll(fd, data, size);
    return error ? HResultFromErrno(error) : S_OK;
}

// What the helper does until its parent goes.
[[noreturn]] void Serve(int fd)
{
    // Plain signals (a crash handler of the program must not report the
    // helper's crash as the program's), no output into the program's streams,
    // no descriptors of the program held open, no life beyond the parent.
    ImiResetChildSignals();
    ::prctl(PR_SET_NAME, "orvella-writer");
    // The socket out of the way of the standard descriptors first (it may be
    // one of them when the program closed them), then at 3, the rest closed.
    const int high = ::fcntl(fd, F_DUPFD, 10);
    if (high < 0)
        ImiEndChildProcess(1);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    if (::dup2(high, 3) != 3)
        ImiEndChildProcess(1);
    fd = 3;
    ::close_range(4, ~0u, 0);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    // Memory stays with the helper between writes: giving it back to the
    // system and taking it again costs page faults and TLB flushes each time.
    ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 512 << 20);

    for (;;) {
        std::uint32_t header[2] = {};
        int target = -1;
        if (!ReceiveHeader(fd, header, target))
            ImiEndChildProcess(0); // the parent closed its end: done
        if (header[0] != kRequestMagic || header[1] > kMaxRequest)
            ImiEndChildProcess(1);
        std::vector<std::uint8_t> payload(header[1]);
        if (!ReadAll(fd, payload.data(), payload.size()))
            ImiEndChildProcess(0);
        ImiRewriteRequest request;
        ImiHelperFault fault = ImiHelperFault::None;
        CReader r(payload.data(), payload.size());
        std::string text;
        std::uint64_t written = 0;
        HRESULT hr = E_INVALIDARG;
        struct stat st {};
        if (!DecodePayload(r, request, fault)) {
            text = ImiWriteFailureText(ImiWriteFailure::RequestDamaged);
        } else if (target < 0 || ::fstat(target, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) {
            text = ImiWriteFailureText(ImiWriteFailure::NoTarget);
        } else {
            if (fault == ImiHelperFault::Crash)
                ::raise(SIGSEGV);
            while (fault == ImiHelperFault::Hang)
                ::pause();
            hr = ImiRewrite(
                request,
                [target, &written](const std::uint8_t* data, std::size_t size) {
                    written = size;
                    return WriteTarget(target, data, size);
                },
                text);
        }
        if (target >= 0)
            ::close(target);
        if (!SendReply(fd, hr, text, written))
            ImiEndChildProcess(0);
    }
}

// The image file's bytes, read into memory that stays from one write to the
// next (mapping the file anew each time costs a fault per page and a TLB
// flush).
bool ReadSource(int fd, std::uint64_t size, std::vector<std::uint8_t>& buffer)
{
    try {
        buffer.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer.data() + done, static_cast<std::size_t>(size - done),
                                  static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

// ---- The parent's side --------------------------------------------------------------------

struct CHelper {
    pid_t pid = 0;
    int fd = -1;
    pid_t owner = 0; // the process the helper serves
};

CHelper g_helper;
ImiHelperFault g_fault = ImiHelperFault::None;

void Stop(bool kill)
{
    if (g_helper.fd >= 0)
        ::close(g_helper.fd);
    if (g_helper.pid > 0 && g_helper.owner == ::getpid()) {
        if (kill)
            ::kill(g_helper.pid, SIGKILL);
        int status = 0;
        while (::waitpid(g_helper.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    g_helper = CHelper();
}

HRESULT Start()
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return HResultFromErrno(errno);
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return HResultFromErrno(err);
    }
    if (pid == 0) {
        ::close(fds[0]);
        Serve(fds[1]);
    }
    ::close(fds[1]);
    g_helper.pid = pid;
    g_helper.fd = fds[0];
    g_helper.owner = ::getpid();
    return S_OK;
}

// A step of the exchange with the helper: done, out of time, given up by the
// wait hook (the user stopped it), or the helper is gone or out of step.
enum class Exchange { Done, TimedOut, GivenUp, Broken };

// Waits for fd as ImiWaitForDescriptor does; with a stop descriptor (the
// write runs on a thread the window's does not wait in), a plain poll of
// both instead, given up once stopFd is readable.
ImiWaitResult WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline, int stopFd)
{
    if (stopFd < 0)
        return ImiWaitForDescriptor(fd, events, deadline);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int ready =
            ::poll(p, 2, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, std::int64_t{1} << 30)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ImiWaitResult::TimedOut; // poll failed: nothing more to wait for
        // What the helper sent already is taken, as a wait with the hook takes it.
        if (p[0].revents != 0)
            return ImiWaitResult::Ready;
        return ready > 0 ? ImiWaitResult::GivenUp : ImiWaitResult::TimedOut;
    }
}

Exchange SendBefore(int fd, const std::uint8_t* data, std::size_t size,
                    std::chrono::steady_clock::time_point deadline, int stopFd)
{
    while (size > 0) {
        const ImiWaitResult ready = WaitFor(fd, POLLOUT, deadline, stopFd);
        if (ready != ImiWaitResult::Ready)
            return ready == ImiWaitResult::GivenUp ? Exchange::GivenUp : Exchange::TimedOut;
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return Exchange::Broken;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return Exchange::Done;
}

Exchange ReceiveBefore(int fd, std::uint8_t* data, std::size_t size,
                       std::chrono::steady_clock::time_point deadline, int stopFd)
{
    while (size > 0) {
        const ImiWaitResult ready = WaitFor(fd, POLLIN, deadline, stopFd);
        if (ready != ImiWaitResult::Ready)
            return ready == ImiWaitResult::GivenUp ? Exchange::GivenUp : Exchange::TimedOut;
        const ssize_t n = ::recv(fd, data, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return Exchange::Broken; // the helper ended
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return Exchange::Done;
}

// Set while a write is under way: the wait hook may run the program's events,
// and a write started from there (or on another thread meanwhile) must not
// talk to the same helper.
std::atomic<bool> g_waiting{false};

// The signal that ended the helper, once its end of the exchange closed; 0
// when it ended by itself or is still there. The process is reaped here.
int HelperEndingSignal()
{
    if (g_helper.pid <= 0 || g_helper.owner != ::getpid())
        return 0;
    // The exchange closes as the process ends; its status follows a moment later.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        const pid_t ended = ::waitpid(g_helper.pid, &status, WNOHANG);
        if (ended == g_helper.pid) {
            g_helper.pid = 0; // nothing left to kill or wait for
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        if (ended < 0 && errno != EINTR)
            return 0;
        ::usleep(5000);
    }
    return 0;
}

// Signals that come from outside the process (the user, another program,
// the system that runs out of memory), not from a fault of its own.
bool IsOutsideSignal(int signal)
{
    return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP ||
           signal == SIGQUIT;
}

std::string SignalName(int signal)
{
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

} // namespace

// ---- Public ---------------------------------------------------------------------------------

bool ImiApplyEdits(Exiv2::Image& image, const ImiImageEdits& edits, std::string& problem)
{
    Refusals refusals;
    ApplyExif(image.exifData(), edits.exif, refusals);
    ApplyIptc(image.iptcData(), edits.iptc, refusals);
    Exiv2::ExifThumb thumb(image.exifData());
    if (edits.thumbnail == ImiThumbnailEdit::Remove)
        thumb.erase();
    else if (edits.thumbnail == ImiThumbnailEdit::Set && !edits.thumbnailBytes.empty())
        thumb.setJpegThumbnail(edits.thumbnailBytes.data(), static_cast<long>(edits.thumbnailBytes.size()));
    image.writeXmpFromPacket(edits.xmpFromPacket);
    if (refusals.count == 0)
        return true;
    problem = ImiMoreRefused(refusals.first, refusals.count);
    return false;
}

HRESULT ImiRewrite(const ImiRewriteRequest& request, const ImiRewriteSink& sink, std::string& text)
{
    // Kept between writes (see ReadSource): the file as read, for the check,
    // and the copy Exiv2 works on (it rebuilds TIFF-based files in place).
    static std::vector<std::uint8_t> original;
    static std::vector<std::uint8_t> source;
    const int fd = ::open(request.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        text = ImiWriteFailureText(ImiWriteFailure::FileGone);
        return IMI_E_WRITE_FAILED;
    }
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == request.device &&
                      static_cast<std::uint64_t>(st.st_ino) == request.inode &&
                      static_cast<std::uint64_t>(st.st_size) == request.size && request.size > 0 &&
                      request.size <= static_cast<std::uint64_t>(std::numeric_limits<long>::max());
    const bool read = same && ReadSource(fd, request.size, original);
    ::close(fd);
    if (!same) {
        text = ImiWriteFailureText(ImiWriteFailure::FileChanged);
        return IMI_E_WRITE_FAILED;
    }
    if (!read) {
        text = ImiWriteFailureText(ImiWriteFailure::FileUnreadable);
        return IMI_E_WRITE_FAILED;
    }
    HRESULT hr = S_OK;
    try {
        source.assign(original.begin(), original.end());
        ExivImagePtr image = Exiv2::ImageFactory::open(source.data(), static_cast<long>(request.size));
        if (!image.get())
            throw Exiv2::Error(Exiv2::ErrorCode::kerUnsupportedImageType);
        image->readMetadata();
        CImiRewriteCheck check;
        check.Begin(*image,
                    std::string_view(reinterpret_cast<const char*>(original.data()), original.size()));
        for (ImiBlockOp op : request.edits.blockOps)
            ImiApplyBlockOp(*image, op);
        if (std::none_of(request.edits.blockOps.begin(), request.edits.blockOps.end(), [](ImiBlockOp op) {
                return op == ImiBlockOp::Clear || op == ImiBlockOp::XmpToIptc;
            }))
            check.KeepIptcBytes(image->iptcData());
        std::string problem;
        // An edit left out would be a write that says it stored what it did not.
        bool accepted = ImiApplyEdits(*image, request.edits, problem);
        if (accepted) {
            check.KeepRepeatedIptc(image->iptcData(), request.edits);
            accepted = check.Expect(*image, request.edits, problem);
        }
        if (!accepted) {
            text = problem;
            hr = IMI_E_WRITE_NOT_SUPPORTED;
        } else {
            KeepUnrecordedTags(*image);
            image->writeMetadata();
            Exiv2::BasicIo& io = image->io();
            const long size = io.size();
            const Exiv2::byte* data = size > 0 ? io.mmap(false) : nullptr;
            const auto bytes = [](const std::uint8_t* p, std::size_t n) {
                return std::string_view(reinterpret_cast<const char*>(p), n);
            };
            std::vector<std::uint8_t> mended;
            if (data)
                Mend(*image, bytes(original.data(), original.size()),
                     bytes(data, static_cast<std::size_t>(size)), request.edits, mended);
            std::vector<std::uint8_t> resources;
            if (data && ImiMendImageResources(bytes(original.data(), original.size()),
                                              mended.empty() ? bytes(data, static_cast<std::size_t>(size))
                                                             : bytes(mended.data(), mended.size()),
                                              ResourceMendOf(request.edits), resources))
                mended.swap(resources);
            const std::uint8_t* out = mended.empty() ? data : mended.data();
            const std::size_t outSize =
                mended.empty() ? static_cast<std::size_t>(std::max(size, 0L)) : mended.size();
            if (!out) {
                hr = IMI_E_WRITE_FAILED;
                text = ImiWriteFailureText(ImiWriteFailure::NoNewFile);
            } else if (!check.Check(out, outSize, problem)) {
                hr = IMI_E_WRITE_NOT_SUPPORTED;
                text = problem;
            } else {
                hr = sink(out, outSize);
                if (Failed(hr))
                    text = ImiWriteFailureText(ImiWriteFailure::NewFileNotWritten);
                else if (outSize == original.size() && std::equal(out, out + outSize, original.begin()))
                    hr = S_FALSE; // the file as it is: there was nothing to change
            }
        }
    } catch (const ImiBlockOpRefused& e) {
        hr = IMI_E_WRITE_NOT_SUPPORTED;
        text = e.what();
    } catch (const ExivError& e) {
        hr = e.code() == Exiv2::ErrorCode::kerWritingImageFormatUnsupported ? IMI_E_WRITE_NOT_SUPPORTED
                                                                            : IMI_E_WRITE_FAILED;
        text = ImiExiv2ErrorText(static_cast<int>(e.code()));
    } catch (const std::bad_alloc&) {
        hr = IMI_E_WRITE_FAILED;
        text = ImiWriteFailureText(ImiWriteFailure::OutOfMemory);
    } catch (const std::exception&) {
        // Exiv2 0.27 raises standard errors too on some damaged files.
        hr = IMI_E_WRITE_FAILED;
        text = ImiWriteFailureText(ImiWriteFailure::FileDamaged);
    }
    // Not a very large file's worth kept.
    for (std::vector<std::uint8_t>* buffer : {&original, &source})
        if (buffer->capacity() > (64u << 20))
            std::vector<std::uint8_t>().swap(*buffer);
    return hr;
}

std::vector<std::uint8_t> ImiEncodeRewriteRequest(const ImiRewriteRequest& request)
{
    CWriter w;
    EncodePayload(w, request, ImiHelperFault::None);
    return std::move(w.Out());
}

bool ImiDecodeRewriteRequest(const std::vector<std::uint8_t>& bytes, ImiRewriteRequest& request)
{
    CReader r(bytes.data(), bytes.size());
    ImiHelperFault fault = ImiHelperFault::None;
    return DecodePayload(r, request, fault) && fault == ImiHelperFault::None;
}

void ImiStartWriteHelper()
{
    if (g_helper.fd >= 0 && g_helper.owner == ::getpid())
        return;
    if (g_helper.fd >= 0)
        Stop(false); // inherited from the process this one was forked from: not ours
    Start();
}

HRESULT ImiRewriteInHelper(const ImiRewriteRequest& request, int target, int timeoutMs, std::string& text,
                           int stopFd)
{
    text.clear();
    if (target < 0)
        return E_INVALIDARG;
    if (g_waiting.exchange(true)) {
        text = ImiWriteFailureText(ImiWriteFailure::HelperBusy);
        return IMI_E_WRITE_FAILED;
    }
    struct CWriteUnderWay {
        ~CWriteUnderWay() { g_waiting = false; }
    } underWay;
    if (g_helper.fd < 0 || g_helper.owner != ::getpid()) {
        if (g_helper.fd >= 0)
            Stop(false);
        if (const HRESULT hr = Start(); Failed(hr)) {
            text = ImiWriteFailureText(ImiWriteFailure::HelperNotStarted);
            return hr;
        }
    }
    CWriter w;
    w.U32(kRequestMagic);
    w.U32(0); // the length, below
    EncodePayload(w, request, g_fault);
    std::vector<std::uint8_t>& message = w.Out();
    if (message.size() - 8 > kMaxRequest) {
        text = ImiWriteFailureText(ImiWriteFailure::ChangesTooLarge);
        return IMI_E_WRITE_FAILED;
    }
    const auto length = static_cast<std::uint32_t>(message.size() - 8);
    std::memcpy(message.data() + 4, &length, sizeof length);

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    // The header carries the target's descriptor.
    iovec io{message.data(), 8};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &target, sizeof target);
    ssize_t sent = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        do {
            sent = ::sendmsg(g_helper.fd, &msg, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        // A helper that ended while it waited (killed from outside, say) has
        // seen nothing of this write: start another and send it there.
        if (sent >= 0 || (errno != EPIPE && errno != ECONNRESET) || attempt > 0)
            break;
        Stop(true);
        if (const HRESULT hr = Start(); Failed(hr)) {
            text = ImiWriteFailureText(ImiWriteFailure::HelperNotStarted);
            return hr;
        }
    }

    // The hook may run the program's events meanwhile; a write they start is refused.
    std::uint8_t header[20] = {};
    Exchange done = sent == 8
                        ? SendBefore(g_helper.fd, message.data() + 8, message.size() - 8, deadline, stopFd)
                        : Exchange::Broken;
    if (done == Exchange::Done)
        done = ReceiveBefore(g_helper.fd, header, sizeof header, deadline, stopFd);
    std::uint32_t magic = 0, textLength = 0;
    std::int32_t hr = S_OK;
    std::memcpy(&magic, header, 4);
    std::memcpy(&hr, header + 4, 4);
    std::memcpy(&textLength, header + 8, 4);
    // Out of step: the helper is there but answers nonsense.
    const bool outOfStep = done == Exchange::Done && (magic != kReplyMagic || textLength > kMaxText);
    if (outOfStep)
        done = Exchange::Broken;
    if (done == Exchange::Done) {
        std::string received(textLength, '\0');
        done = ReceiveBefore(g_helper.fd, reinterpret_cast<std::uint8_t*>(received.data()), textLength,
                             deadline, stopFd);
        text = std::move(received);
    }
    if (done != Exchange::Done) {
        // Crashed, killed, hung, stopped or out of step: this helper is done
        // (what it wrote into target is the caller's to remove); the next
        // write starts another. A helper that ended tells how: a signal from
        // outside is no fault of the file.
        const int signal = done == Exchange::Broken && !outOfStep ? HelperEndingSignal() : 0;
        Stop(true);
        switch (done) {
        case Exchange::GivenUp:
            text = ImiWriteFailureText(ImiWriteFailure::Stopped);
            return E_ABORT;
        case Exchange::TimedOut:
            text = ImiWriteFailureText(ImiWriteFailure::TimedOut);
            return IMI_E_WRITE_FAILED;
        default:
            if (IsOutsideSignal(signal))
                text = ImiWriteFailureText(ImiWriteFailure::HelperKilled, SignalName(signal));
            else
                text = ImiWriteFailureText(ImiWriteFailure::Crashed,
                                           signal != 0 ? SignalName(signal) : std::string());
            return IMI_E_WRITE_FAILED;
        }
    }
    return hr;
}

void ImiSetWriteHelperFault(ImiHelperFault fault)
{
    g_fault = fault;
}

int ImiWriteHelperPid()
{
    return g_helper.owner == ::getpid() ? static_cast<int>(g_helper.pid) : 0;
}

} // namespace IMILib

#include "imilib/imifilelayout.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include <QByteArray>
#include <QCryptographicHash>
#include <zlib.h>

#include "imilib/imiconvert.h"
#include "imilib/imitiffpictures.h"
#include "imilib/imitypes.h"

namespace IMILib {

namespace {

std::uint16_t Be16(const std::uint8_t* p)
{
    return ReadU16(p, IMI_BIG_ENDIAN);
}

std::uint32_t Be32(const std::uint8_t* p)
{
    return ReadU32(p, IMI_BIG_ENDIAN);
}

std::string_view View(const std::uint8_t* p, std::size_t n)
{
    return {reinterpret_cast<const char*>(p), n};
}

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

std::string Hex(unsigned value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// ---- Photoshop image resources -----------------------------------------------------------

// One resource of a sequence, by positions in it.
struct Resource {
    std::uint16_t id = 0;
    std::size_t begin = 0;  // its signature
    std::size_t end = 0;    // after its padding
    std::size_t data = 0;   // where its data begins
    std::size_t length = 0; // of the data
};

enum class Scan { Whole, Partial, Broken };

// The resource ("8BIM" record) at pos of bytes: Whole with it in r, Partial
// when it needs more bytes than there are (more may follow), Broken when
// what lies there is no resource.
Scan ReadResource(std::string_view bytes, std::size_t pos, Resource& r)
{
    static const char* const kSignatures[] = {"8BIM", "AgHg", "DCSR", "PHUT"};
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() - pos < 4)
        return Scan::Partial;
    bool known = false;
    for (const char* s : kSignatures)
        known = known || std::memcmp(p + pos, s, 4) == 0;
    if (!known)
        return Scan::Broken;
    if (bytes.size() - pos < 12)
        return Scan::Partial;
    r.id = Be16(p + pos + 4);
    // A Pascal name padded to an even size, then the data, padded too.
    std::size_t name = p[pos + 6] + 1u;
    name += name & 1;
    if (bytes.size() - pos < 6 + name + 4)
        return Scan::Partial;
    r.length = Be32(p + pos + 6 + name);
    r.data = pos + 6 + name + 4;
    if (r.length > bytes.size() - r.data)
        return Scan::Partial;
    r.begin = pos;
    r.end = std::min(bytes.size(), r.data + r.length + (r.length & 1));
    return Scan::Whole;
}

// Reads the resources of bytes from pos on, pos moving past each whole one:
// Whole when they end with the bytes, else as ReadResource of the first
// that is not whole.
Scan ScanResources(std::string_view bytes, std::size_t& pos, std::vector<Resource>* resources)
{
    Resource r;
    while (pos < bytes.size()) {
        const Scan scan = ReadResource(bytes, pos, r);
        if (scan != Scan::Whole)
            return scan;
        if (resources)
            resources->push_back(r);
        pos = r.end;
    }
    return Scan::Whole;
}

// The resources of bytes; false when they are not a whole sequence of them.
bool SplitResources(std::string_view bytes, std::vector<Resource>& resources)
{
    resources.clear();
    std::size_t pos = 0;
    return ScanResources(bytes, pos, &resources) == Scan::Whole;
}

// ---- JPEG --------------------------------------------------------------------------------

constexpr std::string_view kExifId{"Exif\0\0", 6};
constexpr std::string_view kXmpId{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kXmpExtensionId{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::string_view kPhotoshopId{"Photoshop 3.0\0", 14};

enum class JpegKind { Other, Exif, Xmp, XmpExtension, Photoshop };

struct JpegSegment {
    std::size_t offset = 0; // of the marker
    std::size_t size = 0;   // marker included
    std::uint8_t marker = 0;
    JpegKind kind = JpegKind::Other;
    std::string_view payload; // after the length (and the signature, for the kinds we know)
};

JpegKind KindOf(std::uint8_t marker, std::string_view& payload)
{
    struct Signature {
        std::uint8_t marker;
        std::string_view id;
        JpegKind kind;
    };
    static const Signature kSignatures[] = {
        {0xE1, kExifId, JpegKind::Exif},
        {0xE1, kXmpId, JpegKind::Xmp},
        {0xE1, kXmpExtensionId, JpegKind::XmpExtension},
        {0xED, kPhotoshopId, JpegKind::Photoshop},
    };
    for (const Signature& s : kSignatures) {
        if (marker == s.marker && StartsWith(payload, s.id)) {
            payload.remove_prefix(s.id.size());
            return s.kind;
        }
    }
    return JpegKind::Other;
}

// The segments before the scan; rest is where the scan (or the end marker)
// begins, size when the walk ran off the file. False when it is no JPEG.
bool WalkJpeg(const std::uint8_t* data, std::size_t size, std::vector<JpegSegment>& segments,
              std::size_t& rest)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    std::size_t pos = 2;
    for (;;) {
        // Fill bytes may come before a marker.
        std::size_t m = pos;
        while (m + 1 < size && data[m] == 0xFF && data[m + 1] == 0xFF)
            ++m;
        if (m + 4 > size || data[m] != 0xFF) {
            rest = pos;
            return true;
        }
        const std::uint8_t marker = data[m + 1];
        if (marker == 0xDA || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            rest = pos;
            return true;
        }
        const std::size_t length = Be16(data + m + 2);
        if (length < 2 || m + 2 + length > size) {
            rest = pos;
            return true;
        }
        JpegSegment s;
        s.offset = pos;
        s.size = m + 2 + length - pos;
        s.marker = marker;
        s.payload = View(data + m + 4, length - 2);
        s.kind = KindOf(marker, s.payload);
        segments.push_back(s);
        pos = m + 2 + length;
    }
}

// Where a file keeps Photoshop image resources: a run of APP13 segments of a
// JPEG (resources may continue from one segment into the next; the run ends
// where they are whole, as Exiv2 reads them), or the image resource section
// of a Photoshop file.
struct ResourceStream {
    std::size_t begin = 0; // the file's bytes that hold it: the segments, or the section with its length
    std::size_t end = 0;
    std::size_t lastSegment = 0; // JPEG: the index of its last segment
    std::string bytes;           // the resources
};

std::vector<ResourceStream> JpegResourceStreams(const std::vector<JpegSegment>& segments)
{
    std::vector<ResourceStream> streams;
    bool open = false;
    std::size_t whole = 0; // where the last whole resource of the open stream ends
    bool broken = false;   // it holds something that is no resource: it never becomes whole
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const JpegSegment& s = segments[i];
        if (s.kind != JpegKind::Photoshop) {
            open = false;
            continue;
        }
        if (!open) {
            streams.emplace_back().begin = s.offset;
            open = true;
            whole = 0;
            broken = false;
        }
        ResourceStream& stream = streams.back();
        stream.bytes.append(s.payload);
        stream.end = s.offset + s.size;
        stream.lastSegment = i;
        // Only what this segment added is read: a long run of segments is read once.
        if (!broken) {
            const Scan scan = ScanResources(stream.bytes, whole, nullptr);
            broken = scan == Scan::Broken;
            if (scan == Scan::Whole)
                open = false;
        }
    }
    return streams;
}

// FotoWare's FotoStation keeps IPTC (and its own edits and previews) in
// records appended after a JPEG's end: each record ends in its type, its
// length and a signature, so the trailer is read from the end back.
struct TrailerRecord {
    std::size_t offset = 0;
    std::size_t size = 0; // footer included
    std::uint16_t type = 0;
    std::string_view data;
};

constexpr std::uint8_t kFotoStationSignature[] = {0xa1, 0xb2, 0xc3, 0xd4};
constexpr std::uint16_t kFotoStationIptc = 1;

// The records in file order, and where they begin; none unless they follow
// the picture's end marker exactly.
std::vector<TrailerRecord> FotoStationTrailer(const std::uint8_t* data, std::size_t size, std::size_t from,
                                              std::size_t& begin)
{
    std::vector<TrailerRecord> records;
    std::size_t end = size;
    while (end >= from + 10 &&
           std::equal(std::begin(kFotoStationSignature), std::end(kFotoStationSignature), data + end - 4)) {
        const std::size_t length = Be32(data + end - 8);
        if (length < 10 || length > end - from)
            break;
        TrailerRecord r;
        r.offset = end - length;
        r.size = length;
        r.type = Be16(data + end - 10);
        r.data = View(data + r.offset, length - 10);
        records.push_back(r);
        end = r.offset;
    }
    if (records.empty() || end < 2 || data[end - 2] != 0xFF || data[end - 1] != 0xD9)
        return {};
    std::reverse(records.begin(), records.end());
    begin = end;
    return records;
}

void ReadJpeg(const std::uint8_t* data, std::size_t size, ImiFileLayout& layout)
{
    std::vector<JpegSegment> segments;
    std::size_t rest = 0;
    if (!WalkJpeg(data, size, segments, rest))
        return;
    layout.container = ImiContainer::Jpeg;
    layout.parts.push_back({"SOI", View(data, 2)});
    std::vector<ResourceStream> streams = JpegResourceStreams(segments);
    std::size_t stream = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const JpegSegment& s = segments[i];
        const std::string_view whole = View(data + s.offset, s.size);
        switch (s.kind) {
        case JpegKind::Exif:
            layout.exif.push_back({"APP1 EXIF", s.payload});
            break;
        case JpegKind::Xmp:
            layout.xmp.push_back({"APP1 XMP", s.payload});
            break;
        case JpegKind::XmpExtension:
            layout.xmp.push_back({"APP1 extended XMP", whole});
            break;
        case JpegKind::Photoshop:
            if (stream < streams.size() && streams[stream].lastSegment == i) {
                const std::string& stored = layout.storage.emplace_back(std::move(streams[stream].bytes));
                const std::string label = "APP13 segment " + std::to_string(++stream);
                if (!ImiReadImageResources(stored, label, layout.iptc, &layout.parts))
                    layout.parts.push_back({label, stored});
            }
            break;
        default:
            if (s.marker == 0xE2 && StartsWith(s.payload, std::string_view("MPF\0", 4)) &&
                layout.multiPictureToEnd < 0)
                layout.multiPictureToEnd = static_cast<long long>(size) -
                                           (s.payload.data() + 4 - reinterpret_cast<const char*>(data));
            layout.parts.push_back({"segment FF" + Hex(s.marker, 2), whole});
        }
    }
    std::size_t trailer = size;
    const std::vector<TrailerRecord> records = FotoStationTrailer(data, size, rest, trailer);
    if (rest < trailer)
        layout.parts.push_back({"image data", View(data + rest, trailer - rest)});
    for (const TrailerRecord& r : records) {
        if (r.type == kFotoStationIptc)
            layout.iptc.push_back({"FotoStation trailer", ImiReadIptcDatasets(r.data), r.data});
        else
            layout.parts.push_back(
                {"FotoStation trailer record " + std::to_string(r.type), View(data + r.offset, r.size)});
    }
}

// ---- PNG ---------------------------------------------------------------------------------

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// zlib data inflated into text, a piece at a time so that no more than
// budget bytes are ever held; false when it is not zlib data or would be
// larger. What it inflated is taken off the budget.
bool Inflate(std::string_view compressed, std::size_t& budget, std::string& text)
{
    text.clear();
    if (compressed.empty() || compressed.size() > kImiInflateLimit)
        return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    char piece[16384];
    bool ok = false;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::size_t n = sizeof piece - z.avail_out;
        if (n > budget - text.size())
            break;
        text.append(piece, n);
        if (result == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Anything else, a stream that ends too soon among it, is not zlib data.
        if (result != Z_OK)
            break;
    }
    inflateEnd(&z);
    // What was inflated counts, whether or not it came to an end: many
    // chunks that each stop at the limit cost no more than one.
    budget -= text.size();
    if (!ok)
        text.clear();
    return ok;
}

// The keyword of a tEXt, zTXt or iTXt chunk and where its text lies; false
// when it cannot be read.
struct ChunkText {
    std::string keyword;
    std::string_view stored; // the text as stored
    bool compressed = false;

    bool Read(std::string_view type, std::string_view data)
    {
        const std::size_t nul = data.find('\0');
        if (nul == std::string_view::npos)
            return false;
        keyword.assign(data.substr(0, nul));
        data.remove_prefix(nul + 1);
        if (type == "tEXt") {
            stored = data;
            return true;
        }
        if (type == "zTXt") {
            if (data.empty() || data[0] != 0)
                return false;
            stored = data.substr(1);
            compressed = true;
            return true;
        }
        // iTXt: compression flag and method, language and translated keyword, then the text.
        if (data.size() < 2)
            return false;
        compressed = data[0] != 0;
        data.remove_prefix(2);
        for (int i = 0; i < 2; ++i) {
            const std::size_t end = data.find('\0');
            if (end == std::string_view::npos)
                return false;
            data.remove_prefix(end + 1);
        }
        stored = data;
        return true;
    }

    // The text; false when it cannot be read (or is empty).
    bool Text(std::size_t& budget, std::string& text) const
    {
        if (!compressed) {
            text.assign(stored);
            return !text.empty();
        }
        return Inflate(stored, budget, text) && !text.empty();
    }
};

// The bytes of a "Raw profile type" text: a line with its name, one with
// the length, then the bytes in hexadecimal.
bool RawProfileBytes(std::string_view text, std::string& bytes)
{
    std::size_t pos = 0;
    const auto skipSpace = [&] {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    };
    skipSpace();
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos; // the name
    skipSpace();
    std::size_t length = 0;
    bool digits = false;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        length = length * 10 + static_cast<std::size_t>(text[pos++] - '0');
        digits = true;
        if (length > text.size())
            return false;
    }
    if (!digits)
        return false;
    QByteArray hex;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.append(c);
        else if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    }
    if (static_cast<std::size_t>(hex.size()) != 2 * length)
        return false;
    const QByteArray decoded = QByteArray::fromHex(hex);
    bytes.assign(decoded.constData(), static_cast<std::size_t>(decoded.size()));
    return bytes.size() == length;
}

struct PngChunk {
    std::string_view type;
    std::string_view whole; // length, type, body and CRC
    std::string_view body;
};

// The chunks of a PNG file in order; end is where the walk stopped (the end
// of the last whole chunk). False when it is no PNG.
bool WalkPngChunks(std::string_view file, std::vector<PngChunk>& chunks, std::size_t& end)
{
    if (!StartsWith(file, kPngSignature))
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    std::size_t pos = kPngSignature.size();
    while (file.size() - pos >= 12) {
        const std::size_t length = Be32(data + pos);
        if (length > file.size() - pos - 12)
            break;
        chunks.push_back(
            {file.substr(pos + 4, 4), file.substr(pos, length + 12), file.substr(pos + 8, length)});
        pos += length + 12;
    }
    end = pos;
    return true;
}

constexpr std::string_view kPngExifKeywords[] = {"Raw profile type exif", "Raw profile type APP1"};

// Whether a chunk is a text chunk that holds EXIF ("Raw profile type exif").
bool IsPngExifText(const PngChunk& chunk)
{
    ChunkText text;
    return (chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt") &&
           text.Read(chunk.type, chunk.body) &&
           std::find(std::begin(kPngExifKeywords), std::end(kPngExifKeywords), text.keyword) !=
               std::end(kPngExifKeywords);
}

void ReadPng(const std::uint8_t* data, std::size_t size, ImiFileLayout& layout)
{
    std::vector<PngChunk> chunks;
    std::size_t pos = 0;
    if (!WalkPngChunks(View(data, size), chunks, pos))
        return;
    layout.container = ImiContainer::Png;
    layout.parts.push_back({"PNG signature", View(data, kPngSignature.size())});
    int iptcBlocks = 0;
    std::size_t budget = kImiInflateLimit; // for the whole file
    for (const auto& [type, chunk, body] : chunks) {
        if (type == "eXIf") {
            layout.exif.push_back({"chunk eXIf", body});
            continue;
        }
        ChunkText text;
        if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && text.Read(type, body)) {
            // Only the texts of metadata are read (a text that does not read
            // is a part like any other).
            const std::string& keyword = text.keyword;
            const bool exif = std::find(std::begin(kPngExifKeywords), std::end(kPngExifKeywords), keyword) !=
                              std::end(kPngExifKeywords);
            const bool xmp = keyword == "XML:com.adobe.xmp" || keyword == "Raw profile type xmp";
            const bool iptc = keyword == "Raw profile type iptc";
            std::string content;
            if ((exif || xmp || iptc) && text.Text(budget, content)) {
                if (exif) {
                    layout.exif.push_back({"chunk " + std::string(type) + " " + keyword, chunk});
                    continue;
                }
                if (xmp) {
                    layout.xmp.push_back({"chunk " + std::string(type) + " " + keyword, chunk});
                    continue;
                }
                std::string bytes;
                if (RawProfileBytes(content, bytes)) {
                    const std::string label = "PNG IPTC chunk " + std::to_string(++iptcBlocks);
                    if (StartsWith(bytes, "8BIM")) {
                        const std::string& stored = layout.storage.emplace_back(std::move(bytes));
                        if (ImiReadImageResources(stored, label, layout.iptc, &layout.parts))
                            continue;
                    } else {
                        const std::string& stored = layout.storage.emplace_back(std::move(bytes));
                        layout.iptc.push_back({label, ImiReadIptcDatasets(stored), stored});
                        continue;
                    }
                }
            }
        }
        layout.parts.push_back({"chunk " + std::string(type), chunk});
    }
    if (pos < size)
        layout.parts.push_back({"after the chunks", View(data + pos, size - pos)});
}

// ---- JPEG 2000 ---------------------------------------------------------------------------

constexpr std::string_view kJp2Signature{"\0\0\0\x0cjP  \r\n\x87\n", 12};
constexpr std::string_view kJp2UuidExif{"JpgTiffExif->JP2", 16};
constexpr std::string_view kJp2UuidIptc{"\x33\xc7\xa4\xd2\xb8\x1d\x47\x23\xa0\xba\xf1\xa3\xe0\x97\xad\x38",
                                        16};
constexpr std::string_view kJp2UuidXmp{"\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac",
                                       16};

std::string Trimmed(std::string_view type)
{
    while (!type.empty() && type.back() == ' ')
        type.remove_suffix(1);
    return std::string(type);
}

struct Jp2Box {
    std::string_view type;
    std::string_view whole;
    std::string_view body;
};

// The boxes of bytes, in order; false when one does not fit (the rest is then
// not listed).
bool WalkJp2Boxes(std::string_view bytes, std::vector<Jp2Box>& boxes)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 8)
            return false;
        std::uint64_t length = Be32(p + pos);
        std::size_t header = 8;
        if (length == 1) {
            if (bytes.size() - pos < 16)
                return false;
            length = static_cast<std::uint64_t>(Be32(p + pos + 8)) << 32 | Be32(p + pos + 12);
            header = 16;
        } else if (length == 0) {
            length = bytes.size() - pos;
        }
        if (length < header || length > bytes.size() - pos)
            return false;
        const std::size_t n = static_cast<std::size_t>(length);
        boxes.push_back(
            {bytes.substr(pos + 4, 4), bytes.substr(pos, n), bytes.substr(pos + header, n - header)});
        pos += n;
    }
    return true;
}

void ReadJp2(const std::uint8_t* data, std::size_t size, ImiFileLayout& layout)
{
    const std::string_view file = View(data, size);
    if (!StartsWith(file, kJp2Signature))
        return;
    layout.container = ImiContainer::Jp2;
    std::vector<Jp2Box> boxes;
    const bool whole = WalkJp2Boxes(file, boxes);
    std::size_t walked = 0;
    for (const Jp2Box& box : boxes) {
        walked += box.whole.size();
        const std::string type = Trimmed(box.type);
        if (type == "uuid" && box.body.size() >= 16) {
            const std::string_view id = box.body.substr(0, 16);
            const std::string_view content = box.body.substr(16);
            if (id == kJp2UuidExif) {
                layout.exif.push_back({"box uuid EXIF", content});
                continue;
            }
            if (id == kJp2UuidXmp) {
                layout.xmp.push_back({"box uuid XMP", content});
                continue;
            }
            if (id == kJp2UuidIptc) {
                layout.iptc.push_back({"box uuid IPTC", ImiReadIptcDatasets(content), content});
                continue;
            }
        }
        std::vector<Jp2Box> inner;
        if (type == "jp2h" && WalkJp2Boxes(box.body, inner)) {
            for (const Jp2Box& b : inner)
                layout.parts.push_back({"box jp2h/" + Trimmed(b.type), b.whole});
            continue;
        }
        layout.parts.push_back({"box " + type, box.whole});
    }
    if (!whole)
        layout.parts.push_back({"after the boxes", file.substr(walked)});
}

// ---- Photoshop ---------------------------------------------------------------------------

constexpr std::size_t kPsdHeader = 26;

// Where the image resource section of a Photoshop file begins (its length)
// and how long its resources are; false when it is none or does not fit.
bool PsdResourceSection(const std::uint8_t* data, std::size_t size, std::size_t& at, std::size_t& length)
{
    if (size < kPsdHeader + 8 || std::memcmp(data, "8BPS", 4) != 0)
        return false;
    const std::size_t colourModeData = Be32(data + kPsdHeader);
    if (colourModeData > size - kPsdHeader - 8)
        return false;
    at = kPsdHeader + 4 + colourModeData;
    length = Be32(data + at);
    return length <= size - at - 4;
}

void ReadPsd(const std::uint8_t* data, std::size_t size, ImiFileLayout& layout)
{
    if (size < kPsdHeader + 8 || std::memcmp(data, "8BPS", 4) != 0)
        return;
    layout.container = ImiContainer::Psd;
    layout.parts.push_back({"header", View(data, kPsdHeader)});
    std::size_t pos = kPsdHeader;
    const std::size_t colourModeData = Be32(data + pos);
    if (colourModeData > size - pos - 4) {
        layout.parts.push_back({"sections", View(data + pos, size - pos)});
        return;
    }
    layout.parts.push_back({"colour mode data", View(data + pos, 4 + colourModeData)});
    pos += 4 + colourModeData;
    if (size - pos < 4) {
        layout.parts.push_back({"sections", View(data + pos, size - pos)});
        return;
    }
    const std::size_t resources = Be32(data + pos);
    if (resources > size - pos - 4) {
        layout.parts.push_back({"sections", View(data + pos, size - pos)});
        return;
    }
    const std::string_view block = View(data + pos + 4, resources);
    // The EXIF and XMP resources are metadata blocks; the IPTC one is read below.
    std::vector<ImiFilePart> resourceParts;
    std::vector<ImiIptcBlock> iptc;
    if (ImiReadImageResources(block, "image resources", iptc, &resourceParts)) {
        for (ImiFilePart& part : resourceParts) {
            if (part.id == 0x0422)
                layout.exif.push_back(std::move(part));
            else if (part.id == 0x0424)
                layout.xmp.push_back(std::move(part));
            else
                layout.parts.push_back(std::move(part));
        }
        for (ImiIptcBlock& b : iptc)
            layout.iptc.push_back(std::move(b));
    } else {
        layout.parts.push_back({"image resources", block});
    }
    pos += 4 + resources;
    if (pos < size)
        layout.parts.push_back({"layers and image data", View(data + pos, size - pos)});
}

// ---- WebP -----------------------------------------------------------------------------------

std::uint32_t Le32(const std::uint8_t* p)
{
    return ReadU32(p, IMI_LITTLE_ENDIAN);
}

// The VP8X flags a write of metadata sets or clears: EXIF and XMP present.
constexpr std::uint8_t kWebPMetadataFlags = 0x08 | 0x04;

// The extended header (VP8X) of a file that has none: what a reader takes
// from its only picture, as a writer that adds metadata puts it in front.
// Empty when the picture's header does not read.
std::string ImpliedWebPHeader(std::string_view type, std::string_view body)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
    std::uint32_t width = 0, height = 0;
    bool alpha = false;
    if (type == "VP8 " && body.size() >= 10 && (p[0] & 1) == 0 && p[3] == 0x9D && p[4] == 0x01 &&
        p[5] == 0x2A) {
        // A key frame: 14 bits of width and of height, the rest is scaling.
        width = ReadU16(p + 6, IMI_LITTLE_ENDIAN) & 0x3FFF;
        height = ReadU16(p + 8, IMI_LITTLE_ENDIAN) & 0x3FFF;
    } else if (type == "VP8L" && body.size() >= 5 && p[0] == 0x2F) {
        // Width - 1 and height - 1 in 14 bits each, then whether alpha is used.
        const std::uint32_t bits = Le32(p + 1);
        width = (bits & 0x3FFF) + 1;
        height = (bits >> 14 & 0x3FFF) + 1;
        alpha = (bits >> 28 & 1) != 0;
    }
    if (width == 0 || height == 0)
        return {};
    std::uint8_t header[10] = {static_cast<std::uint8_t>(alpha ? 0x10 : 0)};
    for (int i = 0; i < 3; ++i) {
        header[4 + i] = static_cast<std::uint8_t>((width - 1) >> (8 * i));
        header[7 + i] = static_cast<std::uint8_t>((height - 1) >> (8 * i));
    }
    return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

// A RIFF file of form WEBP: every chunk but EXIF and XMP is a part, in order.
// The extended header is compared without the flags of those two, and a file
// without one has the header its picture implies, so that a write that adds
// the first metadata (and the header with it) keeps the same picture.
void ReadWebP(const std::uint8_t* data, std::size_t size, ImiFileLayout& layout)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0)
        return;
    layout.container = ImiContainer::WebP;
    layout.parts.push_back({"RIFF header", View(data + 8, 4)});
    // The RIFF length counts from after itself; past it lies nothing of the picture.
    const std::size_t end = std::clamp<std::size_t>(std::size_t{8} + Le32(data + 4), 12, size);
    std::size_t pos = 12;
    bool header = false;
    while (end - pos >= 8) {
        const std::string_view type = View(data + pos, 4);
        const std::size_t length = Le32(data + pos + 4);
        if (length > end - pos - 8)
            break;
        const std::string_view chunk = View(data + pos, 8 + length);
        const std::string_view body = View(data + pos + 8, length);
        pos = std::min(end, pos + 8 + length + (length & 1));
        if (type == "EXIF") {
            layout.exif.push_back({"chunk EXIF", body});
            continue;
        }
        if (type == "XMP ") {
            layout.xmp.push_back({"chunk XMP", body});
            continue;
        }
        if (type == "VP8X" && length >= 1) {
            std::string& flags = layout.storage.emplace_back(body);
            flags[0] = static_cast<char>(flags[0] & ~kWebPMetadataFlags);
            layout.parts.push_back({"chunk VP8X", flags});
            header = true;
            continue;
        }
        if (!header) {
            std::string implied = ImpliedWebPHeader(type, body);
            if (!implied.empty()) {
                layout.parts.push_back({"chunk VP8X", layout.storage.emplace_back(std::move(implied))});
                header = true;
            }
        }
        layout.parts.push_back({"chunk " + Trimmed(type), chunk});
    }
    if (pos < size)
        layout.parts.push_back({"after the chunks", View(data + pos, size - pos)});
}

} // namespace

std::vector<ImiIptcDataset> ImiReadIptcDatasets(std::string_view bytes)
{
    std::vector<ImiIptcDataset> datasets;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t pos = 0;
    while (bytes.size() - pos >= 5) {
        // Bytes between datasets are passed over, as Exiv2 does.
        if (p[pos] != 0x1C) {
            ++pos;
            continue;
        }
        ImiIptcDataset d;
        d.record = p[pos + 1];
        d.tag = p[pos + 2];
        std::size_t length = Be16(p + pos + 3);
        pos += 5;
        if (length & 0x8000) {
            // An extended dataset: the next n bytes give the length.
            const std::size_t n = length & 0x7FFF;
            if (n > 4 || bytes.size() - pos < n)
                break;
            length = 0;
            for (std::size_t i = 0; i < n; ++i)
                length = length << 8 | p[pos + i];
            pos += n;
        }
        if (length > bytes.size() - pos)
            break;
        d.bytes.assign(bytes.substr(pos, length));
        pos += length;
        datasets.push_back(std::move(d));
    }
    return datasets;
}

bool ImiReadImageResources(std::string_view bytes, const std::string& label, std::vector<ImiIptcBlock>& iptc,
                           std::vector<ImiFilePart>* parts)
{
    // Checked whole first, so that a broken block adds no parts, without a
    // list of what may be a great many resources.
    std::size_t end = 0;
    if (ScanResources(bytes, end, nullptr) != Scan::Whole)
        return false;
    Resource r;
    for (std::size_t pos = 0; pos < bytes.size(); pos = r.end) {
        ReadResource(bytes, pos, r);
        const std::string_view data = bytes.substr(r.data, r.length);
        if (r.id == 0x0404)
            iptc.push_back({label, ImiReadIptcDatasets(data), data});
        else if (parts)
            parts->push_back({label, bytes.substr(r.begin, r.end - r.begin), true, r.id});
    }
    return true;
}

std::string ImiFilePart::Name() const
{
    return resource ? label + " 8BIM 0x" + Hex(id, 4) : label;
}

bool ImiReadImageResource(std::string_view bytes, std::uint16_t& id, std::string_view& data)
{
    std::vector<Resource> resources;
    if (!SplitResources(bytes, resources) || resources.size() != 1)
        return false;
    id = resources.front().id;
    data = bytes.substr(resources.front().data, resources.front().length);
    return true;
}

std::string ImiIptcDigest(std::string_view block)
{
    const QByteArray md5 = QCryptographicHash::hash(
        QByteArrayView(block.data(), static_cast<qsizetype>(block.size())), QCryptographicHash::Md5);
    return std::string(md5.constData(), static_cast<std::size_t>(md5.size()));
}

void ImiReadFileLayout(const std::uint8_t* data, std::size_t size, ImiFileLayout& layout)
{
    layout = ImiFileLayout();
    if (!data || size == 0)
        return;
    ReadJpeg(data, size, layout);
    if (layout.container == ImiContainer::Other)
        ReadPng(data, size, layout);
    if (layout.container == ImiContainer::Other)
        ReadJp2(data, size, layout);
    if (layout.container == ImiContainer::Other)
        ReadPsd(data, size, layout);
    if (layout.container == ImiContainer::Other)
        ReadWebP(data, size, layout);
}

bool ImiRestoreJp2Header(std::string_view original, std::vector<std::uint8_t>& rewritten)
{
    const std::string_view now(reinterpret_cast<const char*>(rewritten.data()), rewritten.size());
    if (!StartsWith(original, kJp2Signature) || !StartsWith(now, kJp2Signature))
        return false;
    const auto header = [](std::string_view file) -> std::string_view {
        std::vector<Jp2Box> boxes;
        WalkJp2Boxes(file, boxes);
        for (const Jp2Box& b : boxes)
            if (b.type == "jp2h")
                return b.whole;
        return {};
    };
    const std::string_view before = header(original);
    const std::string_view after = header(now);
    if (before.empty() || after.empty())
        return false;
    if (before == after)
        return true;
    const std::size_t at = static_cast<std::size_t>(after.data() - now.data());
    std::vector<std::uint8_t> mended;
    mended.reserve(rewritten.size() - after.size() + before.size());
    mended.insert(mended.end(), rewritten.begin(), rewritten.begin() + static_cast<long>(at));
    mended.insert(mended.end(), before.begin(), before.end());
    mended.insert(mended.end(), rewritten.begin() + static_cast<long>(at + after.size()), rewritten.end());
    rewritten.swap(mended);
    return true;
}

namespace {

// The resource streams of a JPEG or Photoshop file; Other for any other file.
ImiContainer ResourceStreams(std::string_view file, std::vector<ResourceStream>& streams)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    std::vector<JpegSegment> segments;
    std::size_t rest = 0;
    if (WalkJpeg(data, file.size(), segments, rest)) {
        streams = JpegResourceStreams(segments);
        return ImiContainer::Jpeg;
    }
    std::size_t at = 0, length = 0;
    if (PsdResourceSection(data, file.size(), at, length)) {
        ResourceStream& stream = streams.emplace_back();
        stream.begin = at;
        stream.end = at + 4 + length;
        stream.bytes.assign(file.substr(at + 4, length));
        return ImiContainer::Psd;
    }
    return ImiContainer::Other;
}

// A stream's resources as pieces that may be replaced one by one.
struct ResourceList {
    std::vector<std::uint16_t> ids;
    std::vector<std::string_view> records; // whole, padding included
    bool changed = false;
};

struct ResourceAt {
    std::size_t stream = 0;
    std::size_t index = 0;
};

// Where resources with the id lie, in file order.
std::vector<ResourceAt> FindResources(const std::vector<ResourceList>& lists, std::uint16_t id)
{
    std::vector<ResourceAt> found;
    for (std::size_t s = 0; s < lists.size(); ++s)
        for (std::size_t i = 0; i < lists[s].ids.size(); ++i)
            if (lists[s].ids[i] == id)
                found.push_back({s, i});
    return found;
}

std::vector<ResourceList> ListResources(const std::vector<ResourceStream>& streams)
{
    std::vector<ResourceList> lists(streams.size());
    for (std::size_t s = 0; s < streams.size(); ++s) {
        std::vector<Resource> resources;
        if (!SplitResources(streams[s].bytes, resources))
            continue; // left as it is
        for (const Resource& r : resources) {
            lists[s].ids.push_back(r.id);
            lists[s].records.push_back(std::string_view(streams[s].bytes).substr(r.begin, r.end - r.begin));
        }
    }
    return lists;
}

std::string_view DataOf(std::string_view record)
{
    std::uint16_t id = 0;
    std::string_view data;
    ImiReadImageResource(record, id, data);
    return data;
}

// The first IPTC digest resource of a stream that holds value, or none.
std::optional<std::size_t> DigestIn(const ResourceList& list, std::string_view value)
{
    for (std::size_t i = 0; i < list.ids.size(); ++i)
        if (list.ids[i] == 0x0425 && DataOf(list.records[i]) == value)
            return i;
    return std::nullopt;
}

// Resources as APP13 segments. A segment never ends where the resources
// before it are whole unless they all are: a reader would take what follows
// for another block (Exiv2 splits them so too).
void AppendPhotoshopSegments(std::string_view resources, std::vector<std::uint8_t>& out)
{
    constexpr std::size_t kMaxChunk = 0xFFFF - 2 - kPhotoshopId.size();
    std::vector<Resource> list;
    const bool split = SplitResources(resources, list);
    std::size_t next = 0;
    // Whether the resources before end are whole (their last one may lack its padding).
    const auto wholeBefore = [&](std::size_t end) {
        if (!split) {
            std::vector<Resource> probe;
            return SplitResources(resources.substr(0, end), probe);
        }
        while (next < list.size() && list[next].end < end)
            ++next;
        return next < list.size() && (list[next].end == end || list[next].data + list[next].length == end);
    };
    std::size_t pos = 0;
    while (pos < resources.size()) {
        std::size_t n = std::min(kMaxChunk, resources.size() - pos);
        if (pos + n < resources.size() && wholeBefore(pos + n))
            n -= 8; // a resource takes at least 12 bytes: no boundary there
        const std::size_t length = 2 + kPhotoshopId.size() + n;
        out.insert(out.end(), {0xFF, 0xED, static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length & 0xFF)});
        out.insert(out.end(), kPhotoshopId.begin(), kPhotoshopId.end());
        out.insert(out.end(), resources.begin() + static_cast<long>(pos),
                   resources.begin() + static_cast<long>(pos + n));
        pos += n;
    }
}

} // namespace

namespace {

// Mends now, the resource lists of a rewritten file, from was, the
// original's, as mend asks. Photoshop's IPTC digest is of the IPTC blocks
// iptcBefore and iptcAfter, or, when they are empty, of the first IPTC
// resources. digestRecord holds the bytes of a new digest resource.
void MendResourceLists(const std::vector<ResourceList>& was, std::vector<ResourceList>& now,
                       const ImiResourceMend& mend, std::string_view iptcBefore, std::string_view iptcAfter,
                       std::string& digestRecord)
{
    const auto replace = [&](const ResourceAt& at, std::string_view record) {
        std::string_view& piece = now[at.stream].records[at.index];
        if (piece != record) {
            piece = record;
            now[at.stream].changed = true;
        }
    };
    if (mend.iptc) {
        // Paired in order; Exiv2 merging or dropping blocks is for the check to see.
        const std::vector<ResourceAt> from = FindResources(was, 0x0404);
        const std::vector<ResourceAt> to = FindResources(now, 0x0404);
        if (from.size() == to.size())
            for (std::size_t i = 0; i < from.size(); ++i)
                replace(to[i], was[from[i].stream].records[from[i].index]);
    }
    if (!mend.iptcCopy && FindResources(was, 0x0404).empty()) {
        for (ResourceList& list : now) {
            for (std::size_t i = list.ids.size(); i-- > 0;) {
                if (list.ids[i] == 0x0404) {
                    list.ids.erase(list.ids.begin() + static_cast<long>(i));
                    list.records.erase(list.records.begin() + static_cast<long>(i));
                    list.changed = true;
                }
            }
        }
    }
    if (mend.xmp) {
        const std::vector<ResourceAt> from = FindResources(was, 0x0424);
        const std::vector<ResourceAt> to = FindResources(now, 0x0424);
        if (!from.empty() && !to.empty()) {
            replace(to.front(), was[from.front().stream].records[from.front().index]);
        } else if (!from.empty() && !now.empty() && !now.front().records.empty()) {
            now.front().ids.push_back(0x0424);
            now.front().records.push_back(was[from.front().stream].records[from.front().index]);
            now.front().changed = true;
        }
    }
    if (!mend.digest)
        return;
    const std::vector<ResourceAt> from = FindResources(was, 0x0404);
    const std::vector<ResourceAt> to = FindResources(now, 0x0404);
    if (iptcBefore.empty() && iptcAfter.empty()) {
        if (from.empty() || to.empty())
            return;
        iptcBefore = DataOf(was[from.front().stream].records[from.front().index]);
        iptcAfter = DataOf(now[to.front().stream].records[to.front().index]);
    }
    // The digest that was current stays current; one that was not stays as it was.
    const std::string current = ImiIptcDigest(iptcBefore);
    if (std::none_of(was.begin(), was.end(), [&](const ResourceList& l) { return DigestIn(l, current); }))
        return;
    const std::size_t stream = to.empty() ? 0 : to.front().stream;
    const std::optional<std::size_t> kept =
        stream < now.size() ? DigestIn(now[stream], current) : std::nullopt;
    if (!kept)
        return;
    const std::string_view record = now[stream].records[*kept];
    digestRecord.assign(record.substr(0, record.size() - 16));
    digestRecord += ImiIptcDigest(iptcAfter);
    replace({stream, *kept}, digestRecord);
}

} // namespace

bool ImiMendImageResources(std::string_view original, std::string_view rewritten, const ImiResourceMend& mend,
                           std::vector<std::uint8_t>& mended)
{
    std::vector<ResourceStream> before, after;
    const ImiContainer container = ResourceStreams(original, before);
    if (container == ImiContainer::Other || ResourceStreams(rewritten, after) != container)
        return false;
    const std::vector<ResourceList> was = ListResources(before);
    std::vector<ResourceList> now = ListResources(after);
    std::string digestRecord; // outlives the pieces that point at it
    MendResourceLists(was, now, mend, {}, {}, digestRecord);
    if (std::none_of(now.begin(), now.end(), [](const ResourceList& l) { return l.changed; }))
        return false;

    std::vector<std::uint8_t> out;
    out.reserve(rewritten.size() + 1024);
    std::size_t pos = 0;
    for (std::size_t s = 0; s < after.size(); ++s) {
        if (!now[s].changed)
            continue;
        out.insert(out.end(), rewritten.begin() + static_cast<long>(pos),
                   rewritten.begin() + static_cast<long>(after[s].begin));
        std::string resources;
        for (std::string_view record : now[s].records)
            resources.append(record);
        if (container == ImiContainer::Jpeg) {
            AppendPhotoshopSegments(resources, out);
        } else {
            if (resources.size() > 0xFFFFFFFFu)
                return false;
            std::uint8_t length[4];
            WriteU32(length, static_cast<std::uint32_t>(resources.size()), IMI_BIG_ENDIAN);
            out.insert(out.end(), length, length + 4);
            out.insert(out.end(), resources.begin(), resources.end());
        }
        pos = after[s].end;
    }
    out.insert(out.end(), rewritten.begin() + static_cast<long>(pos), rewritten.end());
    mended.swap(out);
    return true;
}

bool ImiRemoveJpegMetadata(std::vector<std::uint8_t>& bytes, ImiJpegRemoval removal)
{
    const bool furtherIptc = removal == ImiJpegRemoval::FurtherIptc;
    bool iptcSeen = false;
    std::vector<JpegSegment> segments;
    std::size_t rest = 0;
    if (!WalkJpeg(bytes.data(), bytes.size(), segments, rest))
        return false;
    std::vector<std::uint8_t> kept(bytes.begin(), bytes.begin() + 2);
    kept.reserve(bytes.size());
    std::size_t pos = 2;
    for (const JpegSegment& s : segments) {
        // Bytes between segments (fill) stay.
        kept.insert(kept.end(), bytes.begin() + static_cast<long>(pos),
                    bytes.begin() + static_cast<long>(s.offset));
        pos = s.offset + s.size;
        if (!furtherIptc &&
            (s.kind == JpegKind::Exif || s.kind == JpegKind::Xmp || s.kind == JpegKind::XmpExtension))
            continue;
        std::vector<ImiIptcBlock> iptc;
        std::vector<ImiFilePart> others;
        const bool holdsIptc = s.kind == JpegKind::Photoshop &&
                               ImiReadImageResources(s.payload, {}, iptc, &others) && !iptc.empty();
        // The first segment that holds IPTC is the one Exiv2 wrote.
        const bool keep = !holdsIptc || (furtherIptc && !iptcSeen);
        iptcSeen = iptcSeen || holdsIptc;
        if (keep) {
            kept.insert(kept.end(), bytes.begin() + static_cast<long>(s.offset),
                        bytes.begin() + static_cast<long>(pos));
            continue;
        }
        if (others.empty())
            continue;
        std::string payload(kPhotoshopId);
        for (const ImiFilePart& o : others)
            payload.append(o.bytes);
        if (payload.size() + 2 > 0xFFFF)
            return false;
        kept.push_back(0xFF);
        kept.push_back(0xED);
        kept.push_back(static_cast<std::uint8_t>((payload.size() + 2) >> 8));
        kept.push_back(static_cast<std::uint8_t>(payload.size() + 2));
        kept.insert(kept.end(), payload.begin(), payload.end());
    }
    // The picture, then a FotoStation trailer without its IPTC records.
    std::size_t trailer = bytes.size();
    const std::vector<TrailerRecord> records = FotoStationTrailer(bytes.data(), bytes.size(), pos, trailer);
    kept.insert(kept.end(), bytes.begin() + static_cast<long>(pos),
                bytes.begin() + static_cast<long>(trailer));
    for (const TrailerRecord& r : records)
        if (r.type != kFotoStationIptc)
            kept.insert(kept.end(), bytes.begin() + static_cast<long>(r.offset),
                        bytes.begin() + static_cast<long>(r.offset + r.size));
    bytes.swap(kept);
    return true;
}

// ---- Forms Exiv2 0.27 changes ---------------------------------------------------------------

bool ImiRestoreJpegComments(std::string_view original, std::string_view rewritten,
                            std::vector<std::uint8_t>& mended)
{
    constexpr std::uint8_t kComment = 0xFE;
    const auto* was = reinterpret_cast<const std::uint8_t*>(original.data());
    const auto* now = reinterpret_cast<const std::uint8_t*>(rewritten.data());
    std::vector<JpegSegment> before, after;
    std::size_t restBefore = 0, restAfter = 0;
    const auto isComment = [](const JpegSegment& s) { return s.marker == kComment; };
    if (!WalkJpeg(was, original.size(), before, restBefore) ||
        std::none_of(before.begin(), before.end(), isComment) ||
        !WalkJpeg(now, rewritten.size(), after, restAfter))
        return false;
    const auto whole = [](const std::uint8_t* data, const JpegSegment& s) {
        return View(data + s.offset, s.size);
    };
    // The rewritten file's counterpart of an original segment that is no
    // comment: a block Exiv2 writes by its kind, any other segment by its
    // bytes (the k-th of equal ones); after.size() when it has none.
    const auto counterpart = [&](std::size_t i) {
        const JpegSegment& s = before[i];
        const bool byKind =
            s.kind == JpegKind::Exif || s.kind == JpegKind::Xmp || s.kind == JpegKind::Photoshop;
        std::size_t k = 0;
        for (std::size_t j = 0; j < i && !byKind; ++j)
            k += !isComment(before[j]) && whole(was, before[j]) == whole(was, s) ? 1 : 0;
        for (std::size_t j = 0; j < after.size(); ++j) {
            const JpegSegment& a = after[j];
            if (isComment(a))
                continue;
            if (byKind ? a.kind == s.kind : (whole(now, a) == whole(was, s) && k-- == 0))
                return j;
        }
        return after.size();
    };
    // Each comment goes before the counterpart of the first segment after it
    // that has one, or before the picture.
    std::vector<std::vector<std::size_t>> comments(after.size() + 1);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!isComment(before[i]))
            continue;
        std::size_t at = after.size();
        for (std::size_t t = i + 1; t < before.size() && at == after.size(); ++t)
            if (!isComment(before[t]))
                at = counterpart(t);
        comments[at].push_back(i);
    }
    std::vector<std::uint8_t> out;
    out.reserve(rewritten.size() + original.size() - restBefore);
    const auto append = [&](std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(rewritten.substr(0, after.empty() ? restAfter : after.front().offset));
    for (std::size_t j = 0; j <= after.size(); ++j) {
        for (std::size_t i : comments[j])
            append(whole(was, before[i]));
        if (j < after.size() && !isComment(after[j]))
            append(whole(now, after[j]));
    }
    append(rewritten.substr(restAfter));
    if (View(out.data(), out.size()) == rewritten)
        return false;
    mended.swap(out);
    return true;
}

bool ImiStorePngExifChunk(std::string_view original, std::string_view rewritten, std::string_view exif,
                          std::vector<std::uint8_t>& mended)
{
    std::vector<PngChunk> before, after;
    std::size_t endBefore = 0, endAfter = 0;
    if (!WalkPngChunks(original, before, endBefore) || !WalkPngChunks(rewritten, after, endAfter) ||
        exif.size() > 0x7FFFFFFFu)
        return false;
    const auto inOriginal = [&](const PngChunk& c) {
        return std::any_of(before.begin(), before.end(),
                           [&](const PngChunk& b) { return b.whole == c.whole; });
    };
    // Exiv2's EXIF chunk is one the original does not have: an EXIF text
    // chunk (0.27), an eXIf chunk in its own byte order (0.28).
    const auto written = std::find_if(after.begin(), after.end(), [&](const PngChunk& c) {
        return (IsPngExifText(c) || c.type == "eXIf") && !inOriginal(c);
    });
    if (written == after.end())
        return false;
    std::size_t at = static_cast<std::size_t>(written - after.begin());
    // Where the original's eXIf chunk lay before the image data: before the
    // chunk that followed it there.
    const auto isExif = [](const PngChunk& c) { return c.type == "eXIf" || IsPngExifText(c); };
    const auto idat =
        std::find_if(before.begin(), before.end(), [](const PngChunk& c) { return c.type == "IDAT"; });
    const auto own = std::find_if(before.begin(), idat, [](const PngChunk& c) { return c.type == "eXIf"; });
    const auto next = own == idat ? before.end() : std::find_if(own + 1, before.end(), std::not_fn(isExif));
    if (next != before.end()) {
        const auto there = std::find_if(after.begin(), after.end(),
                                        [&](const PngChunk& c) { return c.whole == next->whole; });
        if (there != after.end())
            at = static_cast<std::size_t>(there - after.begin());
    }
    std::string chunk(4, '\0');
    WriteU32(chunk.data(), static_cast<std::uint32_t>(exif.size()), IMI_BIG_ENDIAN);
    chunk += "eXIf";
    chunk.append(exif);
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    chunk.resize(chunk.size() + 4);
    WriteU32(chunk.data() + chunk.size() - 4, static_cast<std::uint32_t>(crc), IMI_BIG_ENDIAN);

    std::vector<std::uint8_t> out;
    out.reserve(rewritten.size() + chunk.size());
    const auto append = [&](std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(kPngSignature);
    for (std::size_t j = 0; j < after.size(); ++j) {
        if (j == at)
            append(chunk);
        // Exiv2's text chunk goes, and an eXIf chunk of the original it may have left.
        if (after.begin() + static_cast<long>(j) != written &&
            !(after[j].type == "eXIf" && inOriginal(after[j])))
            append(after[j].whole);
    }
    append(rewritten.substr(endAfter));
    mended.swap(out);
    return true;
}

namespace {

// One entry of a TIFF file's first directory: where it lies, its type and
// count, and where its value lies (in the entry when it fits there).
struct TiffEntry {
    std::size_t at = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::size_t value = 0;
    std::size_t size = 0;
};

// The byte order and the entries of IFD0 with the tags asked for; false when
// the file is no TIFF or its first directory does not fit.
bool ReadTiffEntries(std::string_view file, int& order, const std::vector<std::uint16_t>& tags,
                     std::map<std::uint16_t, TiffEntry>& entries)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    if (file.size() < 8 || (!StartsWith(file, "II") && !StartsWith(file, "MM")))
        return false;
    order = file[0] == 'I' ? IMI_LITTLE_ENDIAN : IMI_BIG_ENDIAN;
    const std::size_t ifd = ReadU32(p + 4, order);
    if (ifd > file.size() - 2)
        return false;
    const std::size_t n = ReadU16(p + ifd, order);
    if (n * 12 > file.size() - ifd - 2)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = ifd + 2 + 12 * i;
        const std::uint16_t tag = ReadU16(p + at, order);
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            continue;
        TiffEntry e;
        e.at = at;
        e.type = ReadU16(p + at + 2, order);
        e.count = ReadU32(p + at + 4, order);
        const std::uint64_t size = static_cast<std::uint64_t>(e.count) * ImiTiffTypeSize(e.type);
        e.size = static_cast<std::size_t>(size);
        e.value = size <= 4 ? at + 8 : ReadU32(p + at + 8, order);
        if (e.value > file.size() || size > file.size() - e.value)
            continue;
        entries[tag] = e;
    }
    return true;
}

// The length of an IPTC block without the padding after its last dataset.
std::size_t IptcLength(std::string_view block)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(block.data());
    std::size_t pos = 0;
    while (block.size() - pos >= 5 && p[pos] == 0x1C) {
        const std::size_t length = Be16(p + pos + 3);
        if (length & 0x8000 || length > block.size() - pos - 5)
            return block.size(); // an extended dataset: taken as it is
        pos += 5 + length;
    }
    return pos;
}

// Gives an entry of the file another type, count and value, where its value
// lies; false (nothing changed) when the value does not fit there.
bool SetTiffEntry(std::vector<std::uint8_t>& file, int order, const TiffEntry& e, std::uint16_t type,
                  std::string_view value)
{
    const std::size_t typeSize = ImiTiffTypeSize(type);
    if (typeSize == 0 || value.size() % typeSize != 0 || (value.size() > 4 && value.size() > e.size) ||
        (value.size() > 4) != (e.size > 4))
        return false;
    WriteU16(file.data() + e.at + 2, type, order);
    WriteU32(file.data() + e.at + 4, static_cast<std::uint32_t>(value.size() / typeSize), order);
    const std::size_t room = std::max<std::size_t>(e.size, 4);
    std::fill(file.begin() + static_cast<long>(e.value), file.begin() + static_cast<long>(e.value + room), 0);
    std::copy(value.begin(), value.end(), file.begin() + static_cast<long>(e.value));
    return true;
}

} // namespace

bool ImiMendTiffBlocks(std::string_view original, std::string_view rewritten, bool iptcKept,
                       std::vector<std::uint8_t>& mended)
{
    constexpr std::uint16_t kIptcNaa = 0x83BB;
    constexpr std::uint16_t kResources = 0x8649;
    constexpr std::uint16_t kDngPrivateData = 0xC634;
    int orderBefore = 0, order = 0;
    std::map<std::uint16_t, TiffEntry> was, now;
    const std::vector<std::uint16_t> tags = {kIptcNaa, kResources, kDngPrivateData};
    if (!ReadTiffEntries(original, orderBefore, tags, was) || !ReadTiffEntries(rewritten, order, tags, now) ||
        (was.empty() && now.empty()))
        return false;
    std::vector<std::uint8_t> out(rewritten.begin(), rewritten.end());
    const auto bytes = [](std::string_view file, const TiffEntry& e) { return file.substr(e.value, e.size); };

    // Writing a DNG in place (nothing grew), Exiv2 zeroes the count and the
    // offset of its private data (which holds the maker note) and leaves the
    // data where it was: the entry points at it again.
    if (was.count(kDngPrivateData) && now.count(kDngPrivateData) && original.size() == rewritten.size() &&
        order == orderBefore && now.at(kDngPrivateData).count == 0 && was.at(kDngPrivateData).count != 0) {
        const TiffEntry& before = was.at(kDngPrivateData);
        const std::size_t at = now.at(kDngPrivateData).at;
        std::copy(original.begin() + static_cast<long>(before.at + 2),
                  original.begin() + static_cast<long>(before.at + 12),
                  out.begin() + static_cast<long>(at + 2));
    }

    // The IPTC-NAA tag in its own type and length.
    std::string_view iptcBefore, iptcAfter;
    const bool naa = was.count(kIptcNaa) && now.count(kIptcNaa);
    if (naa) {
        const TiffEntry& before = was.at(kIptcNaa);
        const TiffEntry& after = now.at(kIptcNaa);
        iptcBefore = bytes(original, before);
        iptcAfter = bytes(rewritten, after);
        std::string_view value = iptcKept ? iptcBefore : iptcAfter.substr(0, IptcLength(iptcAfter));
        if (!iptcKept && ImiTiffTypeSize(before.type) != 1)
            value = iptcAfter; // in units of its type, padded as Exiv2 pads it
        if (SetTiffEntry(out, order, after, before.type, value))
            iptcAfter = value;
    }

    // Photoshop's resources as the original held them.
    if (was.count(kResources) && now.count(kResources)) {
        const TiffEntry& before = was.at(kResources);
        const TiffEntry& after = now.at(kResources);
        std::vector<ResourceList> listBefore(1), listAfter(1);
        std::vector<Resource> resources;
        const std::string_view oldBlock = bytes(original, before);
        const std::string_view newBlock = bytes(rewritten, after);
        if (SplitResources(oldBlock, resources)) {
            for (const Resource& r : resources) {
                listBefore[0].ids.push_back(r.id);
                listBefore[0].records.push_back(oldBlock.substr(r.begin, r.end - r.begin));
            }
        }
        if (SplitResources(newBlock, resources)) {
            for (const Resource& r : resources) {
                listAfter[0].ids.push_back(r.id);
                listAfter[0].records.push_back(newBlock.substr(r.begin, r.end - r.begin));
            }
        }
        ImiResourceMend mend;
        mend.iptc = iptcKept;
        mend.digest = !iptcKept;
        mend.iptcCopy = !naa;
        // Photoshop's digest is of the IPTC-NAA block, or of its own IPTC resource.
        const bool digestOfNaa = naa && DigestIn(listBefore[0], ImiIptcDigest(iptcBefore));
        std::string digestRecord;
        MendResourceLists(listBefore, listAfter, mend, digestOfNaa ? iptcBefore : std::string_view(),
                          digestOfNaa ? iptcAfter : std::string_view(), digestRecord);
        std::string block;
        for (std::string_view record : listAfter[0].records)
            block.append(record);
        if (ImiTiffTypeSize(before.type) != 1 || !SetTiffEntry(out, order, after, before.type, block))
            SetTiffEntry(out, order, after, ImiTiffTypeSize(before.type) == 1 ? before.type : after.type,
                         newBlock);
    }
    if (View(out.data(), out.size()) == rewritten)
        return false;
    mended.swap(out);
    return true;
}

} // namespace IMILib

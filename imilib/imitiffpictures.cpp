#include "imilib/imitiffpictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace IMILib {

namespace {

// No file has more; a damaged one that seems to is not walked further.
constexpr std::size_t kMaxDirectories = 256;
constexpr std::size_t kMaxEntries = 4096;
constexpr int kMaxSubIfdDepth = 4;

// The tags that say how a directory's data decodes: its size, samples,
// compression and layout, the colour filter of raw data, the DNG tags and
// Canon's raw slicing. The descriptive tags around them may change.
bool IsLayoutTag(std::uint16_t tag)
{
    switch (tag) {
    case 0x00fe: // NewSubfileType
    case 0x0100: // ImageWidth
    case 0x0101: // ImageLength
    case 0x0102: // BitsPerSample
    case 0x0103: // Compression
    case 0x0106: // PhotometricInterpretation
    case 0x010a: // FillOrder
    case 0x0115: // SamplesPerPixel
    case 0x0116: // RowsPerStrip
    case 0x011c: // PlanarConfiguration
    case 0x013d: // Predictor
    case 0x0140: // ColorMap
    case 0x0142: // TileWidth
    case 0x0143: // TileLength
    case 0x0152: // ExtraSamples
    case 0x0153: // SampleFormat
    case 0x015b: // JPEGTables
    case 0x0200: // JPEGProc
    case 0x0211: // YCbCrCoefficients
    case 0x0212: // YCbCrSubSampling
    case 0x0213: // YCbCrPositioning
    case 0x0214: // ReferenceBlackWhite
    case 0x828d: // CFARepeatPatternDim
    case 0x828e: // CFAPattern
        return true;
    case 0xc62f: // CameraSerialNumber,
    case 0xc630: // DNGLensInfo,
    case 0xc634: // DNGPrivateData (the camera's maker note) and
    case 0xc68b: // OriginalRawFileName: DNG tags, but no part of the picture
        return false;
    default:
        // Canon's raw tags, the DNG tags
        return (tag >= 0xc5d8 && tag <= 0xc7ff) || (tag >= 0xcd00 && tag <= 0xcdff);
    }
}

class CTiffReader {
public:
    explicit CTiffReader(std::string_view file) : m_file(file) {}

    bool Header(std::uint32_t& first)
    {
        if (m_file.size() < 8)
            return false;
        if (m_file.substr(0, 2) == "II")
            m_big = false;
        else if (m_file.substr(0, 2) == "MM")
            m_big = true;
        else
            return false;
        const std::uint16_t magic = U16(2);
        // TIFF 42; Olympus "RO" and "RS"; Panasonic 0x55
        if (magic != 42 && magic != 0x4f52 && magic != 0x5352 && magic != 0x55)
            return false;
        first = U32(4);
        return true;
    }

    // Reads the directory at offset into pictures (with its SubIFDs), answers
    // the next directory's offset, 0 at the end or when it cannot be read.
    std::uint32_t Directory(std::uint32_t offset, const std::string& label, bool page, int depth,
                            std::vector<ImiTiffPicture>& pictures)
    {
        if (offset == 0 || offset % 2 != 0 || !Fits(offset, 2) || m_visited.size() >= kMaxDirectories ||
            !m_visited.insert(offset).second)
            return 0;
        const std::size_t count = U16(offset);
        if (count == 0 || count > kMaxEntries || !Fits(offset + 2, count * 12 + 4))
            return 0;
        ImiTiffPicture picture;
        picture.label = label;
        picture.page = page;
        std::vector<std::uint64_t> stripOffsets, stripCounts, tileOffsets, tileCounts, jpegOffset, jpegLength;
        std::vector<std::uint64_t> subIfds;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = offset + 2 + i * 12;
            const std::uint16_t tag = U16(entry);
            const std::uint16_t type = U16(entry + 2);
            const std::uint32_t n = U32(entry + 4);
            const std::size_t size = ImiTiffTypeSize(type);
            if (size == 0 || n > m_file.size() / size)
                continue;
            const std::size_t bytes = size * n;
            const std::size_t at = bytes <= 4 ? entry + 8 : U32(entry + 8);
            if (!Fits(at, bytes))
                continue;
            switch (tag) {
            case 0x0111:
                stripOffsets = Numbers(type, n, at);
                break;
            case 0x0117:
                stripCounts = Numbers(type, n, at);
                break;
            case 0x0144:
                tileOffsets = Numbers(type, n, at);
                break;
            case 0x0145:
                tileCounts = Numbers(type, n, at);
                break;
            case 0x0201:
                jpegOffset = Numbers(type, n, at);
                break;
            case 0x0202:
                jpegLength = Numbers(type, n, at);
                break;
            case 0x014a:
                subIfds = Numbers(type, n, at);
                break;
            default:
                if (IsLayoutTag(tag))
                    picture.layout.emplace_back(tag, Text(type, n, at));
            }
        }
        const bool strips = AddData(stripOffsets, stripCounts, picture.data);
        const bool tiles = AddData(tileOffsets, tileCounts, picture.data);
        const bool jpeg = AddData(jpegOffset, jpegLength, picture.data);
        if (strips || tiles || jpeg) {
            std::sort(picture.layout.begin(), picture.layout.end());
            pictures.push_back(std::move(picture));
        }
        if (depth < kMaxSubIfdDepth) {
            for (std::size_t k = 0; k < subIfds.size(); ++k) {
                const std::string sub = label + ", SubIFD " + std::to_string(k + 1);
                std::uint32_t next =
                    Directory(static_cast<std::uint32_t>(subIfds[k]), sub, false, depth + 1, pictures);
                for (int chained = 2; next != 0; ++chained)
                    next = Directory(next, sub + "." + std::to_string(chained), false, depth + 1, pictures);
            }
        }
        return U32(offset + 2 + count * 12);
    }

private:
    bool Fits(std::size_t at, std::size_t n) const { return at <= m_file.size() && n <= m_file.size() - at; }

    std::uint16_t U16(std::size_t at) const
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(m_file.data() + at);
        return m_big ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                     : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(std::size_t at) const
    {
        const std::uint32_t a = U16(at), b = U16(at + 2);
        return m_big ? (a << 16 | b) : (b << 16 | a);
    }

    std::vector<std::uint64_t> Numbers(std::uint16_t type, std::uint32_t n, std::size_t at) const
    {
        std::vector<std::uint64_t> numbers;
        if (type != 3 && type != 4 && type != 13)
            return numbers;
        for (std::uint32_t i = 0; i < n; ++i)
            numbers.push_back(type == 3 ? U16(at + 2 * i) : U32(at + 4 * i));
        return numbers;
    }

    // Numbers as decimal text (the byte order and the integer width drop
    // out: a rewrite may store a SHORT as a LONG); other values as hex bytes
    // in reading order.
    std::string Text(std::uint16_t type, std::uint32_t n, std::size_t at) const
    {
        std::string text;
        char piece[32];
        const std::size_t size = ImiTiffTypeSize(type);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t p = at + i * size;
            switch (type) {
            case 3:
                std::snprintf(piece, sizeof piece, "%u,", static_cast<unsigned>(U16(p)));
                break;
            case 8:
                std::snprintf(piece, sizeof piece, "%d,",
                              static_cast<int>(static_cast<std::int16_t>(U16(p))));
                break;
            case 4:
            case 13:
                std::snprintf(piece, sizeof piece, "%u,", static_cast<unsigned>(U32(p)));
                break;
            case 9:
                std::snprintf(piece, sizeof piece, "%d,",
                              static_cast<int>(static_cast<std::int32_t>(U32(p))));
                break;
            case 5:
                std::snprintf(piece, sizeof piece, "%u/%u,", static_cast<unsigned>(U32(p)),
                              static_cast<unsigned>(U32(p + 4)));
                break;
            case 10:
                std::snprintf(piece, sizeof piece, "%d/%d,",
                              static_cast<int>(static_cast<std::int32_t>(U32(p))),
                              static_cast<int>(static_cast<std::int32_t>(U32(p + 4))));
                break;
            case 11:
                std::snprintf(piece, sizeof piece, "f%08x,", static_cast<unsigned>(U32(p)));
                break;
            case 12:
                std::snprintf(piece, sizeof piece, "d%08x%08x,",
                              static_cast<unsigned>(U32(m_big ? p : p + 4)),
                              static_cast<unsigned>(U32(m_big ? p + 4 : p)));
                break;
            default:
                std::snprintf(piece, sizeof piece, "%02x", static_cast<unsigned char>(m_file[p]));
            }
            text += piece;
        }
        return text;
    }

    // The stretches the offsets and lengths name; false when there are none
    // or they do not pair up (the directory's data is then not compared).
    bool AddData(const std::vector<std::uint64_t>& offsets, const std::vector<std::uint64_t>& lengths,
                 std::vector<std::string_view>& data) const
    {
        if (offsets.empty() || offsets.size() != lengths.size())
            return false;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            // Data cut short by the end of a damaged file is compared as far as it goes.
            const std::size_t at = std::min<std::uint64_t>(offsets[i], m_file.size());
            const std::size_t n = std::min<std::uint64_t>(lengths[i], m_file.size() - at);
            data.push_back(m_file.substr(at, n));
        }
        return true;
    }

    std::string_view m_file;
    bool m_big = false;
    std::set<std::uint32_t> m_visited;
};

} // namespace

std::size_t ImiTiffTypeSize(std::uint16_t type)
{
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

bool ImiTiffPicture::SameAs(const ImiTiffPicture& other, const std::set<std::uint16_t>& ignored) const
{
    if (page != other.page)
        return false;
    const auto kept = [&](const std::vector<std::pair<std::uint16_t, std::string>>& tags) {
        std::vector<std::pair<std::uint16_t, std::string>> list;
        for (const auto& t : tags)
            if (!ignored.count(t.first))
                list.push_back(t);
        return list;
    };
    if (kept(layout) != kept(other.layout))
        return false;
    // The same bytes, however they are cut into pieces.
    std::size_t i = 0, j = 0, a = 0, b = 0;
    for (;;) {
        while (i < data.size() && a == data[i].size())
            ++i, a = 0;
        while (j < other.data.size() && b == other.data[j].size())
            ++j, b = 0;
        if (i == data.size() || j == other.data.size())
            return i == data.size() && j == other.data.size();
        const std::size_t n = std::min(data[i].size() - a, other.data[j].size() - b);
        if (data[i].substr(a, n) != other.data[j].substr(b, n))
            return false;
        a += n;
        b += n;
    }
}

bool ImiReadTiffPictures(std::string_view file, std::vector<ImiTiffPicture>& pictures)
{
    pictures.clear();
    CTiffReader reader(file);
    std::uint32_t next = 0;
    if (!reader.Header(next))
        return false;
    for (int page = 1; next != 0; ++page)
        next = reader.Directory(next, "page " + std::to_string(page), true, 0, pictures);
    return true;
}

} // namespace IMILib

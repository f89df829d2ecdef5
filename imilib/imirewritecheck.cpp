#include "imilib/imirewritecheck.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"
#include "imilib/imiblockop.h"
#include "imilib/imifilelayout.h"
#include "imilib/imitiffpictures.h"
#include "imilib/imiwritehelper.h"
#include "imilib/imiwritereason.h"

namespace IMILib {

namespace {

using TagKey = std::pair<std::string, std::uint16_t>; // Exiv2 group name, tag

// ---- What a rewrite changes by design ---------------------------------------------------------
//
// The one list of what may differ between the metadata that was written and
// what the rebuilt file holds, and how the check follows each:
// - directory pointers (ExifTag, GPSTag, InteroperabilityTag, SubIFDs, the
//   maker note's place and its sub-directories): their values, the tags of
//   the directories they point at are compared one by one;
// - Exiv2's own record of a maker note it decoded (Exif.MakerNote.Offset and
//   ByteOrder): the maker note's tags are compared one by one;
// - offsets of data (StripOffsets, TileOffsets, JPEGInterchangeFormat, the
//   maker-note preview offsets): their values, when the check compares the
//   data they point at byte for byte (Exiv2 holds it, or the file is a TIFF
//   whose offsets count from its start); otherwise the value must stay;
// - the bytes of a maker note Exiv2 decoded: its tags are compared one by one;
// - the blocks EXIF carries in TIFF files (XMLPacket, IPTCNAA, ImageResources):
//   compared as XMP and IPTC.
// What the write stores besides the user's changes (a derived ApertureValue,
// the GPS version and datum; listed in imiimagewrite.cpp) comes as edits:
// it is part of what was written.

bool IsPointerTag(std::uint16_t tag)
{
    switch (tag) {
    case 0x8769: // ExifTag
    case 0x8825: // GPSTag
    case 0xa005: // InteroperabilityTag
    case 0x014a: // SubIFDs
        return true;
    default:
        return false;
    }
}

const char* const kPointerKeys[] = {"Exif.Nikon3.Preview"};

bool IsBlockInExif(const TagKey& key)
{
    return key.first == "Image" && (key.second == 0x02bc || key.second == 0x83bb || key.second == 0x8649);
}

// The length tag that goes with an offset tag in the same directory (of the
// standard ones: maker notes give their tags other meanings).
std::uint16_t LengthTagOf(const Exiv2::Exifdatum& d)
{
    if (Exiv2::ExifTags::isMakerGroup(d.groupName()))
        return 0;
    switch (d.tag()) {
    case 0x0111: // StripOffsets
        return 0x0117;
    case 0x0144: // TileOffsets
        return 0x0145;
    case 0x0201: // JPEGInterchangeFormat
        return 0x0202;
    default:
        return 0;
    }
}

// Maker-note tags that point at data Exiv2 does not follow: when Exiv2 moves
// or rebuilds such a maker note, the data is left behind.
const char* const kUnfollowedPointerKeys[] = {
    "Exif.Nikon3.ScanIFD", // a scanner's directory
    "Exif.Nikon1.0x0011",  // the preview directory of the older Nikon maker note
};

TagKey KeyOf(const char* key)
{
    const Exiv2::ExifKey k(key);
    return {k.groupName(), k.tag()};
}

// Keys the installed Exiv2 does not know are left out.
template <std::size_t N>
std::set<TagKey> KeySet(const char* const (&keys)[N])
{
    std::set<TagKey> set;
    for (const char* key : keys) {
        try {
            set.insert(KeyOf(key));
        } catch (const std::exception&) {
        }
    }
    return set;
}

// The datum's bytes in the given order. Both sides of an EXIF comparison use
// the rebuilt file's order: undefined bytes (a Unicode comment written as the
// file holds it) are never turned around, whatever their value type.
std::string BytesOf(const Exiv2::Metadatum& datum, Exiv2::ByteOrder order = Exiv2::bigEndian)
{
    const long size = datum.size();
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
        datum.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), order);
    return bytes;
}

std::string DataAreaOf(const Exiv2::Exifdatum& datum)
{
    if (datum.sizeDataArea() <= 0)
        return {};
    const Exiv2::DataBuf area(datum.dataArea());
    return std::string(reinterpret_cast<const char*>(ExivData(area)), ExivSize(area));
}

// A size Exiv2 gives (a long in 0.27, never negative; a size_t in 0.28).
template <typename T>
std::size_t NonNegative(T n)
{
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::string_view BytesView(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The datums of an EXIF block by key, in order (the k-th occurrence at k).
using ExifIndex = std::map<TagKey, std::vector<const Exiv2::Exifdatum*>>;

ExifIndex IndexOf(const Exiv2::ExifData& exif)
{
    ExifIndex index;
    for (const Exiv2::Exifdatum& d : exif)
        index[{d.groupName(), d.tag()}].push_back(&d);
    return index;
}

const Exiv2::Exifdatum* Find(const ExifIndex& index, const TagKey& key, std::size_t k)
{
    const auto it = index.find(key);
    return it != index.end() && k < it->second.size() ? it->second[k] : nullptr;
}

// The data an offset datum points at: its data area when Exiv2 holds one,
// else, in a TIFF file, the stretches its offsets and the matching lengths
// name. None when the check cannot find it.
struct DataBehind {
    std::string owned;
    std::vector<std::string_view> stretches;

    std::vector<std::string_view> Pieces() const
    {
        return stretches.empty() ? std::vector<std::string_view>{owned} : stretches;
    }
    // The same bytes, however they are cut into stretches.
    bool Equals(const std::vector<std::string_view>& other) const
    {
        const std::vector<std::string_view> mine = Pieces();
        std::size_t i = 0, j = 0, a = 0, b = 0;
        for (;;) {
            while (i < mine.size() && a == mine[i].size())
                ++i, a = 0;
            while (j < other.size() && b == other[j].size())
                ++j, b = 0;
            if (i == mine.size() || j == other.size())
                return i == mine.size() && j == other.size();
            const std::size_t n = std::min(mine[i].size() - a, other[j].size() - b);
            if (mine[i].substr(a, n) != other[j].substr(b, n))
                return false;
            a += n;
            b += n;
        }
    }
    bool operator==(const DataBehind& other) const { return Equals(other.Pieces()); }
};

bool IsOffsetDatum(const Exiv2::Exifdatum& d)
{
    return LengthTagOf(d) != 0 || d.sizeDataArea() > 0;
}

std::optional<DataBehind> DataOf(const ExifIndex& index, const Exiv2::Exifdatum& d, std::size_t k,
                                 std::string_view tiffFile)
{
    DataBehind data;
    if (d.sizeDataArea() > 0) {
        data.owned = DataAreaOf(d);
        return data;
    }
    const std::uint16_t lengthTag = LengthTagOf(d);
    const Exiv2::Exifdatum* lengths = lengthTag ? Find(index, {d.groupName(), lengthTag}, k) : nullptr;
    if (!lengths || lengths->count() != d.count())
        return std::nullopt;
    bool none = true;
    for (long i = 0; i < static_cast<long>(lengths->count()); ++i)
        none = none && ExivToInt64(*lengths, i) == 0;
    if (none)
        return data; // nothing behind it, wherever it points
    if (tiffFile.empty())
        return std::nullopt;
    for (long i = 0; i < static_cast<long>(d.count()); ++i) {
        const long offset = ExivToInt64(d, i);
        const long length = ExivToInt64(*lengths, i);
        if (offset < 0 || length < 0 || static_cast<std::size_t>(offset) > tiffFile.size() ||
            static_cast<std::size_t>(length) > tiffFile.size() - static_cast<std::size_t>(offset))
            return std::nullopt;
        data.stretches.push_back(
            tiffFile.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }
    return data;
}

// The IPTC blocks a TIFF file carries in IFD0, and the other image resources.
void ReadTiffBlocks(const Exiv2::ExifData& exif, Exiv2::ByteOrder order, std::deque<std::string>& storage,
                    std::vector<ImiIptcBlock>& iptc, std::vector<ImiFilePart>& parts)
{
    const auto naa = exif.findKey(Exiv2::ExifKey("Exif.Image.IPTCNAA"));
    if (naa != exif.end()) {
        const std::string& bytes = storage.emplace_back(BytesOf(*naa, order));
        iptc.push_back({naa->key(), ImiReadIptcDatasets(bytes), bytes});
    }
    const auto resources = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageResources"));
    if (resources != exif.end()) {
        const std::string& bytes = storage.emplace_back(BytesOf(*resources, order));
        if (!ImiReadImageResources(bytes, resources->key(), iptc, &parts))
            parts.push_back({resources->key(), bytes});
    }
}

struct Preview {
    std::string bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Every preview Exiv2's preview manager lists; none when it fails on the file.
std::optional<std::vector<Preview>> PreviewsOf(const Exiv2::Image& image)
{
    try {
        std::vector<Preview> previews;
        Exiv2::PreviewManager manager(image);
        for (const Exiv2::PreviewProperties& p : manager.getPreviewProperties()) {
            const Exiv2::PreviewImage preview = manager.getPreviewImage(p);
            previews.push_back({std::string(reinterpret_cast<const char*>(preview.pData()), preview.size()),
                                static_cast<std::uint32_t>(preview.width()),
                                static_cast<std::uint32_t>(preview.height())});
        }
        return previews;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string IptcName(const ImiIptcDataset& d)
{
    try {
        return Exiv2::IptcKey(d.tag, d.record).key();
    } catch (const std::exception&) {
        return "Iptc." + std::to_string(d.record) + "." + std::to_string(d.tag);
    }
}

// The first dataset of expected that actual lacks or holds otherwise (by
// dataset and occurrence), as a reason.
std::string FirstIptcDifference(const std::vector<ImiIptcDataset>& expected,
                                const std::vector<ImiIptcDataset>& actual)
{
    std::map<std::pair<int, int>, std::vector<const ImiIptcDataset*>> index;
    for (const ImiIptcDataset& d : actual)
        index[{d.record, d.tag}].push_back(&d);
    std::map<std::pair<int, int>, std::size_t> seen;
    for (const ImiIptcDataset& d : expected) {
        const std::size_t k = seen[{d.record, d.tag}]++;
        const auto& list = index[{d.record, d.tag}];
        if (k >= list.size())
            return ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::Datum, IptcName(d));
        if (list[k]->bytes != d.bytes)
            return ImiWriteFinding(ImiWriteHarm::Changed, ImiWriteSubject::Datum, IptcName(d));
    }
    return ImiWriteFinding(ImiWriteHarm::Reordered, ImiWriteSubject::IptcBlock, "IPTC");
}

// An XMP property that holds no text: an empty text, array or structure,
// or alternatives that are all empty.
bool IsEmptyXmp(const Exiv2::Xmpdatum& d)
{
    if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&d.value()))
        return std::all_of(alternatives->value_.begin(), alternatives->value_.end(),
                           [](const auto& a) { return a.second.empty(); });
    return d.count() == 0 || d.toString().empty();
}

std::vector<ImiIptcDataset> EncodedIptc(const Exiv2::IptcData& iptc)
{
    if (iptc.empty())
        return {};
    const Exiv2::DataBuf raw = Exiv2::IptcParser::encode(iptc);
    return ImiReadIptcDatasets(BytesView(ExivData(raw), ExivSize(raw)));
}

} // namespace

struct CImiRewriteCheck::Data {
    std::string_view file;
    bool tiff = false;
    bool cameraRaw = false;
    // A TIFF-based file's pictures, read without Exiv2 from the file as it was.
    std::vector<ImiTiffPicture> pictures;
    std::set<std::uint16_t> editedImageTags; // tags of image directories an edit changes
    Exiv2::ByteOrder order = Exiv2::littleEndian;
    ImiFileLayout layout; // of the file: its parts and blocks (TIFF: the image resources)
    bool blocksKnown = false;
    std::optional<std::vector<Preview>> previews; // none: Exiv2 could not list them
    std::string thumbnail;

    // The IPTC datasets Exiv2 read, found in the file's blocks [0, primary).
    bool iptcMatched = false;
    std::size_t primary = 0;
    std::vector<ImiIptcDataset> primaryBefore;
    std::vector<ImiIptcDataset> stored;  // each dataset Exiv2 read, as stored
    std::vector<ImiIptcDataset> dropped; // datasets of that block Exiv2 did not take, but repetitions
    std::vector<ImiIptcDataset> skipped; // every dataset of that block Exiv2 did not take

    // What was written.
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    std::vector<ImiIptcDataset> primaryAfter;
    Exiv2::XmpData xmp;
    std::string xmpPacket;
    bool xmpFromPacket = true;
    std::string thumbnailAfter;
    bool iptcReplaced = false;
    bool iptcKept = false;       // neither edited nor replaced: every block goes out as stored
    bool blocksReplaced = false; // any block operation
    // After a block operation: the previews the file's remaining metadata
    // points at (the others went with a replaced block).
    std::optional<std::vector<Preview>> previewsAfter;
    bool cleared = false;
};

CImiRewriteCheck::CImiRewriteCheck() : m(std::make_unique<Data>()) {}

CImiRewriteCheck::~CImiRewriteCheck() = default;

void CImiRewriteCheck::Begin(const Exiv2::Image& image, std::string_view file)
{
    m->file = file;
    m->tiff = ImiIsTiffContainer(image);
    m->cameraRaw = ImiIsCameraRaw(image);
    if (m->tiff)
        ImiReadTiffPictures(file, m->pictures);
    m->order = image.byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian : image.byteOrder();
    if (m->tiff) {
        ReadTiffBlocks(image.exifData(), m->order, m->layout.storage, m->layout.iptc, m->layout.parts);
        m->blocksKnown = true;
    } else {
        ImiReadFileLayout(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), m->layout);
        m->blocksKnown = m->layout.container != ImiContainer::Other;
    }
    m->previews = PreviewsOf(image);
    const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(image.exifData()).copy();
    m->thumbnail.assign(reinterpret_cast<const char*>(ExivData(thumbnail)), ExivSize(thumbnail));

    // Which blocks Exiv2 read its IPTC datasets from, and their stored bytes:
    // the fewest leading blocks in which every dataset it holds is found in
    // order with the same value (Exiv2 leaves out a repeated dataset that may
    // not repeat, and so loses it on write).
    const Exiv2::IptcData& iptc = image.iptcData();
    if (!m->blocksKnown)
        return;
    if (iptc.empty()) {
        m->iptcMatched = true;
        return;
    }
    std::vector<ImiIptcDataset> datasets;
    for (std::size_t n = 1; n <= m->layout.iptc.size() && !m->iptcMatched; ++n) {
        const std::vector<ImiIptcDataset>& add = m->layout.iptc[n - 1].datasets;
        datasets.insert(datasets.end(), add.begin(), add.end());
        std::vector<ImiIptcDataset> stored;
        std::vector<ImiIptcDataset> dropped;
        std::size_t j = 0;
        bool matched = true;
        for (const Exiv2::Iptcdatum& d : iptc) {
            while (j < datasets.size() && (datasets[j].record != d.record() || datasets[j].tag != d.tag()))
                dropped.push_back(datasets[j++]);
            if (j == datasets.size()) {
                matched = false;
                break;
            }
            ExivValuePtr value = Exiv2::Value::create(d.typeId());
            const std::string& raw = datasets[j].bytes;
            if (!value.get() || value->read(reinterpret_cast<const Exiv2::byte*>(raw.data()),
                                            static_cast<long>(raw.size()), Exiv2::bigEndian) != 0) {
                matched = false;
                break;
            }
            std::string read(static_cast<std::size_t>(value->size()), '\0');
            value->copy(reinterpret_cast<Exiv2::byte*>(read.data()), Exiv2::bigEndian);
            if (read != BytesOf(d)) {
                matched = false;
                break;
            }
            stored.push_back(datasets[j]);
            ++j;
        }
        if (!matched)
            continue;
        dropped.insert(dropped.end(), datasets.begin() + static_cast<long>(j), datasets.end());
        m->skipped = dropped;
        // A repetition of a dataset Exiv2 kept, byte for byte, says nothing more.
        const auto repeats = [&](const ImiIptcDataset& x) {
            std::size_t i = 0;
            for (const Exiv2::Iptcdatum& d : iptc) {
                if (d.record() == x.record && d.tag() == x.tag && stored[i].bytes == x.bytes)
                    return true;
                ++i;
            }
            return false;
        };
        dropped.erase(std::remove_if(dropped.begin(), dropped.end(), repeats), dropped.end());
        m->iptcMatched = true;
        m->primary = n;
        m->primaryBefore = datasets;
        m->stored = std::move(stored);
        m->dropped = std::move(dropped);
    }
}

void CImiRewriteCheck::KeepIptcBytes(Exiv2::IptcData& iptc) const
{
    if (!m->iptcMatched || m->stored.size() != static_cast<std::size_t>(iptc.count()))
        return;
    auto it = iptc.begin();
    for (const ImiIptcDataset& d : m->stored) {
        Exiv2::StringValue value;
        value.read(reinterpret_cast<const Exiv2::byte*>(d.bytes.data()), static_cast<long>(d.bytes.size()),
                   Exiv2::bigEndian);
        (it++)->setValue(&value);
    }
}

void CImiRewriteCheck::KeepRepeatedIptc(Exiv2::IptcData& iptc, const ImiImageEdits& edits)
{
    const bool replaced = std::any_of(edits.blockOps.begin(), edits.blockOps.end(), [](ImiBlockOp op) {
        return op == ImiBlockOp::Clear || op == ImiBlockOp::XmpToIptc;
    });
    if (!m->iptcMatched || m->skipped.empty() || replaced)
        return;
    const auto edited = [&](int record, int tag) {
        return std::any_of(edits.iptc.begin(), edits.iptc.end(),
                           [&](const ImiDatumEdit& e) { return e.record == record && e.tag == tag; });
    };
    constexpr int kEnvelope = 1, kCharacterSet = 90;
    if (edited(kEnvelope, kCharacterSet)) {
        // The new declaration stands for the block: a second one would contradict it.
        m->dropped.erase(std::remove_if(m->dropped.begin(), m->dropped.end(),
                                        [&](const ImiIptcDataset& d) {
                                            return d.record == kEnvelope && d.tag == kCharacterSet;
                                        }),
                         m->dropped.end());
        return;
    }
    const auto restored = [&](const ImiIptcDataset& d) {
        const auto it = std::find(m->dropped.begin(), m->dropped.end(), d);
        if (it != m->dropped.end())
            m->dropped.erase(it);
    };
    for (const ImiIptcDataset& d : m->skipped) {
        long last = -1;
        for (long i = 0; i < static_cast<long>(iptc.count()); ++i) {
            const Exiv2::Iptcdatum& x = *(iptc.begin() + i);
            if (x.record() == d.record && x.tag() == d.tag)
                last = i;
        }
        if (last < 0 || edited(d.record, d.tag))
            continue;
        ExivValuePtr value = Exiv2::Value::create((iptc.begin() + last)->typeId());
        if (!value.get() || value->read(reinterpret_cast<const Exiv2::byte*>(d.bytes.data()),
                                        static_cast<long>(d.bytes.size()), Exiv2::bigEndian) != 0)
            continue;
        // Exiv2 adds no second datum of a dataset that does not repeat: one
        // added as a dataset that does (Keywords) is then given its key.
        if (iptc.add(Exiv2::IptcKey(25, 2), value.get()) != 0)
            continue;
        *(iptc.end() - 1) = Exiv2::Iptcdatum(Exiv2::IptcKey(d.tag, d.record), value.get());
        std::rotate(iptc.begin() + last + 1, iptc.end() - 1, iptc.end());
        restored(d);
    }
    m->skipped.clear();
}

bool CImiRewriteCheck::Expect(const Exiv2::Image& image, const ImiImageEdits& edits, std::string& problem)
{
    // In a container the layout walk does not know (Exiv2 writes PGF, say)
    // the check would see the metadata only, never the picture.
    if (!m->blocksKnown) {
        problem = ImiWriteFailureText(ImiWriteFailure::PictureNotCheckable, image.mimeType());
        return false;
    }
    for (ImiBlockOp op : edits.blockOps)
        m->iptcReplaced = m->iptcReplaced || op == ImiBlockOp::Clear || op == ImiBlockOp::XmpToIptc;
    m->iptcKept = !m->iptcReplaced && edits.iptc.empty();
    m->blocksReplaced = !edits.blockOps.empty();
    if (m->blocksReplaced)
        m->previewsAfter = PreviewsOf(image);
    for (const ImiDatumEdit& e : edits.exif)
        if (ImiIsPictureStructure(e.group.c_str(), e.tag, false))
            m->editedImageTags.insert(e.tag);
    m->cleared = !edits.blockOps.empty() && edits.blockOps.back() == ImiBlockOp::Clear &&
                 edits.exif.empty() && edits.iptc.empty() && edits.thumbnail != ImiThumbnailEdit::Set;
    m->exif = image.exifData();
    m->iptc = image.iptcData();
    m->primaryAfter = EncodedIptc(image.iptcData());
    m->xmp = image.xmpData();
    m->xmpPacket = image.xmpPacket();
    m->xmpFromPacket = edits.xmpFromPacket;
    const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(image.exifData()).copy();
    m->thumbnailAfter.assign(reinterpret_cast<const char*>(ExivData(thumbnail)), ExivSize(thumbnail));
    // A TIFF file whose IPTC blocks say different things keeps them only while
    // IPTC is left alone: Exiv2 writes one block into both (and 0.27 has been
    // seen to read past the resources while doing so), so refuse before it writes.
    if (m->tiff && !m->iptcKept && !m->iptcReplaced) {
        for (const ImiIptcBlock& block : m->layout.iptc) {
            if (block.datasets != m->layout.iptc.front().datasets) {
                problem = ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::IptcBlock, block.label);
                return false;
            }
        }
    }
    if (m->iptcReplaced || !m->iptcMatched)
        return true;
    // A JPEG's or Photoshop file's block nobody edited goes back as it was
    // stored (the write helper puts it back, Check confirms it): what Exiv2
    // did not take of it is not lost there.
    const bool restored = m->iptcKept && (m->layout.container == ImiContainer::Jpeg ||
                                          m->layout.container == ImiContainer::Psd);
    if (!m->dropped.empty() && !restored) {
        problem = ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::Datum, IptcName(m->dropped.front()));
        return false;
    }
    // A dataset nobody edited goes out with the bytes it was stored with.
    std::set<std::pair<int, int>> edited;
    for (const ImiDatumEdit& e : edits.iptc)
        edited.insert({e.record, e.tag});
    std::map<std::pair<int, int>, std::vector<const ImiIptcDataset*>> written;
    for (const ImiIptcDataset& d : m->primaryAfter)
        written[{d.record, d.tag}].push_back(&d);
    std::map<std::pair<int, int>, std::size_t> seen;
    for (const ImiIptcDataset& d : m->stored) {
        const std::pair<int, int> key{d.record, d.tag};
        const std::size_t k = seen[key]++;
        if (edited.count(key))
            continue;
        const auto& list = written[key];
        if (k >= list.size() || list[k]->bytes != d.bytes) {
            problem = ImiWriteFinding(k >= list.size() ? ImiWriteHarm::Lost : ImiWriteHarm::Changed,
                                      ImiWriteSubject::Datum, IptcName(d));
            return false;
        }
    }
    return true;
}

namespace {

class CChecker {
public:
    CChecker(const CImiRewriteCheck::Data& before, const Exiv2::Image& back, std::string_view file)
        : m(before), m_back(back), m_file(file), m_expected(IndexOf(before.exif)),
          m_actual(IndexOf(back.exifData()))
    {
        if (m.tiff)
            ReadTiffBlocks(back.exifData(), back.byteOrder(), m_layout.storage, m_layout.iptc,
                           m_layout.parts);
        else
            ImiReadFileLayout(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), m_layout);
    }

    bool Run(std::string& problem)
    {
        return CheckPictures(problem) && CheckDataBehindOffsets(problem) && CheckPreviews(problem) &&
               CheckExif(problem) && CheckIptc(problem) && CheckXmp(problem) && CheckParts(problem) &&
               CheckCleared(problem);
    }

private:
    std::string_view TiffFile(bool before) const
    {
        if (!m.tiff)
            return {};
        return before ? m.file : m_file;
    }

    // Every picture of a TIFF-based file as the original holds it, read
    // from both files without Exiv2: its data byte for byte and the tags
    // that say how it decodes, whatever the operation.
    bool CheckPictures(std::string& problem)
    {
        if (!m.tiff || m.pictures.empty())
            return true;
        std::vector<ImiTiffPicture> back;
        ImiReadTiffPictures(m_file, back);
        std::vector<bool> used(back.size(), false);
        for (const ImiTiffPicture& p : m.pictures) {
            std::size_t i = 0;
            while (i < back.size() && (used[i] || !p.SameAs(back[i], m.editedImageTags)))
                ++i;
            if (i == back.size()) {
                problem = ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::Part, p.label);
                return false;
            }
            used[i] = true;
        }
        return true;
    }

    bool CheckDataBehindOffsets(std::string& problem)
    {
        std::map<TagKey, std::size_t> seen;
        for (const Exiv2::Exifdatum& d : m.exif) {
            const TagKey key{d.groupName(), d.tag()};
            const std::size_t k = seen[key]++;
            if (!IsOffsetDatum(d))
                continue;
            const std::optional<DataBehind> expected = DataOf(m_expected, d, k, TiffFile(true));
            if (!expected)
                continue; // its value is compared as any other
            const Exiv2::Exifdatum* other = Find(m_actual, key, k);
            const std::optional<DataBehind> actual =
                other ? DataOf(m_actual, *other, k, TiffFile(false)) : std::nullopt;
            if (!actual || !(*actual == *expected)) {
                problem = ImiWriteFinding(actual ? ImiWriteHarm::Changed : LossOf(), ImiWriteSubject::Datum,
                                          d.key());
                return false;
            }
        }
        return true;
    }

    // A preview of the original the rewritten file lacks, as a reason.
    std::string LostPreview(const Preview& p) const
    {
        std::map<TagKey, std::size_t> seen;
        for (const Exiv2::Exifdatum& d : m.exif) {
            const std::size_t k = seen[{d.groupName(), d.tag()}]++;
            if (!IsOffsetDatum(d))
                continue;
            const std::optional<DataBehind> data = DataOf(m_expected, d, k, TiffFile(true));
            if (data && data->Equals({p.bytes}))
                return ImiWriteFinding(LossOf(), ImiWriteSubject::Datum, d.key());
        }
        return ImiWriteFinding(LossOf(), ImiWriteSubject::Preview,
                               std::to_string(p.width) + "x" + std::to_string(p.height));
    }

    // Lost, or, in a JPEG whose EXIF block would not fit in its segment with
    // everything it was to hold, no room for it: Exiv2 then drops the large
    // tags, previews first.
    ImiWriteHarm LossOf() const
    {
        constexpr std::size_t kExifSegmentRoom = 0xFFFF - 2 - 6;
        if (m.layout.container != ImiContainer::Jpeg)
            return ImiWriteHarm::Lost;
        // The block as a directory entry and the value of each datum, with
        // the data behind offsets (a decoded maker note counts by its tags).
        const bool decodedMakerNote =
            std::any_of(m.exif.begin(), m.exif.end(),
                        [](const Exiv2::Exifdatum& d) { return d.groupName() == "MakerNote"; });
        std::size_t size = 8;
        for (const Exiv2::Exifdatum& d : m.exif) {
            if (d.groupName() == "MakerNote" || (decodedMakerNote && d.key() == "Exif.Photo.MakerNote"))
                continue;
            const std::size_t value = NonNegative(d.size());
            size += 12 + (value > 4 ? value + (value & 1) : 0) + NonNegative(d.sizeDataArea());
        }
        return size > kExifSegmentRoom ? ImiWriteHarm::NoRoom : ImiWriteHarm::Lost;
    }

    bool CheckPreviews(std::string& problem)
    {
        // A block the user replaced takes its previews (XMP thumbnails, a
        // JPEG's EXIF thumbnail) with it; those the remaining metadata points
        // at stay (a TIFF's pages and previews, a raw file's maker note).
        const std::optional<std::vector<Preview>>& expected = m.blocksReplaced ? m.previewsAfter : m.previews;
        if (!expected)
            return true;
        std::optional<std::vector<Preview>> listed = PreviewsOf(m_back);
        if (!listed) {
            problem = ImiWriteFailureText(ImiWriteFailure::PreviewsUnreadable);
            return false;
        }
        std::vector<Preview>& back = *listed;
        bool thumbnailReplaced = !m.blocksReplaced && m.thumbnail != m.thumbnailAfter && !m.thumbnail.empty();
        for (const Preview& p : *expected) {
            if (thumbnailReplaced && p.bytes == m.thumbnail) {
                thumbnailReplaced = false;
                continue;
            }
            const auto it =
                std::find_if(back.begin(), back.end(), [&](const Preview& b) { return b.bytes == p.bytes; });
            if (it == back.end()) {
                problem = LostPreview(p);
                return false;
            }
            back.erase(it);
        }
        return true;
    }

    bool CheckExif(std::string& problem)
    {
        static const std::set<TagKey> pointers = KeySet(kPointerKeys);
        static const std::set<TagKey> unfollowed = KeySet(kUnfollowedPointerKeys);
        // Both sides in the rebuilt file's order (see BytesOf).
        const Exiv2::ByteOrder order =
            m_back.byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian : m_back.byteOrder();

        // A maker note that Exiv2 decoded is rebuilt from its tags, which are
        // compared one by one; one it could not decode must come back whole.
        const TagKey makerNote = KeyOf("Exif.Photo.MakerNote");
        const TagKey makerNoteOffset = KeyOf("Exif.MakerNote.Offset");
        const TagKey makerNoteOrder = KeyOf("Exif.MakerNote.ByteOrder");
        const bool decodedMakerNote = m_expected.count(makerNoteOffset) != 0;
        bool makerNoteMoved = false;
        std::string unfollowedKey;

        std::map<TagKey, std::size_t> seen;
        for (const Exiv2::Exifdatum& d : m.exif) {
            const TagKey key{d.groupName(), d.tag()};
            const std::size_t k = seen[key]++;
            if (unfollowed.count(key) && unfollowedKey.empty())
                unfollowedKey = d.key();
            if (IsBlockInExif(key) || key == makerNoteOrder)
                continue;
            const Exiv2::Exifdatum* other = Find(m_actual, key, k);
            if ((key == makerNote && decodedMakerNote) || key == makerNoteOffset) {
                makerNoteMoved = makerNoteMoved || !other || BytesOf(d, order) != BytesOf(*other, order);
                continue;
            }
            if (!other) {
                if (PointsAtNothing(key))
                    continue;
                problem = ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::Datum, d.key());
                return false;
            }
            const bool pointer =
                IsPointerTag(key.second) || pointers.count(key) || d.typeId() == Exiv2::tiffIfd;
            const bool offsetOfComparedData =
                IsOffsetDatum(d) && DataOf(m_expected, d, k, TiffFile(true)).has_value();
            if ((pointer || offsetOfComparedData) && other->count() == d.count())
                continue;
            if (other->typeId() != d.typeId() || other->count() != d.count() ||
                BytesOf(*other, order) != BytesOf(d, order)) {
                // An offset whose data the check cannot compare stands for that data.
                problem = ImiWriteFinding(IsOffsetDatum(d) ? ImiWriteHarm::Lost : ImiWriteHarm::Changed,
                                          ImiWriteSubject::Datum, d.key());
                return false;
            }
        }
        if (makerNoteMoved && !unfollowedKey.empty()) {
            problem = ImiWriteFinding(ImiWriteHarm::LeftBehind, ImiWriteSubject::Datum, unfollowedKey);
            return false;
        }
        return !decodedMakerNote || CheckMakerNoteBytes(Find(m_expected, makerNote, 0),
                                                        Find(m_actual, makerNote, 0), order, problem);
    }

    // A pointer to a directory that holds nothing (an empty GPS directory,
    // which Exiv2 does not write) points at nothing to lose.
    bool PointsAtNothing(const TagKey& key) const
    {
        if (key.first != "Image" && key.first != "Photo")
            return false;
        std::string_view directory;
        switch (key.second) {
        case 0x8769:
            directory = "Photo";
            break;
        case 0x8825:
            directory = "GPSInfo";
            break;
        case 0xa005:
            directory = "Iop";
            break;
        case 0x014a:
            directory = "SubImage";
            break;
        default:
            return false;
        }
        return std::none_of(m.exif.begin(), m.exif.end(), [&](const Exiv2::Exifdatum& d) {
            return d.groupName().rfind(directory, 0) == 0;
        });
    }

    // Exiv2 rebuilds a maker note it decoded from the tags it knows: bytes of
    // the note that none of them describes are not written. The values the
    // rebuilt note holds account for its bytes but for the offsets in its
    // directories, which change as it moves; a note that has lost more than
    // those can account for has lost data. (Zero bytes are padding, never data.)
    bool CheckMakerNoteBytes(const Exiv2::Exifdatum* before, const Exiv2::Exifdatum* after,
                             Exiv2::ByteOrder order, std::string& problem) const
    {
        if (!before || !after)
            return true;
        const std::string was = BytesOf(*before, order);
        const std::string now = BytesOf(*after, order);
        if (was == now)
            return true;
        const auto data = [](const std::string& bytes) {
            return static_cast<std::size_t>(
                std::count_if(bytes.begin(), bytes.end(), [](char c) { return c != 0; }));
        };
        std::string group;
        std::size_t offsets = 0; // the values whose bytes the rebuild may change: four per tag at most
        for (const Exiv2::Exifdatum& d : m.exif) {
            if (!Exiv2::ExifTags::isMakerGroup(d.groupName()) || d.groupName() == "MakerNote")
                continue;
            if (group.empty())
                group = d.groupName();
            offsets += 4;
        }
        constexpr std::size_t kSlack = 64; // the note's own header and next-directory pointers
        if (data(was) <= data(now) + offsets + kSlack)
            return true;
        problem = ImiMakerNoteBytesLost(group, was.size() > now.size() ? was.size() - now.size()
                                                                       : data(was) - data(now));
        return false;
    }

    bool CheckIptc(std::string& problem)
    {
        if (!m.blocksKnown || !m.iptcMatched || m.iptcReplaced) {
            // What Exiv2 reads back of it is all the check can compare.
            std::map<std::pair<int, int>, std::vector<std::string>> back;
            for (const Exiv2::Iptcdatum& d : m_back.iptcData())
                back[{d.record(), d.tag()}].push_back(BytesOf(d));
            std::map<std::pair<int, int>, std::size_t> seen;
            for (const Exiv2::Iptcdatum& d : m.iptc) {
                const std::size_t k = seen[{d.record(), d.tag()}]++;
                const auto& list = back[{d.record(), d.tag()}];
                if (k >= list.size()) {
                    problem = ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::Datum, d.key());
                    return false;
                }
                if (list[k] != BytesOf(d)) {
                    problem = ImiWriteFinding(ImiWriteHarm::Changed, ImiWriteSubject::Datum, d.key());
                    return false;
                }
            }
            // A replaced block leaves none of the old one anywhere in the file.
            if (m.iptcReplaced && m.blocksKnown) {
                for (const ImiIptcBlock& b : m_layout.iptc) {
                    if (!b.datasets.empty() && b.datasets != m.primaryAfter) {
                        problem = ImiWriteFinding(ImiWriteHarm::Stale, ImiWriteSubject::IptcBlock, b.label);
                        return false;
                    }
                }
            }
            return true;
        }
        if (m.iptcKept)
            return CheckIptcBytes(problem);
        // Every block by the stored bytes of its datasets: the one Exiv2 read
        // becomes what was written, a copy of it must follow, others stay.
        struct Expected {
            std::string label;
            const std::vector<ImiIptcDataset>* datasets;
            bool written; // the block Exiv2 writes
            bool copy;    // a copy of it that must follow
        };
        std::vector<Expected> expected;
        if (!m.primaryAfter.empty())
            expected.push_back({"the IPTC block", &m.primaryAfter, true, false});
        for (std::size_t i = m.primary; i < m.layout.iptc.size(); ++i) {
            const ImiIptcBlock& b = m.layout.iptc[i];
            if (m.primary > 0 && b.datasets == m.primaryBefore && m.primaryBefore != m.primaryAfter)
                expected.push_back({b.label, &m.primaryAfter, false, true});
            else
                expected.push_back({b.label, &b.datasets, false, false});
        }
        std::vector<const ImiIptcBlock*> actual;
        for (const ImiIptcBlock& b : m_layout.iptc)
            actual.push_back(&b);
        for (const Expected& e : expected) {
            if (e.datasets->empty() && !e.written)
                continue;
            const auto it = std::find_if(actual.begin(), actual.end(),
                                         [&](const ImiIptcBlock* b) { return b->datasets == *e.datasets; });
            if (it != actual.end()) {
                actual.erase(it);
                continue;
            }
            if (!e.written) {
                problem = ImiWriteFinding(e.copy ? ImiWriteHarm::Stale : ImiWriteHarm::Lost,
                                          ImiWriteSubject::IptcBlock, e.label);
                return false;
            }
            // The written block came back otherwise: name the first dataset
            // that differs in the block most like it.
            const ImiIptcBlock* closest = nullptr;
            for (const ImiIptcBlock* b : actual)
                if (!closest || b->datasets.size() == e.datasets->size())
                    closest = b;
            problem = closest ? FirstIptcDifference(*e.datasets, closest->datasets)
                              : ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::IptcBlock, "IPTC");
            return false;
        }
        // Further copies of what was written (Exiv2 puts it into every place a
        // TIFF file keeps IPTC in) are no loss.
        for (const ImiIptcBlock* b : actual) {
            if (b->datasets != m.primaryAfter && !b->datasets.empty()) {
                problem = ImiWriteFinding(ImiWriteHarm::Changed, ImiWriteSubject::IptcBlock, b->label);
                return false;
            }
        }
        return true;
    }

    // Nothing of IPTC was edited: every block comes back byte for byte as it
    // was stored (readers keep a digest of it). Further copies of the block
    // Exiv2 writes (into every place a TIFF file keeps IPTC in) are no loss.
    bool CheckIptcBytes(std::string& problem)
    {
        std::vector<const ImiIptcBlock*> actual;
        for (const ImiIptcBlock& b : m_layout.iptc)
            actual.push_back(&b);
        for (const ImiIptcBlock& b : m.layout.iptc) {
            if (b.datasets.empty())
                continue;
            const auto it = std::find_if(actual.begin(), actual.end(),
                                         [&](const ImiIptcBlock* a) { return a->bytes == b.bytes; });
            if (it != actual.end()) {
                actual.erase(it);
                continue;
            }
            const bool restated = std::any_of(actual.begin(), actual.end(), [&](const ImiIptcBlock* a) {
                return a->datasets == b.datasets;
            });
            problem = ImiWriteFinding(restated ? ImiWriteHarm::Restated : ImiWriteHarm::Lost,
                                      ImiWriteSubject::IptcBlock, b.label);
            return false;
        }
        for (const ImiIptcBlock* b : actual) {
            if (!b->datasets.empty() && b->datasets != m.primaryAfter) {
                problem = ImiWriteFinding(ImiWriteHarm::Changed, ImiWriteSubject::IptcBlock, b->label);
                return false;
            }
        }
        return true;
    }

    // Photoshop's IPTC digest follows an edited IPTC block when it was the
    // digest of the block before (the write helper sets it so).
    bool DigestFollowsIptc(const ImiFilePart& before, const ImiFilePart& after) const
    {
        std::uint16_t id = 0, otherId = 0;
        std::string_view was, now;
        if (m.iptcKept || m.layout.iptc.empty() || m_layout.iptc.empty() ||
            !ImiReadImageResource(before.bytes, id, was) ||
            !ImiReadImageResource(after.bytes, otherId, now) || id != 0x0425 || otherId != 0x0425 ||
            before.bytes.size() != after.bytes.size() ||
            before.bytes.substr(0, before.bytes.size() - was.size()) !=
                after.bytes.substr(0, after.bytes.size() - now.size()))
            return false;
        return was == ImiIptcDigest(m.layout.iptc.front().bytes) &&
               now == ImiIptcDigest(m_layout.iptc.front().bytes);
    }

    bool CheckXmp(std::string& problem)
    {
        if (m.xmpFromPacket) {
            if (m_back.xmpPacket() != m.xmpPacket) {
                problem = ImiWriteFinding(ImiWriteHarm::Changed, ImiWriteSubject::Part, "XMP packet");
                return false;
            }
            return true;
        }
        // Values by what they say: a property without text (a comment Exiv2
        // converted from an empty EXIF comment, which the XMP toolkit then
        // leaves out) says nothing, whether it is written or not.
        std::multiset<std::pair<std::string, std::string>> back;
        for (const Exiv2::Xmpdatum& d : m_back.xmpData())
            if (!IsEmptyXmp(d))
                back.insert({d.key(), d.toString()});
        for (const Exiv2::Xmpdatum& d : m.xmp) {
            if (IsEmptyXmp(d))
                continue;
            const auto it = back.find({d.key(), d.toString()});
            if (it == back.end()) {
                const bool kept =
                    std::any_of(back.begin(), back.end(), [&](const auto& b) { return b.first == d.key(); });
                problem = ImiWriteFinding(kept ? ImiWriteHarm::Changed : ImiWriteHarm::Lost,
                                          ImiWriteSubject::Datum, d.key());
                return false;
            }
            back.erase(it);
        }
        return true;
    }

    // Every part that is not metadata, in order, and the EXIF and XMP blocks
    // Exiv2 neither reads nor writes.
    bool CheckParts(std::string& problem)
    {
        for (const bool resources : {false, true}) {
            std::vector<const ImiFilePart*> before, after;
            for (const ImiFilePart& p : m.layout.parts)
                if (p.resource == resources)
                    before.push_back(&p);
            for (const ImiFilePart& p : m_layout.parts)
                if (p.resource == resources)
                    after.push_back(&p);
            for (std::size_t i = 0; i < before.size(); ++i) {
                if (i >= after.size() ||
                    (after[i]->bytes != before[i]->bytes && !DigestFollowsIptc(*before[i], *after[i]))) {
                    const bool changed = i < after.size() && after[i]->Name() == before[i]->Name();
                    problem = ImiWriteFinding(changed ? ImiWriteHarm::Changed : ImiWriteHarm::Lost,
                                              ImiWriteSubject::Part, before[i]->Name());
                    return false;
                }
            }
        }
        if (m.layout.multiPictureToEnd != m_layout.multiPictureToEnd) {
            problem = ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::Part, "APP2 MPF");
            return false;
        }
        if (m.cleared)
            return true;
        const auto keeps = [&](const std::vector<ImiFilePart>& list, const ImiFilePart& block) {
            return std::any_of(list.begin(), list.end(),
                               [&](const ImiFilePart& p) { return p.bytes == block.bytes; });
        };
        for (std::size_t i = 1; i < m.layout.exif.size(); ++i) {
            if (!keeps(m_layout.exif, m.layout.exif[i])) {
                problem = ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::Part, m.layout.exif[i].Name());
                return false;
            }
        }
        bool packet = false; // Exiv2's own: the first XMP packet
        for (const ImiFilePart& x : m.layout.xmp) {
            const bool extension = x.label.find("extended") != std::string::npos;
            if (!extension && !packet) {
                packet = true;
                continue;
            }
            if (!keeps(m_layout.xmp, x)) {
                problem = ImiWriteFinding(ImiWriteHarm::Lost, ImiWriteSubject::Part, x.Name());
                return false;
            }
        }
        return true;
    }

    // A file whose blocks were cleared holds none any more.
    bool CheckCleared(std::string& problem)
    {
        if (!m.cleared)
            return true;
        for (const Exiv2::Exifdatum& d : m_back.exifData()) {
            const std::string group = d.groupName();
            // A TIFF file's tags of its pictures stay (in a raw file with the
            // maker note, and the pointer to the EXIF directory that holds it).
            const bool picture = m.tiff && (ImiIsPictureStructure(group.c_str(), d.tag(), m.cameraRaw) ||
                                            (m.cameraRaw && group == "Image" && d.tag() == 0x8769));
            if (!picture) {
                problem = ImiWriteFinding(ImiWriteHarm::Kept, ImiWriteSubject::Datum, d.key());
                return false;
            }
        }
        if (!m_back.iptcData().empty() || !m_layout.iptc.empty()) {
            problem =
                ImiWriteFinding(ImiWriteHarm::Kept, ImiWriteSubject::IptcBlock,
                                m_layout.iptc.empty() ? std::string("IPTC") : m_layout.iptc.front().label);
            return false;
        }
        if (!m_back.xmpData().empty() || !m_layout.xmp.empty()) {
            problem = ImiWriteFinding(ImiWriteHarm::Kept, ImiWriteSubject::Part,
                                      m_layout.xmp.empty() ? std::string("XMP packet")
                                                           : m_layout.xmp.front().Name());
            return false;
        }
        if (!m_layout.exif.empty()) {
            problem =
                ImiWriteFinding(ImiWriteHarm::Kept, ImiWriteSubject::Part, m_layout.exif.front().Name());
            return false;
        }
        return true;
    }

    const CImiRewriteCheck::Data& m;
    const Exiv2::Image& m_back;
    std::string_view m_file;
    ExifIndex m_expected;
    ExifIndex m_actual;
    ImiFileLayout m_layout;
};

} // namespace

bool CImiRewriteCheck::Check(const std::uint8_t* data, std::size_t size, std::string& problem) const
{
    try {
        ExivImagePtr back = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (!back.get()) {
            problem = ImiWriteFailureText(ImiWriteFailure::NewFileUnreadable);
            return false;
        }
        back->readMetadata();
        return CChecker(*m, *back, BytesView(data, size)).Run(problem);
    } catch (const std::exception&) {
        problem = ImiWriteFailureText(ImiWriteFailure::NewFileUnreadable);
        return false;
    } catch (...) {
        problem = ImiWriteFailureText(ImiWriteFailure::NewFileUnreadable);
        return false;
    }
}

} // namespace IMILib

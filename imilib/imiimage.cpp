#include "imilib/imiimage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include <QLoggingCategory>

#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/image.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include "imilib/exifgroups.h"
#include "imilib/exiv2compat.h"
#include "imilib/imiconvert.h"
#include "imilib/imidatetime.h"
#include "imilib/imiinit.h"
#include "imilib/imiiptccharset.h"
#include "imilib/imivardate.h"
#include "imilib/imivarfactory.h"
#include "imilib/imivarfactory_tag.h"
#include "imilib/imivarint.h"
#include "imilib/imivarrational.h"
#include "imilib/imivartext.h"
#include "imilib/tagsregistryserver.h"
#include "imilib/xmppropertymap.h"

namespace IMILib {

namespace {

// Files that are no images or whose metadata is broken are routine: shown on request only.
Q_LOGGING_CATEGORY(lcImage, "orvella.image", QtWarningMsg)

// The File pseudo-tags in the order the reader adds them, with the ids the
// registry gives their paths.
enum FileTag {
    kFilePath,
    kFileName,
    kFileLocation,
    kFileExtension,
    kFileSize,
    kDateCreation,
    kDateLastAccess,
    kDateLastWrite
};

struct FileTagRow {
    const char* path;
    int tag;
};

constexpr FileTagRow kFileTags[] = {
    {"/File/Main/FilePath", 1},       {"/File/Main/FileName", 2},      {"/File/Main/FileLocation", 3},
    {"/File/Main/FileExtension", 4},  {"/File/Main/FileSize", 5},      {"/File/Main/DateCreation", 6},
    {"/File/Main/DateLastAccess", 7}, {"/File/Main/DateLastWrite", 8},
};

ImiTagId FileTagId(FileTag which)
{
    const FileTagRow& row = kFileTags[which];
    if (const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance())
        if (const ImiTagId id = server->GetIdByPath(row.path); id != 0)
            return id;
    // Without the registry the table's own ids still name the tags.
    return MakeTagId(IMI_FAMILY_FILE, 1, row.tag);
}

// A file time (UTC) as the local clock showed it; an invalid date for a time
// the file system does not know (the birth time on many file systems).
CImiDateTime LocalDateTime(ImiFileTime time)
{
    CImiDateTime date;
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    if (!time.ToUnix(seconds, nanoseconds)) {
        date.SetStatus(CImiDateTime::invalid);
        return date;
    }
    const std::time_t unixTime = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!::localtime_r(&unixTime, &tm) ||
        !date.SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec))
        date.SetStatus(CImiDateTime::invalid);
    return date;
}

// Our group number of an Exiv2 group name, remembering the last answer:
// datums of one directory follow each other.
class CExifGroupCache {
public:
    int Lookup(const std::string& name)
    {
        if (name != m_name) {
            m_name = name;
            m_group = ExifGroupFromExiv2(name);
        }
        return m_group;
    }

private:
    std::string m_name;
    int m_group = 0;
};

bool FitsInt(long value)
{
    return value >= 0 && value <= INT_MAX;
}

bool IsKnownTag(ImiTagId id)
{
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    return server && server->FindTag(id);
}

// Our type code of an IPTC dataset's Exiv2 type; 0 when there is none.
ImiTypeCode IptcTypeCode(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::string:
        return IMI_TYPE_ASCII;
    case Exiv2::date:
        return IMI_TYPE_IPTCDATE;
    case Exiv2::time:
        return IMI_TYPE_IPTCTIME;
    default: {
        ImiTypeCode code = {};
        return CImiType::TypeCodeFromExiv2(type, code) ? code : ImiTypeCode{};
    }
    }
}

// The value of a datum whose bytes (little-endian) are in raw. The registry's
// kind for the tag is taken when it is of the datum's own type and accepts the
// bytes; otherwise the plain kind of the datum's own type. A file may store a
// tag with another type than the registry lists (ImageWidth as Short where
// Long is registered): read with the registered kind, its bytes would be
// refused or misread. own 0 means the datum's type has no code of ours.
// registered is the registry's value for the tag (CreateVarForTag).
CImiRef<CImiVar> MakeValue(CImiRef<CImiVar> registered, ImiTypeCode own, const std::uint8_t* raw, int length,
                           long count)
{
    CImiRef<CImiVar> value = std::move(registered);
    if (value && (own == 0 || value->GetType().Equals(own)) &&
        value->SetRaw(raw, length, static_cast<int>(count), IMI_LITTLE_ENDIAN))
        return value;
    if (own == 0)
        return {};
    value = CreateVarForType(CImiType(own));
    if (value && value->SetRaw(raw, length, static_cast<int>(count), IMI_LITTLE_ENDIAN))
        return value;
    return {};
}

CImiRef<CImiVar> MakeValue(ImiTagId id, ImiTypeCode own, const std::vector<std::uint8_t>& raw, long count)
{
    return MakeValue(CreateVarForTag(id), own, raw.data(), static_cast<int>(raw.size()), count);
}

// CreateVarForTag for the EXIF datums of a file, remembering the registry's
// node of the last group: datums of one directory follow each other. The
// walk is CTagsRegistryServer::FindNodeByIds' from the group on.
class CExifValueFactory {
public:
    CImiRef<CImiVar> Create(ImiTagId id)
    {
        const std::uint32_t group = id >> 16;
        if (!m_haveGroup || group != m_group) {
            m_group = group;
            m_haveGroup = true;
            const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
            m_groupNode = server ? server->FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id)})
                                 : CImiRef<CTagsRegNode>();
        }
        CTagsRegNode* node = m_groupNode.Get();
        if (node && node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeAlias)))
            node = static_cast<CTagsRegNodeAlias*>(node)->GetTarget().Get();
        if (node && node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeContainer)))
            node = static_cast<CTagsRegNodeContainer*>(node)->PeekChildById(GetTagIdTag(id));
        const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(node);
        return tag ? CreateVarForTagType(tag->GetType(), id, tag->GetMinCount()) : CImiRef<CImiVar>();
    }

private:
    std::uint32_t m_group = 0;
    bool m_haveGroup = false;
    CImiRef<CTagsRegNode> m_groupNode;
};

// Exiv2's view of a file's bytes: Exiv2's memory IO in every answer, except
// that the bytes are read from the file as Exiv2 first asks for them (a JPEG
// parse needs only its first blocks). A file that changed under us reads as
// an error, which Exiv2 reports as a broken file.
class CFileBytesIo : public Exiv2::BasicIo {
public:
    CFileBytesIo(CImiFileBytes& bytes, std::string path)
        : m_bytes(bytes), m_size(static_cast<std::int64_t>(bytes.GetSize())), m_path(std::move(path))
    {}

    int open() override
    {
        m_position = 0;
        m_eof = false;
        return 0;
    }
    int close() override { return 0; }
    // Our image is never written through Exiv2 in this process.
    ExivIoSize write(const Exiv2::byte*, ExivIoSize) override { return 0; }
    ExivIoSize write(Exiv2::BasicIo&) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }
    void transfer(Exiv2::BasicIo&) override
    {
        throw Exiv2::Error(Exiv2::ErrorCode::kerFunctionNotSupported, "transfer");
    }

    Exiv2::DataBuf read(ExivIoSize rcount) override
    {
        Exiv2::DataBuf buffer(rcount);
        ExivShrink(buffer, static_cast<std::size_t>(read(ExivData(buffer), rcount)));
        return buffer;
    }
    ExivIoSize read(Exiv2::byte* buffer, ExivIoSize rcount) override
    {
        // A count past any position (a negative one before 0.28) reads nothing.
        const std::int64_t want = static_cast<std::int64_t>(rcount);
        const std::int64_t avail = std::max<std::int64_t>(m_size - m_position, 0);
        const std::int64_t allow = std::min(want, avail);
        if (allow <= 0) {
            m_eof = m_eof || want > avail;
            return 0;
        }
        if (Failed(m_bytes.Load(static_cast<std::uint64_t>(m_position), static_cast<std::uint64_t>(allow)))) {
            m_error = true;
            return 0;
        }
        std::memcpy(buffer, m_bytes.GetBuffer() + m_position, static_cast<std::size_t>(allow));
        m_position += allow;
        if (want > avail)
            m_eof = true;
        return static_cast<ExivIoSize>(allow);
    }
    int getb() override
    {
        if (m_position >= m_size) {
            m_eof = true;
            return EOF;
        }
        if (Failed(m_bytes.Load(static_cast<std::uint64_t>(m_position), 1))) {
            m_error = true;
            return EOF;
        }
        return m_bytes.GetBuffer()[m_position++];
    }
    int seek(ExivIoOffset offset, Position from) override
    {
        std::int64_t target = offset;
        if (from == cur)
            target = m_position + offset;
        else if (from == end)
            target = m_size + offset;
        if (target < 0)
            return 1;
        if (target > m_size) {
            m_eof = true;
            return 1;
        }
        m_position = target;
        m_eof = false;
        return 0;
    }
    Exiv2::byte* mmap(bool) override
    {
        if (Failed(m_bytes.LoadAll())) {
            m_error = true;
            throw Exiv2::Error(Exiv2::ErrorCode::kerFailedToReadImageData);
        }
        return m_bytes.GetBuffer();
    }
    int munmap() override { return 0; }
    ExivIoSize tell() const override { return static_cast<ExivIoSize>(m_position); }
    size_t size() const override { return static_cast<size_t>(m_size); }
    bool isopen() const override { return true; }
    int error() const override { return m_error ? 1 : 0; }
    bool eof() const override { return m_eof; }
    ExivIoPath path() const noexcept override { return m_path; }
    void populateFakeData() override {}

private:
    CImiFileBytes& m_bytes;
    const std::int64_t m_size;
    const std::string m_path;
    std::int64_t m_position = 0;
    bool m_eof = false;
    bool m_error = false;
};

// Opens the file at the IO's path and lets Exiv2 recognise it over the
// file's bytes: step 2 and 3 of CImiImage::Open, for either way of opening.
HRESULT OpenWithExiv2(CImiMemFileIo& io, std::unique_ptr<Exiv2::Image>& exiv2)
{
    const HRESULT hr = io.Open(IMI_IO_READ);
    if (Failed(hr))
        return hr;
    if (io.GetSize() > static_cast<std::uint64_t>(LONG_MAX))
        return IMI_E_OPEN_FAILED;
    const auto changed = [&io] {
        return io.GetFileBytes() && io.GetFileBytes()->HasChanged() ? IMI_E_FILE_CHANGED : IMI_E_OPEN_FAILED;
    };
    try {
        ExivIoPtr bytes(new CFileBytesIo(*io.GetFileBytes(), io.GetPath()));
        ExivImagePtr image = Exiv2::ImageFactory::open(std::move(bytes));
        // An unknown format, as Exiv2 reports it when it is given a buffer.
        if (!image.get())
            throw Exiv2::Error(Exiv2::ErrorCode::kerMemoryContainsUnknownImageType);
        exiv2.reset(image.release());
    } catch (const ExivError& e) {
        qCDebug(lcImage) << "Exiv2 cannot open" << QString::fromStdString(io.GetPath()) << e.what();
        return changed();
    } catch (const std::exception& e) {
        qCDebug(lcImage) << "Exiv2 cannot open" << QString::fromStdString(io.GetPath()) << e.what();
        return changed();
    } catch (...) {
        return changed();
    }
    return exiv2 ? S_OK : IMI_E_NO_IMAGE;
}

// Exiv2's readMetadata; false with Exiv2's words when it fails.
bool ReadWithExiv2(Exiv2::Image& exiv2, std::string& error)
{
    try {
        exiv2.readMetadata();
        return true;
    } catch (const std::exception& e) {
        // ExivError is a std::exception as well.
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    return false;
}

} // namespace

// What ReadMetadata asks of Exiv2 for the EXIF thumbnail: the kind Exiv2
// names and its bytes. Plain data, taken on any thread.
struct ImiThumbnailBytes {
    enum class Kind { None, Jpeg, Tiff };
    Kind kind = Kind::None;
    std::vector<std::uint8_t> bytes;
    bool failed = false; // Exiv2 raised an error
    std::string error;
};

// One EXIF datum as ReadMetadata takes it from Exiv2, in Exiv2's order.
struct ImiExifRecord {
    enum class Outcome : std::uint8_t { Listed, Skipped, UnknownGroup, Failed };
    Outcome outcome = Outcome::Skipped;
    int group = 0; // ours
    std::uint16_t tag = 0;
    ImiTypeCode own = {}; // the datum's own type; 0 for none of ours
    long count = 0;
    std::size_t offset = 0; // of its bytes (little-endian) in ImiExifData::bytes
    std::size_t size = 0;
    std::string exiv2Group;
    std::string error; // Failed: Exiv2's words
};

// The EXIF step of ReadMetadata as far as it asks Exiv2: every datum's key,
// type and bytes, and the thumbnail. Plain data, taken on any thread (the
// read-ahead does it right after the parse, where Exiv2's data is at hand).
struct ImiExifData {
    bool empty = true;
    std::vector<ImiExifRecord> records;
    std::vector<std::uint8_t> bytes;
    ImiThumbnailBytes thumbnail;
};

namespace {

// What the thumbnail step of ReadMetadata asks of Exiv2: the kind of the EXIF
// thumbnail by the extension Exiv2 gives it and, for a kind we keep, its bytes.
void ReadThumbnailBytes(const Exiv2::ExifData& exif, ImiThumbnailBytes& thumbnail)
{
    thumbnail = ImiThumbnailBytes();
    try {
        const Exiv2::ExifThumbC thumb(exif);
        const char* extension = thumb.extension();
        if (extension && std::strncmp(extension, ".jpg", 4) == 0)
            thumbnail.kind = ImiThumbnailBytes::Kind::Jpeg;
        else if (extension && std::strncmp(extension, ".tif", 4) == 0)
            thumbnail.kind = ImiThumbnailBytes::Kind::Tiff;
        if (thumbnail.kind == ImiThumbnailBytes::Kind::None)
            return;
        const Exiv2::DataBuf bytes = thumb.copy();
        if (ExivData(bytes) && ExivSize(bytes) > 0)
            thumbnail.bytes.assign(ExivData(bytes), ExivData(bytes) + ExivSize(bytes));
    } catch (const std::exception& e) {
        thumbnail.failed = true;
        thumbnail.error = e.what();
    } catch (...) {
        thumbnail.failed = true;
    }
}

// Takes what the EXIF step needs of Exiv2's EXIF data, with the checks it
// makes on the way and in their order.
void TakeExifData(const Exiv2::ExifData& exif, ImiExifData& data)
{
    data = ImiExifData();
    data.empty = exif.empty();
    if (data.empty)
        return;
    data.records.reserve(static_cast<std::size_t>(exif.count()));
    // Every value's bytes in one go: a maker note alone can be tens of kilobytes.
    std::size_t total = 0;
    for (const Exiv2::Exifdatum& datum : exif) {
        const long size = datum.size();
        if (size > 0 && FitsInt(size))
            total += static_cast<std::size_t>(size);
    }
    data.bytes.reserve(total);
    CExifGroupCache groups;
    for (const Exiv2::Exifdatum& datum : exif) {
        ImiExifRecord& record = data.records.emplace_back();
        try {
            const long size = datum.size();
            const long count = datum.count();
            if (size <= 0 || !FitsInt(size) || !FitsInt(count))
                continue; // skipped
            record.exiv2Group = datum.groupName();
            record.group = groups.Lookup(record.exiv2Group);
            if (record.group == 0) {
                record.outcome = ImiExifRecord::Outcome::UnknownGroup;
                continue;
            }
            record.tag = datum.tag();
            record.offset = data.bytes.size();
            data.bytes.resize(record.offset + static_cast<std::size_t>(size));
            if (static_cast<long>(datum.copy(data.bytes.data() + record.offset, Exiv2::littleEndian)) !=
                size) {
                data.bytes.resize(record.offset);
                continue; // skipped
            }
            record.size = static_cast<std::size_t>(size);
            record.count = count;
            if (!CImiType::TypeCodeFromExiv2(datum.typeId(), record.own))
                record.own = {};
            record.outcome = ImiExifRecord::Outcome::Listed;
        } catch (const std::exception& e) {
            // ExivError is a std::exception as well.
            record.outcome = ImiExifRecord::Outcome::Failed;
            record.error = e.what();
        } catch (...) {
            record.outcome = ImiExifRecord::Outcome::Failed;
        }
    }
    ReadThumbnailBytes(exif, data.thumbnail);
}

} // namespace

// ---- CImiParsedFile -------------------------------------------------------------------------

std::unique_ptr<CImiParsedFile> CImiParsedFile::Parse(const std::string& path)
{
    ImiLibInitialize();
    std::unique_ptr<CImiParsedFile> parsed(new CImiParsedFile());
    parsed->m_io.SetPath(path);
    parsed->m_openResult = OpenWithExiv2(parsed->m_io, parsed->m_exiv2);
    // ReadMetadata's steps, in its order, on an image that opened: the check
    // that the file is unchanged, the file's times, Exiv2's parse, and the
    // thumbnail when there is EXIF data.
    CImiMemFileIo& io = parsed->m_io;
    if (Failed(parsed->m_openResult) || !parsed->m_exiv2 || io.GetSize() == 0)
        return parsed;
    parsed->m_parsed = true;
    parsed->m_unchanged = io.IsUnchanged();
    if (!parsed->m_unchanged)
        return parsed;
    io.GetFileTimes(parsed->m_times[0], parsed->m_times[1], parsed->m_times[2]);
    parsed->m_readOk = ReadWithExiv2(*parsed->m_exiv2, parsed->m_readError);
    if (parsed->m_readOk) {
        parsed->m_exif = std::make_unique<ImiExifData>();
        TakeExifData(parsed->m_exiv2->exifData(), *parsed->m_exif);
    }
    return parsed;
}

CImiParsedFile::~CImiParsedFile() = default;

std::uint64_t CImiParsedFile::GetLoadedBytes() const
{
    const CImiFileBytes* bytes = m_io.GetFileBytes();
    return bytes ? bytes->GetLoadedBytes() : 0;
}

// ---- CImiImage ------------------------------------------------------------------------------

CImiImage::CImiImage() = default;

CImiImage::~CImiImage()
{
    // Exiv2 reads the file's bytes: release it before they go.
    m_exiv2.reset();
    if (m_io.IsOpen())
        m_io.Close();
}

HRESULT CImiImage::Open(const std::string& path)
{
    ImiLibInitialize();
    if (m_io.IsOpen())
        return IMI_E_ALREADY_OPEN;
    m_io.SetPath(path);
    return OpenWithExiv2(m_io, m_exiv2);
}

HRESULT CImiImage::Open(std::unique_ptr<CImiParsedFile> parsed)
{
    if (!parsed)
        return E_POINTER;
    if (m_io.IsOpen())
        return IMI_E_ALREADY_OPEN;
    // The Exiv2 image reads the bytes that the IO keeps where they are when it moves.
    m_io = std::move(parsed->m_io);
    m_exiv2 = std::move(parsed->m_exiv2);
    const HRESULT hr = parsed->m_openResult;
    if (parsed->m_parsed)
        m_parse = std::move(parsed);
    return hr;
}

void CImiImage::Close()
{
    m_exiv2.reset();
    m_parse.reset();
    m_io.Close();
}

void CImiImage::Close(std::unique_ptr<CImiParsedFile>& closed)
{
    // What is left of the parse that came with the image goes as well.
    closed = m_parse ? std::move(m_parse) : std::unique_ptr<CImiParsedFile>(new CImiParsedFile());
    m_io.Close(closed->m_closedBytes);
    closed->m_exiv2 = std::move(m_exiv2);
}

HRESULT CImiImage::DecodeImage(QImage& picture, QSize scaledSize) const
{
    if (!m_io.IsOpen())
        return IMI_E_OPEN_FAILED;
    if (!m_io.IsUnchanged())
        return IMI_E_FILE_CHANGED;
    if (const HRESULT hr = m_io.LoadAll(); Failed(hr))
        return hr == IMI_E_FILE_CHANGED ? hr : IMI_E_DECODE_FAILED;
    if (!ImiDecodePicture(m_io.GetData(), static_cast<std::size_t>(m_io.GetSize()), IMI_PICTURE_UNKNOWN,
                          picture, scaledSize))
        return IMI_E_DECODE_FAILED;
    return S_OK;
}

ImiTagId CImiImage::GetXmpTagId(std::uint8_t schema, const std::string& name)
{
    return GetXmpPropertyTagId(schema, name);
}

int CImiImage::GetXmpSchemaNumber(const std::string& prefix)
{
    return FindXmpSchema(prefix);
}

HRESULT CImiImage::ReadMetadata()
{
    m_readPart = false;
    m_wanted.clear();
    return ReadMetadataWanted();
}

HRESULT CImiImage::ReadMetadata(const std::vector<ImiTagId>& only)
{
    m_wanted = only;
    // What the derived values are made from.
    if (std::find(only.begin(), only.end(), IMI_TAG_EXIF_APERTURE) != only.end())
        m_wanted.push_back(IMI_TAG_EXIF_FNUMBER);
    if (std::find(only.begin(), only.end(), IMI_TAG_EXIF_FOCALLENGTH35MM) != only.end())
        m_wanted.push_back(IMI_TAG_EXIF_FOCALLENGTH);
    std::sort(m_wanted.begin(), m_wanted.end());
    m_wanted.erase(std::unique(m_wanted.begin(), m_wanted.end()), m_wanted.end());
    m_readPart = true;
    const HRESULT result = ReadMetadataWanted();
    m_readPart = false;
    m_wanted.clear();
    m_metadataRead = false;
    m_readThumbnail.Reset();
    return result;
}

bool CImiImage::IsWanted(ImiTagId id) const
{
    return !m_readPart || std::binary_search(m_wanted.begin(), m_wanted.end(), id);
}

HRESULT CImiImage::ReadMetadataWanted()
{
    if (!m_io.IsOpen())
        return IMI_E_OPEN_FAILED;
    m_metadata.Reset();
    // An Open of a parsed file brought these steps done: the first read uses
    // them. What it holds stays with the image until it closes.
    CImiParsedFile* parse = m_parse && m_parse->m_parsed ? m_parse.get() : nullptr;
    if (m_parse)
        m_parse->m_parsed = false;
    if (m_io.GetSize() == 0)
        return IMI_E_NO_DATA;
    // What was read of a file that another program cut short or rewrote since
    // is no longer that file's metadata.
    if (parse ? !parse->m_unchanged : !m_io.IsUnchanged())
        return IMI_E_FILE_CHANGED;
    m_skips = ImiReadSkips();

    CImiRef<CImiMetadata> metadata(new CImiMetadata());
    m_metadata = metadata;
    if (parse) {
        AddFileTags(*metadata, parse->m_times);
    } else {
        ImiFileTime times[3];
        m_io.GetFileTimes(times[0], times[1], times[2]);
        AddFileTags(*metadata, times);
    }

    m_metadataRead = false;
    if (!m_exiv2)
        return IMI_E_READ_FAILED;
    std::string error;
    const bool read = parse ? parse->m_readOk : ReadWithExiv2(*m_exiv2, error);
    if (parse)
        error = parse->m_readError;
    if (!read) {
        qCDebug(lcImage) << "Exiv2 cannot read" << QString::fromStdString(m_io.GetPath())
                         << QString::fromStdString(error);
        const CImiFileBytes* bytes = m_io.GetFileBytes();
        return bytes && bytes->HasChanged() ? IMI_E_FILE_CHANGED : IMI_E_READ_FAILED;
    }
    m_metadataRead = true;
    m_xmpChanged = false;
    m_blockOps.clear();

    m_readThumbnail.Reset();
    if (parse && parse->m_exif) {
        ReadExif(*metadata, *parse->m_exif);
    } else {
        ImiExifData exif;
        TakeExifData(m_exiv2->exifData(), exif);
        ReadExif(*metadata, exif);
    }
    ReadIptc(*metadata);
    ReadXmp(*metadata);
    if (m_skips.errors > 0 || m_skips.thumbnailError)
        qCDebug(lcImage) << QString::fromStdString(m_io.GetPath()) << "read with" << m_skips.errors
                         << "failing datums";
    return S_OK;
}

void CImiImage::AddFileTags(CImiMetadata& metadata, const ImiFileTime (&times)[3]) const
{
    const auto add = [&](FileTag tag, const auto& make) {
        if (const ImiTagId id = FileTagId(tag); IsWanted(id))
            metadata.AddValue(id, make());
    };
    add(kFilePath, [&] { return CImiVarAscii(m_io.GetPath().c_str(), 0); });
    add(kFileName, [&] { return CImiVarAscii(m_io.GetFileName().c_str(), 0); });
    add(kFileLocation, [&] { return CImiVarAscii(m_io.GetFolder().c_str(), 0); });
    add(kFileExtension, [&] { return CImiVarAscii(m_io.GetExtension().c_str(), 0); });
    // The tag holds 32 bits: a bigger file shows the largest number it can.
    const std::uint64_t size = m_io.GetSize();
    add(kFileSize,
        [&] { return CImiVarLong(1, size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(size)); });
    add(kDateCreation, [&] { return CImiVarSysDateTime(LocalDateTime(times[0])); });
    add(kDateLastAccess, [&] { return CImiVarSysDateTime(LocalDateTime(times[1])); });
    add(kDateLastWrite, [&] { return CImiVarSysDateTime(LocalDateTime(times[2])); });
}

void CImiImage::ReadExif(CImiMetadata& metadata, ImiExifData& exif)
{
    if (exif.empty)
        return;
    CExifValueFactory values;
    for (ImiExifRecord& record : exif.records) {
        switch (record.outcome) {
        case ImiExifRecord::Outcome::Listed:
            break;
        case ImiExifRecord::Outcome::Skipped:
            ++m_skips.exif;
            continue;
        case ImiExifRecord::Outcome::UnknownGroup:
            ++m_skips.exif;
            ++m_skips.unknownGroups;
            continue;
        case ImiExifRecord::Outcome::Failed:
            ++m_skips.exif;
            ++m_skips.errors;
            qCDebug(lcImage) << "EXIF datum skipped:" << QString::fromStdString(record.error);
            continue;
        }
        const ImiTagId id = MakeTagId(IMI_FAMILY_EXIF, record.group, record.tag);
        if (!IsWanted(id))
            continue;
        try {
            CImiRef<CImiVar> value =
                MakeValue(values.Create(id), record.own, exif.bytes.data() + record.offset,
                          static_cast<int>(record.size), record.count);
            if (!value) {
                ++m_skips.exif;
                continue;
            }
            CImiMetadataItem& item = metadata.AddItem(id, std::move(value));
            item.SetModified(false);
            item.SetExiv2Group(std::move(record.exiv2Group));
        } catch (const std::exception& e) {
            ++m_skips.exif;
            ++m_skips.errors;
            qCDebug(lcImage) << "EXIF datum skipped:" << e.what();
        } catch (...) {
            ++m_skips.exif;
            ++m_skips.errors;
        }
    }
    if (!m_readPart)
        ReadThumbnail(exif.thumbnail);
    if (IsWanted(IMI_TAG_EXIF_APERTURE))
        DeriveAperture(metadata);
}

void CImiImage::ReadThumbnail(const ImiThumbnailBytes& bytes)
{
    if (bytes.failed) {
        m_skips.thumbnailError = true;
        qCDebug(lcImage) << "EXIF thumbnail not read:" << QString::fromStdString(bytes.error);
        return;
    }
    CImiRef<CImiThumbnail> thumbnail;
    if (bytes.kind == ImiThumbnailBytes::Kind::Jpeg)
        thumbnail = new CImiThumbnailCompressed();
    else if (bytes.kind == ImiThumbnailBytes::Kind::Tiff)
        thumbnail = new CImiThumbnailUncompressed();
    if (!thumbnail || bytes.bytes.empty())
        return;
    // Decoded when it is first shown: the folder reader never needs the
    // picture. A thumbnail that does not decode is kept all the same, with its bytes.
    if (thumbnail->SetOriginalBytes(bytes.bytes.data(), bytes.bytes.size())) {
        SetThumbnail(thumbnail);
        m_readThumbnail = thumbnail;
    }
}

void CImiImage::DeriveAperture(CImiMetadata& metadata) const
{
    if (metadata.FindItem(IMI_TAG_EXIF_APERTURE) != IMI_NO_POSITION)
        return;
    const CImiRef<CImiVar> fnumber = metadata.GetValue(IMI_TAG_EXIF_FNUMBER);
    if (!fnumber || !fnumber->IsClass(IMI_RUNTIME_CLASS(CImiVarRational)))
        return;
    CImiRational f;
    if (!static_cast<const CImiVarRational&>(*fnumber).GetRational(0, f))
        return;
    // Only a real f-number: 0/1, n/0 and the faster-than-f/1 lenses would give
    // no value or a negative one, which every edited file would then carry.
    const double fn = f.ToDouble();
    if (!std::isfinite(fn) || fn < 1.0)
        return;
    const double av = 2.0 * LogBase(2.0, fn);
    CImiRational aperture;
    if (!std::isfinite(av) || !DoubleToRational(av, 1, aperture))
        return;
    metadata.AddValue(IMI_TAG_EXIF_APERTURE, CImiVarRational(1, aperture.numerator, aperture.denominator));
}

void CImiImage::ReadIptc(CImiMetadata& metadata)
{
    const Exiv2::IptcData& iptc = m_exiv2->iptcData();
    if (iptc.empty())
        return;
    // Texts are held as UTF-8, whatever set the block declares.
    const ImiIptcCharset charset = ImiIptcCharsetOf(iptc);
    std::vector<std::uint8_t> buffer;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        try {
            const long size = datum.size();
            const long count = datum.count();
            if (size <= 0 || !FitsInt(size) || !FitsInt(count)) {
                ++m_skips.iptc;
                continue;
            }
            const ImiTagId id = MakeTagId(IMI_FAMILY_IPTC, datum.record(), datum.tag());
            if (!IsWanted(id))
                continue;
            // Datasets the registry does not know are not listed.
            if (!IsKnownTag(id)) {
                ++m_skips.iptc;
                continue;
            }
            buffer.resize(static_cast<std::size_t>(size));
            CImiRef<CImiVar> value;
            if (static_cast<long>(datum.copy(buffer.data(), Exiv2::littleEndian)) == size)
                value = MakeValue(id, IptcTypeCode(datum.typeId()), buffer, count);
            if (!value) {
                ++m_skips.iptc;
                continue;
            }
            if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarAscii))) {
                auto& text = static_cast<CImiVarAscii&>(*value);
                text.SetText(ImiDecodeIptcText(text.GetText(), charset));
            }
            metadata.AddItem(id, std::move(value)).SetModified(false);
        } catch (const std::exception& e) {
            ++m_skips.iptc;
            ++m_skips.errors;
            qCDebug(lcImage) << "IPTC dataset skipped:" << e.what();
        } catch (...) {
            ++m_skips.iptc;
            ++m_skips.errors;
        }
    }
}

void CImiImage::ReadXmp(CImiMetadata& metadata)
{
    const Exiv2::XmpData& xmp = m_exiv2->xmpData();
    if (xmp.empty())
        return;
    for (const Exiv2::Xmpdatum& datum : xmp) {
        try {
            std::string name = datum.tagName();
            const int schema = FindXmpSchema(datum.groupName());
            const ImiTagId id = schema != 0 ? GetXmpTagId(static_cast<std::uint8_t>(schema), name) : 0;
            if (!IsWanted(id))
                continue;
            CImiRef<CImiVar> value = CreateVarForTag(id);
            if (!value)
                value = new CImiVarXmpText();
            if (value->GetType().Equals(IMI_TYPE_XMPARRAY)) {
                // The array takes its items from the Exiv2 value itself, by the
                // form the file stores: a simple text is one item (Exiv2's count
                // of it is its length).
                const Exiv2::Value& exivValue = datum.value();
                const long count = datum.count();
                value->SetRaw(reinterpret_cast<const std::uint8_t*>(&exivValue), 0,
                              FitsInt(count) ? static_cast<int>(count) : INT_MAX, IMI_LITTLE_ENDIAN);
            } else {
                // The whole text form, also for a language alternative, whose
                // Exiv2 count is its number of alternatives.
                const std::string text = datum.toString();
                const long length = static_cast<long>(text.size());
                if (!FitsInt(length) ||
                    !value->SetRaw(reinterpret_cast<const std::uint8_t*>(text.data()),
                                   static_cast<int>(length), static_cast<int>(length), IMI_LITTLE_ENDIAN)) {
                    ++m_skips.xmp;
                    continue;
                }
            }
            CImiMetadataItem& item = metadata.AddItem(id, std::move(value));
            item.SetName(std::move(name));
            item.SetModified(false);
        } catch (const std::exception& e) {
            ++m_skips.xmp;
            ++m_skips.errors;
            qCDebug(lcImage) << "XMP property skipped:" << e.what();
        } catch (...) {
            ++m_skips.xmp;
            ++m_skips.errors;
        }
    }
}

} // namespace IMILib

#include "imilib/imiimage.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>
#include <vector>

#include <QLoggingCategory>

#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/image.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include "imilib/exifgroups.h"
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
    return server &&
           ImiDynamicCast<CTagsRegNodeTag>(
               server->FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)}).Get());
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
        ImiTypeCode code = 0;
        return CImiType::TypeCodeFromExiv2(type, code) ? code : 0;
    }
    }
}

// The value of a datum whose bytes (little-endian) are in raw. The registry's
// kind for the tag is taken when it is of the datum's own type and accepts the
// bytes; otherwise the plain kind of the datum's own type. A file may store a
// tag with another type than the registry lists (ImageWidth as Short where
// Long is registered): read with the registered kind, its bytes would be
// refused or misread. own 0 means the datum's type has no code of ours.
CImiRef<CImiVar> MakeValue(ImiTagId id, ImiTypeCode own, const std::vector<std::uint8_t>& raw, long count)
{
    const int length = static_cast<int>(raw.size());
    CImiRef<CImiVar> value = CreateVarForTag(id);
    if (value && (own == 0 || value->GetType().Equals(own)) &&
        value->SetRaw(raw.data(), length, static_cast<int>(count), IMI_LITTLE_ENDIAN))
        return value;
    if (own == 0)
        return {};
    value = CreateVarForType(CImiType(own));
    if (value && value->SetRaw(raw.data(), length, static_cast<int>(count), IMI_LITTLE_ENDIAN))
        return value;
    return {};
}

} // namespace

CImiImage::CImiImage() = default;

CImiImage::~CImiImage()
{
    // Exiv2 keeps pointers into the mapping: release it before the bytes go.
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
    const HRESULT hr = m_io.Open(IMI_IO_READ);
    if (Failed(hr))
        return hr;
    const std::uint64_t size = m_io.GetSize();
    if (size > static_cast<std::uint64_t>(LONG_MAX))
        return IMI_E_OPEN_FAILED;
    try {
        // Exiv2's memory IO works on our bytes in place; nothing is copied.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(m_io.GetData(), static_cast<long>(size));
        m_exiv2.reset(image.release());
    } catch (const Exiv2::AnyError& e) {
        qCDebug(lcImage) << "Exiv2 cannot open" << QString::fromStdString(m_io.GetPath()) << e.what();
        return IMI_E_OPEN_FAILED;
    } catch (const std::exception& e) {
        qCDebug(lcImage) << "Exiv2 cannot open" << QString::fromStdString(m_io.GetPath()) << e.what();
        return IMI_E_OPEN_FAILED;
    } catch (...) {
        return IMI_E_OPEN_FAILED;
    }
    return m_exiv2 ? S_OK : IMI_E_NO_IMAGE;
}

void CImiImage::Close()
{
    m_exiv2.reset();
    m_io.Close();
}

HRESULT CImiImage::DecodeImage(QImage& picture, QSize scaledSize) const
{
    if (!m_io.IsOpen())
        return IMI_E_OPEN_FAILED;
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
    if (!m_io.IsOpen())
        return IMI_E_OPEN_FAILED;
    m_metadata.Reset();
    if (!m_io.GetData() || m_io.GetSize() == 0)
        return IMI_E_NO_DATA;
    m_skips = ImiReadSkips();

    CImiRef<CImiMetadata> metadata(new CImiMetadata());
    m_metadata = metadata;
    AddFileTags(*metadata);

    m_metadataRead = false;
    if (!m_exiv2)
        return IMI_E_READ_FAILED;
    try {
        m_exiv2->readMetadata();
        m_metadataRead = true;
        m_xmpChanged = false;
        m_blockOps.clear();
    } catch (const Exiv2::AnyError& e) {
        qCDebug(lcImage) << "Exiv2 cannot read" << QString::fromStdString(m_io.GetPath()) << e.what();
        return IMI_E_READ_FAILED;
    } catch (const std::exception& e) {
        qCDebug(lcImage) << "Exiv2 cannot read" << QString::fromStdString(m_io.GetPath()) << e.what();
        return IMI_E_READ_FAILED;
    } catch (...) {
        return IMI_E_READ_FAILED;
    }

    m_readThumbnail.Reset();
    ReadExif(*metadata);
    ReadIptc(*metadata);
    ReadXmp(*metadata);
    if (m_skips.errors > 0 || m_skips.thumbnailError)
        qCDebug(lcImage) << QString::fromStdString(m_io.GetPath()) << "read with" << m_skips.errors
                         << "failing datums";
    return S_OK;
}

void CImiImage::AddFileTags(CImiMetadata& metadata) const
{
    metadata.AddValue(FileTagId(kFilePath), CImiVarAscii(m_io.GetPath().c_str(), 0));
    metadata.AddValue(FileTagId(kFileName), CImiVarAscii(m_io.GetFileName().c_str(), 0));
    metadata.AddValue(FileTagId(kFileLocation), CImiVarAscii(m_io.GetFolder().c_str(), 0));
    metadata.AddValue(FileTagId(kFileExtension), CImiVarAscii(m_io.GetExtension().c_str(), 0));
    // The tag holds 32 bits: a bigger file shows the largest number it can.
    const std::uint64_t size = m_io.GetSize();
    metadata.AddValue(FileTagId(kFileSize),
                      CImiVarLong(1, size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(size)));
    metadata.AddValue(FileTagId(kDateCreation), CImiVarSysDateTime(LocalDateTime(m_io.GetCreationTime())));
    metadata.AddValue(FileTagId(kDateLastAccess),
                      CImiVarSysDateTime(LocalDateTime(m_io.GetLastAccessTime())));
    metadata.AddValue(FileTagId(kDateLastWrite), CImiVarSysDateTime(LocalDateTime(m_io.GetLastWriteTime())));
}

void CImiImage::ReadExif(CImiMetadata& metadata)
{
    const Exiv2::ExifData& exif = m_exiv2->exifData();
    if (exif.empty())
        return;
    CExifGroupCache groups;
    std::vector<std::uint8_t> buffer;
    for (const Exiv2::Exifdatum& datum : exif) {
        try {
            const long size = datum.size();
            const long count = datum.count();
            if (size <= 0 || !FitsInt(size) || !FitsInt(count)) {
                ++m_skips.exif;
                continue;
            }
            std::string group = datum.groupName();
            const int groupNumber = groups.Lookup(group);
            if (groupNumber == 0) {
                ++m_skips.exif;
                ++m_skips.unknownGroups;
                continue;
            }
            const ImiTagId id = MakeTagId(IMI_FAMILY_EXIF, groupNumber, datum.tag());
            buffer.resize(static_cast<std::size_t>(size));
            if (datum.copy(buffer.data(), Exiv2::littleEndian) != size) {
                ++m_skips.exif;
                continue;
            }
            ImiTypeCode own = 0;
            if (!CImiType::TypeCodeFromExiv2(datum.typeId(), own))
                own = 0;
            CImiRef<CImiVar> value = MakeValue(id, own, buffer, count);
            if (!value) {
                ++m_skips.exif;
                continue;
            }
            CImiMetadataItem& item = metadata.AddItem(id, std::move(value));
            item.SetModified(false);
            item.SetExiv2Group(std::move(group));
        } catch (const std::exception& e) {
            // Exiv2::AnyError is a std::exception as well.
            ++m_skips.exif;
            ++m_skips.errors;
            qCDebug(lcImage) << "EXIF datum skipped:" << e.what();
        } catch (...) {
            ++m_skips.exif;
            ++m_skips.errors;
        }
    }
    ReadThumbnail();
    DeriveAperture(metadata);
}

void CImiImage::ReadThumbnail()
{
    try {
        const Exiv2::ExifThumbC thumb(m_exiv2->exifData());
        const char* extension = thumb.extension();
        CImiRef<CImiThumbnail> thumbnail;
        if (extension && std::strncmp(extension, ".jpg", 4) == 0)
            thumbnail = new CImiThumbnailCompressed();
        else if (extension && std::strncmp(extension, ".tif", 4) == 0)
            thumbnail = new CImiThumbnailUncompressed();
        if (!thumbnail)
            return;
        const Exiv2::DataBuf bytes = thumb.copy();
        if (!bytes.pData_ || bytes.size_ <= 0)
            return;
        // Decoded when it is first shown: the folder reader never needs the
        // picture. A thumbnail that does not decode is kept all the same, with its bytes.
        if (thumbnail->SetOriginalBytes(bytes.pData_, static_cast<std::size_t>(bytes.size_))) {
            SetThumbnail(thumbnail);
            m_readThumbnail = thumbnail;
        }
    } catch (const std::exception& e) {
        m_skips.thumbnailError = true;
        qCDebug(lcImage) << "EXIF thumbnail not read:" << e.what();
    } catch (...) {
        m_skips.thumbnailError = true;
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
            // Datasets the registry does not know are not listed.
            if (!IsKnownTag(id)) {
                ++m_skips.iptc;
                continue;
            }
            buffer.resize(static_cast<std::size_t>(size));
            CImiRef<CImiVar> value;
            if (datum.copy(buffer.data(), Exiv2::littleEndian) == size)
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

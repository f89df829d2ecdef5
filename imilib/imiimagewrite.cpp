// Writing an image's metadata back: the container's changes into the Exiv2
// image, Exiv2's rebuilt file into a new file; clearing, the block copies and
// the 35 mm focal length.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QLoggingCategory>

#include <sys/stat.h>

#include <exiv2/exiv2.hpp>

#include "imilib/exifgroups.h"
#include "imilib/imichildtask.h"
#include "imilib/imiimage.h"
#include "imilib/imirewritecheck.h"
#include "imilib/imivarfactory_tag.h"
#include "imilib/imivarint.h"
#include "imilib/imivarrational.h"
#include "imilib/imivartext.h"
#include "imilib/tagsregistryserver.h"

namespace IMILib {

namespace {

Q_LOGGING_CATEGORY(lcWrite, "orvella.write", QtWarningMsg)

// Two minutes: Exiv2 rebuilds even a large TIFF in well under a second; a
// child that takes longer is stuck.
std::atomic<int> g_writeTimeoutMs{120000};

// Extensions of files Exiv2 takes for plain TIFF but whose makers keep data in
// them that a TIFF rewrite breaks (Sony's encrypted SR2 directory among them).
const char* const kRefusedExtensions[] = {"arw", "sr2"};

// EXIF datums that Exiv2 rebuilds from the IPTC and XMP blocks, or that are
// its own bookkeeping of a maker note: an entry never overwrites them.
bool IsRebuiltByExiv2(const Exiv2::ExifKey& key)
{
    const std::string group = key.groupName();
    if (group == "MakerNote")
        return true;
    if (group != "Image")
        return false;
    switch (key.tag()) {
    case 0x02bc: // XMLPacket
    case 0x83bb: // IPTCNAA
    case 0x8649: // ImageResources
        return true;
    default:
        return false;
    }
}

// The registry tag of an entry when the write may store it: known, neither
// System nor ReadOnly.
bool IsWritableTag(ImiTagId id)
{
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    if (!server)
        return false;
    const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(
        server->FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)}).Get());
    return tag && (tag->GetFlags() & (IMI_TAG_SYSTEM | IMI_TAG_READONLY)) == 0;
}

bool RawBytes(const CImiVar& value, ImiByteOrder order, std::vector<std::uint8_t>& raw)
{
    const int size = value.GetSize();
    if (size <= 0)
        return false;
    raw.assign(static_cast<std::size_t>(size), 0);
    return value.GetRaw(raw.data(), size, order);
}

// The Exiv2 value of an EXIF entry; null when there is none. fileOrder is the
// byte order the file will be written in.
Exiv2::Value::AutoPtr MakeExifValue(const CImiVar& value, Exiv2::ByteOrder fileOrder)
{
    std::vector<std::uint8_t> raw;
    if (value.IsClass(IMI_RUNTIME_CLASS(CImiVarExifComment))) {
        // Kept Unicode comment bytes go out in the file's own order: Exiv2
        // copies undefined bytes as they are, whatever the file's byte order.
        if (!RawBytes(value, fileOrder == Exiv2::bigEndian ? IMI_BIG_ENDIAN : IMI_LITTLE_ENDIAN, raw))
            return Exiv2::Value::AutoPtr();
        Exiv2::Value::AutoPtr v = Exiv2::Value::create(Exiv2::undefined);
        if (v->read(raw.data(), static_cast<long>(raw.size()), Exiv2::littleEndian) != 0)
            return Exiv2::Value::AutoPtr();
        return v;
    }
    Exiv2::TypeId typeId{};
    if (!CImiType::TypeCodeToExiv2(value.GetType().GetCode(), typeId) ||
        !RawBytes(value, IMI_LITTLE_ENDIAN, raw))
        return Exiv2::Value::AutoPtr();
    // EXIF counts the terminating zero of a text (a count without it is
    // "non-standard" to validators); our text kinds give the characters only.
    if (typeId == Exiv2::asciiString && (raw.empty() || raw.back() != 0))
        raw.push_back(0);
    Exiv2::Value::AutoPtr v = Exiv2::Value::create(typeId);
    if (!v.get() || v->read(raw.data(), static_cast<long>(raw.size()), Exiv2::littleEndian) != 0)
        return Exiv2::Value::AutoPtr();
    return v;
}

// The Exiv2 value of an IPTC entry: texts (without terminating zero), dates
// and times only.
Exiv2::Value::AutoPtr MakeIptcValue(const CImiVar& value)
{
    Exiv2::TypeId typeId{};
    switch (value.GetType().GetCode()) {
    case IMI_TYPE_ASCII:
        typeId = Exiv2::string;
        break;
    case IMI_TYPE_IPTCDATE:
        typeId = Exiv2::date;
        break;
    case IMI_TYPE_IPTCTIME:
        typeId = Exiv2::time;
        break;
    default:
        return Exiv2::Value::AutoPtr();
    }
    std::vector<std::uint8_t> raw;
    if (!RawBytes(value, IMI_LITTLE_ENDIAN, raw))
        return Exiv2::Value::AutoPtr();
    Exiv2::Value::AutoPtr v = Exiv2::Value::create(typeId);
    if (!v.get() || v->read(raw.data(), static_cast<long>(raw.size()), Exiv2::littleEndian) != 0)
        return Exiv2::Value::AutoPtr();
    return v;
}

// Whether an entry carries a value the write can store (the checks that do not
// depend on the family).
bool HasWritableValue(const CImiMetadataItem& item)
{
    return item.HasValue() && item.GetValue()->IsValid() && IsWritableTag(item.GetId());
}

// Applies the entries of one family to Exiv2's datums. The k-th entry with a
// key goes to the k-th datum with that key (a repeated IPTC dataset such as
// Keywords keeps its order, and an unchanged occurrence stays as it is); an
// entry without counterpart adds a datum. Datums are matched before anything
// is removed, so that a removal does not shift the matches of later entries.
void ApplyExifEntries(const CImiMetadata& metadata, Exiv2::ExifData& exif, Exiv2::ByteOrder fileOrder)
{
    using Identity = std::pair<int, std::uint16_t>;
    // ExifData is a list: iterators stay valid while others are added or erased.
    std::map<Identity, std::vector<std::optional<Exiv2::ExifData::iterator>>> datums;
    for (auto it = exif.begin(); it != exif.end(); ++it)
        datums[{static_cast<int>(it->ifdId()), it->tag()}].push_back(it);

    std::map<Identity, std::size_t> seen;
    for (ImiMetadataPosition pos = metadata.GetFirstPosition(IMI_FAMILY_EXIF); pos != IMI_NO_POSITION;
         metadata.GetNextPosition(pos, IMI_FAMILY_EXIF)) {
        const CImiMetadataItem& item = *metadata.GetAt(pos);
        if (item.GetId() == 0)
            continue;
        const std::unique_ptr<Exiv2::ExifKey> key = CImiImage::MakeExifKey(item);
        if (!key || IsRebuiltByExiv2(*key))
            continue;
        const Identity identity{static_cast<int>(key->ifdId()), key->tag()};
        const std::size_t k = seen[identity]++;
        if (!item.IsModified())
            continue;
        auto& list = datums[identity];
        std::optional<Exiv2::ExifData::iterator>* slot = k < list.size() ? &list[k] : nullptr;
        if (!item.HasValue()) {
            // A removal: the registry is not asked, System and ReadOnly tags go too.
            if (slot && *slot) {
                exif.erase(**slot);
                slot->reset();
            }
            continue;
        }
        if (!HasWritableValue(item))
            continue;
        const Exiv2::Value::AutoPtr value = MakeExifValue(*item.GetValue(), fileOrder);
        if (!value.get())
            continue;
        if (slot && *slot) {
            (**slot)->setValue(value.get());
        } else {
            exif.add(*key, value.get());
            if (!slot) {
                while (list.size() < k)
                    list.emplace_back(); // earlier occurrences that had no datum
                list.emplace_back(std::prev(exif.end()));
            } else {
                *slot = std::prev(exif.end());
            }
        }
    }
}

void ApplyIptcEntries(const CImiMetadata& metadata, Exiv2::IptcData& iptc)
{
    using Identity = std::pair<int, std::uint16_t>;
    // IptcData is a vector: datums are named by index, removals wait for the end.
    std::map<Identity, std::vector<std::optional<std::size_t>>> datums;
    for (std::size_t i = 0; i < static_cast<std::size_t>(iptc.count()); ++i) {
        const Exiv2::Iptcdatum& d = *(iptc.begin() + static_cast<long>(i));
        datums[{d.record(), d.tag()}].push_back(i);
    }
    std::vector<std::size_t> removals;
    std::map<Identity, std::size_t> seen;
    for (ImiMetadataPosition pos = metadata.GetFirstPosition(IMI_FAMILY_IPTC); pos != IMI_NO_POSITION;
         metadata.GetNextPosition(pos, IMI_FAMILY_IPTC)) {
        const CImiMetadataItem& item = *metadata.GetAt(pos);
        const ImiTagId id = item.GetId();
        if (id == 0)
            continue;
        const Identity identity{GetTagIdGroup(id), static_cast<std::uint16_t>(GetTagIdTag(id))};
        const std::size_t k = seen[identity]++;
        if (!item.IsModified())
            continue;
        auto& list = datums[identity];
        std::optional<std::size_t>* slot = k < list.size() ? &list[k] : nullptr;
        if (!item.HasValue()) {
            if (slot && *slot) {
                removals.push_back(**slot);
                slot->reset();
            }
            continue;
        }
        if (!HasWritableValue(item))
            continue;
        const Exiv2::Value::AutoPtr value = MakeIptcValue(*item.GetValue());
        if (!value.get())
            continue;
        if (slot && *slot) {
            (iptc.begin() + static_cast<long>(**slot))->setValue(value.get());
            continue;
        }
        const Exiv2::IptcKey key(identity.second, static_cast<std::uint16_t>(identity.first));
        // Exiv2 refuses a second datum of a dataset that is not repeatable.
        if (iptc.add(key, value.get()) != 0)
            continue;
        const std::size_t index = static_cast<std::size_t>(iptc.count()) - 1;
        if (!slot) {
            while (list.size() < k)
                list.emplace_back();
            list.emplace_back(index);
        } else {
            *slot = index;
        }
    }
    std::sort(removals.begin(), removals.end(), std::greater<>());
    for (std::size_t index : removals)
        iptc.erase(iptc.begin() + static_cast<long>(index));
}

ImiTagId IdOfPath(const char* path, ImiTagId fallback)
{
    if (const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance())
        if (const ImiTagId id = server->GetIdByPath(path); id != 0)
            return id;
    return fallback;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

// ---- Keys, defaults, focal length --------------------------------------------------------------

std::unique_ptr<Exiv2::ExifKey> CImiImage::MakeExifKey(const CImiMetadataItem& item)
{
    const ImiTagId id = item.GetId();
    if (!IsTagIdTagLevel(id) || GetTagIdFamily(id) != IMI_FAMILY_EXIF)
        return nullptr;
    std::string group = item.GetExiv2Group();
    if (group.empty()) {
        const char* name = ExifGroupToExiv2(GetTagIdGroup(id));
        if (!name)
            return nullptr;
        group = name;
    }
    try {
        return std::make_unique<Exiv2::ExifKey>(static_cast<std::uint16_t>(GetTagIdTag(id)), group);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CImiImage::AddGpsDefaults()
{
    if (!m_metadata || m_metadata->GetCount(IMI_FAMILY_EXIF) == 0 ||
        m_metadata->GetCount(static_cast<std::uint16_t>(MakeGroupId(IMI_FAMILY_EXIF, 3))) == 0)
        return;
    const ImiTagId version = IdOfPath("/Exif/Gps/VersionID", IMI_TAG_EXIF_GPSVERSIONID);
    const ImiTagId datum = IdOfPath("/Exif/Gps/MapDatum", IMI_TAG_EXIF_GPSMAPDATUM);
    if (m_metadata->FindItem(version) == IMI_NO_POSITION) {
        const std::uint8_t v22[] = {2, 2, 0, 0};
        m_metadata->AddValue(version, CImiVarByte(v22, 4));
    }
    if (m_metadata->FindItem(datum) == IMI_NO_POSITION)
        m_metadata->AddValue(datum, CImiVarAscii("WGS-84", 0));
}

bool CImiImage::SetFocalLength35mm(double factor)
{
    if (!m_metadata || !(factor > 0.00001) || !std::isfinite(factor))
        return false;
    const CImiRef<CImiVar> focal = m_metadata->GetValue(IMI_TAG_EXIF_FOCALLENGTH);
    if (!focal || !focal->IsClass(IMI_RUNTIME_CLASS(CImiVarRational)))
        return false;
    CImiRational f;
    if (!static_cast<const CImiVarRational&>(*focal).GetRational(0, f))
        return false;
    const double product = std::trunc(factor * f.ToDouble());
    // The tag is one unsigned short.
    if (!std::isfinite(product) || product < 0 || product > 65535)
        return false;
    CImiRef<CImiVar> value = CreateVarForTag(IMI_TAG_EXIF_FOCALLENGTH35MM);
    if (!value)
        value = new CImiVarShort(1, 0);
    if (!value->SetElement(static_cast<int>(product), 0))
        return false;
    m_metadata->SetValue(IMI_TAG_EXIF_FOCALLENGTH35MM, value);
    return true;
}

// ---- Clearing and block copies -------------------------------------------------------------------

void CImiImage::ClearMetadata()
{
    m_blockOperationOk = true;
    if (!m_metadata || !m_exiv2)
        return;
    try {
        m_exiv2->clearExifData();
        m_exiv2->clearIptcData();
        m_exiv2->clearXmpData();
        m_exiv2->clearXmpPacket();
        m_xmpChanged = true;
    } catch (const std::exception& e) {
        m_blockOperationOk = false;
        qCWarning(lcWrite) << "Exiv2 could not clear the metadata:" << e.what();
    }
}

// Each copy builds the new block apart and sets it only when Exiv2's converter
// succeeded, so a failing conversion leaves the image as it was.
void CImiImage::CopyExifToXmp()
{
    m_blockOperationOk = false;
    if (!m_exiv2)
        return;
    try {
        Exiv2::XmpData xmp;
        Exiv2::copyExifToXmp(m_exiv2->exifData(), xmp);
        m_exiv2->setXmpData(xmp);
        m_xmpChanged = true;
        m_blockOperationOk = true;
    } catch (const std::exception& e) {
        qCWarning(lcWrite) << "Exiv2 could not copy EXIF to XMP:" << e.what();
    }
}

void CImiImage::CopyXmpToExif()
{
    m_blockOperationOk = false;
    if (!m_exiv2)
        return;
    try {
        Exiv2::ExifData exif;
        Exiv2::copyXmpToExif(m_exiv2->xmpData(), exif);
        m_exiv2->setExifData(exif);
        m_blockOperationOk = true;
    } catch (const std::exception& e) {
        qCWarning(lcWrite) << "Exiv2 could not copy XMP to EXIF:" << e.what();
    }
}

void CImiImage::CopyIptcToXmp()
{
    m_blockOperationOk = false;
    if (!m_exiv2)
        return;
    try {
        Exiv2::XmpData xmp;
        Exiv2::copyIptcToXmp(m_exiv2->iptcData(), xmp);
        m_exiv2->setXmpData(xmp);
        m_xmpChanged = true;
        m_blockOperationOk = true;
    } catch (const std::exception& e) {
        qCWarning(lcWrite) << "Exiv2 could not copy IPTC to XMP:" << e.what();
    }
}

void CImiImage::CopyXmpToIptc()
{
    m_blockOperationOk = false;
    if (!m_exiv2)
        return;
    try {
        Exiv2::IptcData iptc;
        Exiv2::copyXmpToIptc(m_exiv2->xmpData(), iptc);
        m_exiv2->setIptcData(iptc);
        m_blockOperationOk = true;
    } catch (const std::exception& e) {
        qCWarning(lcWrite) << "Exiv2 could not copy XMP to IPTC:" << e.what();
    }
}

// ---- Writing -----------------------------------------------------------------------------------------

void CImiImage::SetWriteTimeout(int milliseconds)
{
    g_writeTimeoutMs = std::max(milliseconds, 1);
}

int CImiImage::GetWriteTimeout()
{
    return g_writeTimeoutMs;
}

bool CImiImage::IsWriteRefusedByName() const
{
    const std::string extension = Lower(m_io.GetExtension());
    return std::any_of(std::begin(kRefusedExtensions), std::end(kRefusedExtensions),
                       [&](const char* e) { return extension == e; });
}

HRESULT CImiImage::CheckWritable(const std::string& target) const
{
    if (!m_exiv2 || !m_io.IsOpen())
        return IMI_E_OPEN_FAILED;
    // Without a whole read, Exiv2 would write the file without the metadata it could not read.
    if (!m_metadataRead)
        return IMI_E_READ_FAILED;
    if (m_io.IsSameFile(target))
        return HResultFromWin32(ERROR_SHARING_VIOLATION);
    if (IsWriteRefusedByName())
        return IMI_E_WRITE_NOT_SUPPORTED;
    try {
        if ((m_exiv2->checkMode(Exiv2::mdExif) & Exiv2::amWrite) == 0)
            return IMI_E_WRITE_NOT_SUPPORTED;
        // Exiv2 0.27 rebuilds a CIFF file from what it understands and damages
        // the rest (Canon's AF data; embedded XMP is dropped).
        if (m_exiv2->mimeType() == "image/x-canon-crw")
            return IMI_E_WRITE_NOT_SUPPORTED;
    } catch (const std::exception&) {
        return IMI_E_WRITE_NOT_SUPPORTED;
    }
    return S_OK;
}

HRESULT CImiImage::WriteMetadata(const std::string& target)
{
    const HRESULT hr = CheckWritable(target);
    if (Failed(hr))
        return hr;
    CImiStreamFileIo out(target);
    if (const HRESULT opened = out.Open(IMI_IO_WRITE); Failed(opened))
        return opened;
    return WriteInto(out);
}

HRESULT CImiImage::WriteMetadata(CImiStreamFileIo& target)
{
    if (!target.IsOpen())
        return E_INVALIDARG;
    const HRESULT hr = CheckWritable(target.GetPath());
    if (Failed(hr)) {
        target.Discard();
        return hr;
    }
    return WriteInto(target);
}

void CImiImage::ApplyEntries()
{
    if (!m_metadata)
        return; // the blocks go out as Exiv2 holds them (after a clear, say)
    AddGpsDefaults();
    Exiv2::ByteOrder order = m_exiv2->byteOrder();
    if (order == Exiv2::invalidByteOrder)
        order = Exiv2::littleEndian; // what Exiv2 writes a new EXIF block in
    // A block is emptied only by ClearMetadata: a container without EXIF or
    // IPTC entries (after a block copy, or when the file's datums are all
    // unknown to the registry) leaves the block as it is.
    if (m_metadata->GetCount(IMI_FAMILY_EXIF) > 0)
        ApplyExifEntries(*m_metadata, m_exiv2->exifData(), order);
    if (m_metadata->GetCount(IMI_FAMILY_IPTC) > 0)
        ApplyIptcEntries(*m_metadata, m_exiv2->iptcData());
}

void CImiImage::ApplyThumbnail()
{
    Exiv2::ExifThumb thumb(m_exiv2->exifData());
    if (!m_thumbnail) {
        // Removed by the user since the read.
        if (m_readThumbnail)
            thumb.erase();
        return;
    }
    // Unchanged (or undecodable): the file's own thumbnail stays as Exiv2 holds it.
    if (m_thumbnail == m_readThumbnail && !m_thumbnail->IsModified())
        return;
    std::vector<std::uint8_t> bytes;
    if (m_thumbnail->Encode(bytes) && !bytes.empty())
        thumb.setJpegThumbnail(bytes.data(), static_cast<long>(bytes.size()));
}

HRESULT CImiImage::WriteInto(CImiStreamFileIo& target)
{
    bool fromPacket = false;
    try {
        ApplyEntries();
        ApplyThumbnail();
        // An XMP block nobody changed goes out byte for byte as it was read:
        // Exiv2 would otherwise serialise it anew from what it parsed of it.
        // Exiv2 0.27's PSD writer drops the packet in that mode: PSD files
        // get their XMP serialised anew.
        fromPacket = !m_xmpChanged && m_exiv2->mimeType() != "image/x-photoshop";
        m_exiv2->writeXmpFromPacket(fromPacket);
    } catch (const std::exception& e) {
        qCWarning(lcWrite) << "Exiv2 failed on the metadata of" << QString::fromStdString(m_io.GetPath())
                           << e.what();
        target.Discard();
        return IMI_E_WRITE_FAILED;
    }

    // The new file takes the place of the original: it gets its permissions.
    struct stat st {};
    if (::stat(m_io.GetPath().c_str(), &st) == 0)
        target.SetPermissions(static_cast<unsigned>(st.st_mode & 07777));

    Exiv2::Image& image = *m_exiv2;
    const ImiChildOutcome outcome = ImiRunChildTask(
        [&image, &target, fromPacket]() {
            ImiChildReport report;
            // The parent's log handler is not for the child.
            Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
            try {
                image.writeMetadata();
            } catch (const Exiv2::AnyError& e) {
                report.result = e.code() == Exiv2::kerWritingImageFormatUnsupported
                                    ? IMI_E_WRITE_NOT_SUPPORTED
                                    : IMI_E_WRITE_FAILED;
                report.text = e.what();
                return report;
            } catch (const std::exception& e) {
                report.result = IMI_E_WRITE_FAILED;
                report.text = e.what();
                return report;
            }
            Exiv2::BasicIo& io = image.io();
            const long size = io.size();
            const Exiv2::byte* data = size > 0 ? io.mmap(false) : nullptr;
            if (!data) {
                report.result = IMI_E_WRITE_FAILED;
                report.text = "Exiv2 gave no file";
                return report;
            }
            std::string problem;
            if (!ImiCheckRewrite(image, data, size, fromPacket, problem)) {
                report.result = IMI_E_WRITE_NOT_SUPPORTED;
                report.text = "Exiv2 would lose data: " + problem;
                return report;
            }
            report.result = target.WriteBytes(data, static_cast<std::uint64_t>(size));
            report.value = static_cast<std::uint64_t>(size);
            return report;
        },
        g_writeTimeoutMs);

    HRESULT hr = IMI_E_WRITE_FAILED;
    switch (outcome.status) {
    case ImiChildStatus::Reported:
        hr = outcome.report.result;
        if (Failed(hr))
            qCWarning(lcWrite).noquote() << QString::fromStdString(m_io.GetPath())
                                         << "not written:" << QString::fromStdString(outcome.report.text);
        break;
    case ImiChildStatus::Crashed:
        qCWarning(lcWrite).noquote() << "Exiv2 crashed writing" << QString::fromStdString(m_io.GetPath())
                                     << "(signal" << outcome.signal << ", exit" << outcome.exitCode << ")";
        break;
    case ImiChildStatus::TimedOut:
        qCWarning(lcWrite).noquote() << "Exiv2 did not finish writing"
                                     << QString::fromStdString(m_io.GetPath());
        break;
    case ImiChildStatus::NotStarted:
        hr = Failed(outcome.startError) ? outcome.startError : IMI_E_WRITE_FAILED;
        break;
    }
    if (Succeeded(hr))
        hr = target.Commit();
    if (Failed(hr))
        target.Discard();
    return hr;
}

} // namespace IMILib

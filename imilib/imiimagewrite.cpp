// Writing an image's metadata back: the container's changes, the block
// operations and the thumbnail as edits, which the write helper applies to the
// file read anew (imiwritehelper.h), the rebuilt file into a new file;
// clearing, the block copies and the 35 mm focal length.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include <QLoggingCategory>

#include <sys/stat.h>

#include <exiv2/exiv2.hpp>

#include "imilib/exifgroups.h"
#include "imilib/imifilework.h"
#include "imilib/imiimage.h"
#include "imilib/imiiptccharset.h"
#include "imilib/imivarfactory_tag.h"
#include "imilib/imivarint.h"
#include "imilib/imivarrational.h"
#include "imilib/imivartext.h"
#include "imilib/imiwritehelper.h"
#include "imilib/imiwritereason.h"
#include "imilib/tagsregistryserver.h"

namespace IMILib {

namespace {

Q_LOGGING_CATEGORY(lcWrite, "orvella.write", QtWarningMsg)

// Two minutes: Exiv2 rebuilds even a large TIFF in well under a second; a
// helper that takes longer is stuck.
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
    const CImiRef<CTagsRegNodeTag> tag = server->FindTag(id);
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

// The Exiv2 type and bytes (little-endian) of an EXIF entry's value; false
// when it has none. fileOrder is the byte order the file will be written in.
bool ExifValueBytes(const CImiVar& value, Exiv2::ByteOrder fileOrder, ImiDatumEdit& edit)
{
    if (value.IsClass(IMI_RUNTIME_CLASS(CImiVarExifComment))) {
        // Kept Unicode comment bytes go out in the file's own order: Exiv2
        // copies undefined bytes as they are, whatever the file's byte order.
        edit.typeId = Exiv2::undefined;
        return RawBytes(value, fileOrder == Exiv2::bigEndian ? IMI_BIG_ENDIAN : IMI_LITTLE_ENDIAN,
                        edit.bytes);
    }
    Exiv2::TypeId typeId{};
    if (!CImiType::TypeCodeToExiv2(value.GetType().GetCode(), typeId) ||
        !RawBytes(value, IMI_LITTLE_ENDIAN, edit.bytes))
        return false;
    // EXIF counts the terminating zero of a text (a count without it is
    // "non-standard" to validators); our text kinds give the characters only.
    if (typeId == Exiv2::asciiString && (edit.bytes.empty() || edit.bytes.back() != 0))
        edit.bytes.push_back(0);
    edit.typeId = typeId;
    return true;
}

// The Exiv2 type and bytes of an IPTC entry's value: texts (without
// terminating zero), dates and times only.
bool IptcValueBytes(const CImiVar& value, ImiDatumEdit& edit)
{
    switch (value.GetType().GetCode()) {
    case IMI_TYPE_ASCII:
        edit.typeId = Exiv2::string;
        return RawBytes(value, IMI_LITTLE_ENDIAN, edit.bytes);
    case IMI_TYPE_IPTCDATE:
        edit.typeId = Exiv2::date;
        return RawBytes(value, IMI_LITTLE_ENDIAN, edit.bytes);
    case IMI_TYPE_IPTCTIME:
        edit.typeId = Exiv2::time;
        return RawBytes(value, IMI_LITTLE_ENDIAN, edit.bytes);
    case IMI_TYPE_BYTE:
    case IMI_TYPE_USHORT:
    case IMI_TYPE_ULONG:
    case IMI_TYPE_URATIONAL:
    case IMI_TYPE_UNDEFINED:
    case IMI_TYPE_SLONG:
    case IMI_TYPE_SRATIONAL:
    case IMI_TYPE_SYSDATETIME:
    case IMI_TYPE_XMPTEXT:
    case IMI_TYPE_XMPARRAY:
        return false;
    }
    return false;
}

// Whether an entry carries a value the write can store (the checks that do not
// depend on the family).
bool HasWritableValue(const CImiMetadataItem& item)
{
    return item.HasValue() && item.GetValue()->IsValid() && IsWritableTag(item.GetId());
}

// The datum edits of the container's entries of one family. The k-th entry
// with a key stands for the k-th datum with that key (a repeated IPTC dataset
// such as Keywords keeps its order, and an unchanged occurrence stays as it
// is); only modified entries make edits.
void ExifEdits(const CImiMetadata& metadata, Exiv2::ByteOrder fileOrder, std::vector<ImiDatumEdit>& edits)
{
    std::map<std::pair<int, std::uint16_t>, std::uint32_t> seen;
    for (ImiMetadataPosition pos = metadata.GetFirstPosition(IMI_FAMILY_EXIF); pos != IMI_NO_POSITION;
         metadata.GetNextPosition(pos, IMI_FAMILY_EXIF)) {
        const CImiMetadataItem& item = *metadata.GetAt(pos);
        if (item.GetId() == 0)
            continue;
        const std::unique_ptr<Exiv2::ExifKey> key = CImiImage::MakeExifKey(item);
        if (!key || IsRebuiltByExiv2(*key))
            continue;
        const std::uint32_t k = seen[{static_cast<int>(key->ifdId()), key->tag()}]++;
        if (!item.IsModified())
            continue;
        ImiDatumEdit edit;
        edit.group = key->groupName();
        edit.tag = key->tag();
        edit.occurrence = k;
        if (!item.HasValue()) {
            // A removal: the registry is not asked, System and ReadOnly tags go too.
            edit.remove = true;
        } else if (!HasWritableValue(item) || !ExifValueBytes(*item.GetValue(), fileOrder, edit)) {
            continue;
        }
        edits.push_back(std::move(edit));
    }
}

void IptcEdits(const CImiMetadata& metadata, std::vector<ImiDatumEdit>& edits)
{
    std::map<std::pair<int, int>, std::uint32_t> seen;
    for (ImiMetadataPosition pos = metadata.GetFirstPosition(IMI_FAMILY_IPTC); pos != IMI_NO_POSITION;
         metadata.GetNextPosition(pos, IMI_FAMILY_IPTC)) {
        const CImiMetadataItem& item = *metadata.GetAt(pos);
        const ImiTagId id = item.GetId();
        if (id == 0)
            continue;
        const std::uint32_t k = seen[{GetTagIdGroup(id), GetTagIdTag(id)}]++;
        if (!item.IsModified())
            continue;
        ImiDatumEdit edit;
        edit.record = static_cast<std::uint16_t>(GetTagIdGroup(id));
        edit.tag = static_cast<std::uint16_t>(GetTagIdTag(id));
        edit.occurrence = k;
        if (!item.HasValue())
            edit.remove = true;
        else if (!HasWritableValue(item) || !IptcValueBytes(*item.GetValue(), edit))
            continue;
        edits.push_back(std::move(edit));
    }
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

bool CImiImage::CanStore(ImiTagId id, const CImiVar& value)
{
    if (!IsTagIdTagLevel(id) || !value.IsValid() || !IsWritableTag(id))
        return false;
    ImiDatumEdit edit;
    switch (GetTagIdFamily(id)) {
    case IMI_FAMILY_EXIF:
        return ExifValueBytes(value, Exiv2::littleEndian, edit);
    case IMI_FAMILY_IPTC:
        return IptcValueBytes(value, edit);
    default:
        return false;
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
    if (!m_metadata)
        return;
    RunBlockOperation(ImiBlockOp::Clear);
}

void CImiImage::CopyExifToXmp()
{
    RunBlockOperation(ImiBlockOp::ExifToXmp);
}

void CImiImage::CopyXmpToExif()
{
    RunBlockOperation(ImiBlockOp::XmpToExif);
}

void CImiImage::CopyIptcToXmp()
{
    RunBlockOperation(ImiBlockOp::IptcToXmp);
}

void CImiImage::CopyXmpToIptc()
{
    RunBlockOperation(ImiBlockOp::XmpToIptc);
}

// Done to this image's Exiv2 data, and remembered: the write does the same to
// the file read anew. Each copy builds the new block apart and sets it only
// when Exiv2's converter succeeded, so a failure changes nothing.
void CImiImage::RunBlockOperation(ImiBlockOp op)
{
    m_blockOperationOk = false;
    if (!m_exiv2)
        return;
    try {
        ImiApplyBlockOp(*m_exiv2, op);
        m_blockOps.push_back(op);
        if (op == ImiBlockOp::Clear || op == ImiBlockOp::ExifToXmp || op == ImiBlockOp::IptcToXmp)
            m_xmpChanged = true;
        m_blockOperationOk = true;
    } catch (const ImiBlockOpRefused& e) {
        m_writeProblem = e.what();
    } catch (const std::exception& e) {
        qCWarning(lcWrite) << "Exiv2 failed on a block of" << QString::fromStdString(m_io.GetPath())
                           << e.what();
        // Why, in words: the format's own refusal when it has one (a CRW
        // file is never rewritten), else Exiv2's refusal of the block
        // (EXIF set in an MRW file, say).
        if (Failed(CheckWritable(std::string())))
            return;
        try {
            const bool writable = (m_exiv2->checkMode(Exiv2::mdExif) & Exiv2::amWrite) != 0;
            m_writeProblem = ImiWriteFailureText(writable ? ImiWriteFailure::ConversionRefused
                                                          : ImiWriteFailure::FormatNotWritable,
                                                 m_exiv2->mimeType());
        } catch (const std::exception&) {
            m_writeProblem = ImiWriteFailureText(ImiWriteFailure::ConversionRefused);
        }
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

HRESULT CImiImage::CheckWritable(const std::string& target)
{
    m_writeProblem.clear();
    if (!m_exiv2 || !m_io.IsOpen())
        return IMI_E_OPEN_FAILED;
    // Without a whole read, Exiv2 would write the file without the metadata it could not read.
    if (!m_metadataRead) {
        m_writeProblem = ImiWriteFailureText(ImiWriteFailure::MetadataNotRead);
        return IMI_E_READ_FAILED;
    }
    if (!target.empty() && m_io.IsSameFile(target))
        return HResultFromWin32(ERROR_SHARING_VIOLATION);
    if (IsWriteRefusedByName()) {
        m_writeProblem = ImiWriteFailureText(ImiWriteFailure::EncryptedDirectory, Lower(m_io.GetExtension()));
        return IMI_E_WRITE_NOT_SUPPORTED;
    }
    try {
        if ((m_exiv2->checkMode(Exiv2::mdExif) & Exiv2::amWrite) == 0) {
            m_writeProblem = ImiWriteFailureText(ImiWriteFailure::FormatNotWritable, m_exiv2->mimeType());
            return IMI_E_WRITE_NOT_SUPPORTED;
        }
        // Exiv2 0.27 rebuilds a CIFF file from what it understands and damages
        // the rest (Canon's AF data; embedded XMP is dropped).
        if (m_exiv2->mimeType() == "image/x-canon-crw") {
            m_writeProblem = ImiWriteFailureText(ImiWriteFailure::CrwRebuilt, m_exiv2->mimeType());
            return IMI_E_WRITE_NOT_SUPPORTED;
        }
    } catch (const std::exception&) {
        m_writeProblem = ImiWriteFailureText(ImiWriteFailure::FormatNotWritable);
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

// What a write stores that the user did not change, the one list:
// - the ApertureValue the read derived from FNumber (an entry marked
//   modified) is stored on every write;
// - GPSVersionID 2.2.0.0 and GPSMapDatum "WGS-84" are added when GPS tags are
//   written without them (AddGpsDefaults);
// - the File pseudo-tags are never written: only EXIF and IPTC entries make edits.
// Everything else in the file stays as it was, or the write helper refuses the
// rebuilt file (imirewritecheck.h).
HRESULT CImiImage::MakeEdits(ImiImageEdits& edits)
{
    try {
        edits.blockOps = m_blockOps;
        Exiv2::ByteOrder order = m_exiv2->byteOrder();
        if (order == Exiv2::invalidByteOrder)
            order = Exiv2::littleEndian; // what Exiv2 writes a new EXIF block in
        // Without a container the blocks go out as Exiv2 holds them (after a
        // clear, say). A block is emptied only by ClearMetadata: a container
        // without entries of a family (after a block copy, or when the file's
        // datums are all unknown to the registry) leaves the block as it is.
        if (m_metadata) {
            AddGpsDefaults();
            ExifEdits(*m_metadata, order, edits.exif);
            IptcEdits(*m_metadata, edits.iptc);
            if (!ImiEncodeIptcTexts(m_exiv2->iptcData(), edits.iptc, m_writeProblem))
                return IMI_E_WRITE_NOT_SUPPORTED;
        }
        if (!m_thumbnail) {
            // Removed since the read.
            if (m_readThumbnail)
                edits.thumbnail = ImiThumbnailEdit::Remove;
        } else if (m_thumbnail != m_readThumbnail || m_thumbnail->IsModified()) {
            // Made or replaced: encoded (a thumbnail that did not decode, or an
            // unchanged one, stays as the file has it).
            if (m_thumbnail->Encode(edits.thumbnailBytes) && !edits.thumbnailBytes.empty())
                edits.thumbnail = ImiThumbnailEdit::Set;
        }
        // An XMP block nobody changed goes out byte for byte as it was read:
        // Exiv2 would otherwise serialise it anew from what it parsed of it.
        // (Exiv2 0.27's PSD writer ignores the setting: the write helper puts
        // the file's own XMP resource back.)
        edits.xmpFromPacket = !m_xmpChanged;
        return S_OK;
    } catch (const std::exception& e) {
        m_writeProblem = ImiWriteFailureText(ImiWriteFailure::FileDamaged);
        qCWarning(lcWrite) << "Exiv2 failed on the metadata of" << QString::fromStdString(m_io.GetPath())
                           << e.what();
        m_writeProblem = ImiWriteFailureText(ImiWriteFailure::FileDamaged);
        return IMI_E_WRITE_FAILED;
    }
}

HRESULT CImiImage::MakeRequest(ImiRewriteRequest& request)
{
    if (const HRESULT hr = MakeEdits(request.edits); Failed(hr))
        return hr;
    // The helper has its own working folder (the one at start-up): a relative
    // path is made absolute here, and the helper checks that it names the file.
    request.path = m_io.GetPath();
    if (!request.path.empty() && request.path.front() != '/') {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(request.path, ec);
        if (!ec)
            request.path = absolute.string();
    }
    request.device = m_io.GetIdentity().device;
    request.inode = m_io.GetIdentity().inode;
    request.size = m_io.GetSize();
    return S_OK;
}

HRESULT CImiImage::PrepareWrite(ImiRewriteRequest& request)
{
    if (const HRESULT hr = CheckWritable(std::string()); Failed(hr))
        return hr;
    if (const HRESULT hr = MakeRequest(request); Failed(hr))
        return hr;
    // A helper that has to be started is forked from this thread, as for a
    // write of its own.
    ImiStartWriteHelper();
    return S_OK;
}

namespace {

// The helper's rebuild into target, which takes the image file's permissions;
// the failure's reason logged under the file's name and in problem.
HRESULT RewriteInto(const ImiRewriteRequest& request, const std::string& name, CImiStreamFileIo& target,
                    int stopFd, std::string& problem)
{
    // The new file takes the place of the original: it gets its permissions.
    struct stat st {};
    if (::stat(request.path.c_str(), &st) == 0)
        target.SetPermissions(static_cast<unsigned>(st.st_mode & 07777));

    // The helper writes the new file through our descriptor; we flush and close it.
    std::string text;
    const HRESULT hr = ImiRewriteInHelper(request, target.GetDescriptor(), g_writeTimeoutMs, text, stopFd);
    if (Failed(hr)) {
        problem = text;
        qCWarning(lcWrite).noquote() << QString::fromStdString(name)
                                     << "not written:" << QString::fromStdString(text);
    }
    return hr;
}

} // namespace

HRESULT CImiImage::WriteInto(CImiStreamFileIo& target)
{
    ImiRewriteRequest request;
    HRESULT hr = MakeRequest(request);
    if (Failed(hr)) {
        target.Discard();
        return hr;
    }
    hr = RewriteInto(request, m_io.GetPath(), target, -1, m_writeProblem);
    if (Succeeded(hr)) {
        // The flush, the long part on a slow disk, away from this thread.
        HRESULT committed = S_OK;
        ImiRunFileWork([&] { committed = target.Commit(); });
        if (Failed(committed))
            hr = committed;
    }
    if (Failed(hr))
        target.Discard();
    return hr;
}

HRESULT ImiWritePrepared(const ImiRewriteRequest& request, CImiStreamFileIo& target, int stopFd,
                         std::string& problem)
{
    problem.clear();
    if (!target.IsOpen())
        return E_INVALIDARG;
    HRESULT hr = RewriteInto(request, request.path, target, stopFd, problem);
    if (Succeeded(hr)) {
        if (const HRESULT committed = target.Commit(); Failed(committed))
            hr = committed;
    }
    if (Failed(hr))
        target.Discard();
    return hr;
}

} // namespace IMILib

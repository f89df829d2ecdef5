// One image file opened for metadata work: the file's bytes in memory of our
// own, the Exiv2 image parsed from them, and the metadata container and EXIF
// thumbnail read from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

#include "imilib/imiio.h"
#include "imilib/imimetadata.h"
#include "imilib/imiref.h"
#include "imilib/imithumbnail.h"
#include "imilib/imitypes.h"
#include "imilib/imiwritehelper.h"

namespace Exiv2 {
class Image;
class ExifKey;
} // namespace Exiv2

namespace IMILib {

class CImiXmlDoc;
enum class ImiXmlRefusal;

// Tags the reader fills or derives.
constexpr ImiTagId IMI_TAG_EXIF_FNUMBER = 0x0202829D;
constexpr ImiTagId IMI_TAG_EXIF_APERTURE = 0x02029202;
constexpr ImiTagId IMI_TAG_EXIF_FOCALLENGTH = 0x0202920A;
constexpr ImiTagId IMI_TAG_EXIF_FOCALLENGTH35MM = 0x0202A405;
constexpr ImiTagId IMI_TAG_EXIF_GPSVERSIONID = 0x02030000;
constexpr ImiTagId IMI_TAG_EXIF_GPSMAPDATUM = 0x02030012;

// What the last ReadMetadata left out. Datums are dropped when they are
// empty, when no value kind takes them, or when Exiv2 fails on them; one bad
// datum never ends the listing.
struct ImiReadSkips {
    int exif = 0;                // EXIF datums not listed (empty, unknown group or type, refused value)
    int iptc = 0;                // IPTC datasets not listed (empty, no registry tag, refused value)
    int xmp = 0;                 // XMP properties not listed (refused value)
    int unknownGroups = 0;       // of the EXIF ones, those of an Exiv2 group without a number of ours
    int errors = 0;              // of those, the ones on which Exiv2 or the value raised an error
    bool thumbnailError = false; // Exiv2 failed while the thumbnail was read

    int Total() const { return exif + iptc + xmp; }
};

// The EXIF data and thumbnail as ReadMetadata takes them from Exiv2 (imiimage.cpp).
struct ImiExifData;
struct ImiThumbnailBytes;

// An image file opened and parsed by Exiv2 (Exiv2::Image and readMetadata)
// on any thread, for CImiImage::Open to take over on the user-interface
// thread: the file's bytes and identity, the Exiv2 image and the outcome of
// both steps, with what ReadMetadata asks of the file and of Exiv2 besides
// (the file's times, the thumbnail's bytes); no library object. Exiv2's XMP
// toolkit must have been set up first (ImiLibInitialize) when this is made
// away from that thread.
class CImiParsedFile {
public:
    // Opens the file and parses it as CImiImage::Open and ReadMetadata do.
    static std::unique_ptr<CImiParsedFile> Parse(const std::string& path);
    ~CImiParsedFile();
    CImiParsedFile(const CImiParsedFile&) = delete;
    CImiParsedFile& operator=(const CImiParsedFile&) = delete;

    const std::string& GetPath() const { return m_io.GetPath(); }
    // What CImiImage::Open answers for the file.
    HRESULT GetOpenResult() const { return m_openResult; }
    // The file's bytes that are held in memory.
    std::uint64_t GetLoadedBytes() const;

private:
    friend class CImiImage;
    CImiParsedFile() = default;

    CImiMemFileIo m_io;
    std::unique_ptr<CImiFileBytes> m_closedBytes; // of an image closed into this, to be freed
    std::unique_ptr<Exiv2::Image> m_exiv2; // reads the bytes above: declared after them, so it goes first
    HRESULT m_openResult = IMI_E_OPEN_FAILED;
    bool m_parsed = false;    // readMetadata ran
    bool m_readOk = false;    // and succeeded
    bool m_unchanged = false; // and the file was still the one opened afterwards
    std::string m_readError;  // else Exiv2's words
    ImiFileTime m_times[3];   // creation, last access, last write
    std::unique_ptr<ImiExifData> m_exif;
};

class CImiImage : public CImiRefCounted {
    IMI_DECLARE_RUNTIME_CLASS(CImiImage, CImiRefCounted)
public:
    CImiImage();
    ~CImiImage() override;
    CImiImage(const CImiImage&) = delete;
    CImiImage& operator=(const CImiImage&) = delete;

    // Opens the file and lets Exiv2 recognise it. IO codes when the file
    // cannot be opened, IMI_E_OPEN_FAILED when Exiv2 refuses the bytes
    // (an unknown format, a broken file), IMI_E_NO_IMAGE when it gives no image.
    HRESULT Open(const std::string& path);
    // The same for a file that was opened and parsed elsewhere: the image
    // takes over its bytes and its Exiv2 image, and the next ReadMetadata
    // uses that parse instead of parsing again. Every result is the one the
    // other Open and ReadMetadata give for the file.
    HRESULT Open(std::unique_ptr<CImiParsedFile> parsed);
    // Releases the Exiv2 image, then the file and its bytes. The metadata and
    // the thumbnail stay.
    void Close();
    // The same, but the Exiv2 image and the file's bytes (no library object)
    // are handed over in closed, to be freed on another thread.
    void Close(std::unique_ptr<CImiParsedFile>& closed);
    // True while the file is open (also after an Open that Exiv2 refused).
    bool IsOpen() const { return m_io.IsOpen(); }
    bool HasExiv2Image() const { return static_cast<bool>(m_exiv2); }

    // Decodes the whole file as BMP, JPEG or TIFF into picture (a non-empty
    // scaledSize lets the decoder shrink it on the way). IMI_E_OPEN_FAILED when
    // the file is not open, IMI_E_FILE_CHANGED when it is no longer the file
    // that was opened, IMI_E_DECODE_FAILED when no decoder takes it.
    HRESULT DecodeImage(QImage& picture, QSize scaledSize = QSize()) const;

    // Builds a new container: the File pseudo-tags, then every EXIF tag, the
    // derived Aperture, every IPTC dataset and every XMP property; and the EXIF
    // thumbnail. IMI_E_OPEN_FAILED when the file is not open (nothing
    // changes), IMI_E_READ_FAILED when Exiv2 cannot read the metadata (the
    // container then holds the File entries only), IMI_E_FILE_CHANGED when the
    // file is no longer the one that was opened (another program cut it short
    // or rewrote it; the container is then empty, or holds the File entries
    // when the change showed while Exiv2 read).
    HRESULT ReadMetadata();
    // The same, but the container holds only the entries with these ids (and
    // the EXIF thumbnail is not taken): for a caller that wants a few values,
    // such as a row of the file list, and closes the image. The ids derived
    // values come from are read too (FNumber for Aperture, FocalLength for
    // FocalLengthIn35mmFilm). An image read so is never written (a write
    // would lose what was left out): IMI_E_READ_FAILED.
    HRESULT ReadMetadata(const std::vector<ImiTagId>& only);

    // The packed id of an XMP property: family 4, the schema as group, the
    // name's position in the schema's name map (a name the map lacks is added
    // to it); position 0 for schemas outside 1-16.
    static ImiTagId GetXmpTagId(std::uint8_t schema, const std::string& name);
    // Schema number of an XMP prefix as Exiv2 reports it; 0 for others.
    static int GetXmpSchemaNumber(const std::string& prefix);

    CImiMemFileIo& GetIo() { return m_io; }
    const CImiMemFileIo& GetIo() const { return m_io; }
    CImiRef<CImiMetadata> GetMetadata() const { return m_metadata; }
    void SetMetadata(CImiRef<CImiMetadata> metadata) { m_metadata = std::move(metadata); }
    // The EXIF thumbnail; empty when the file has none. Its picture is decoded
    // when first asked for (the folder reader never needs it). A thumbnail
    // whose bytes do not decode is kept (IsValid false) so that writing the
    // image does not lose it.
    CImiRef<CImiThumbnail> GetThumbnail() const { return m_thumbnail; }
    void SetThumbnail(CImiRef<CImiThumbnail> thumbnail) { m_thumbnail = std::move(thumbnail); }

    // The Exiv2 image over the file's bytes; null before Open succeeds and
    // after Close. Valid only while the file stays open.
    Exiv2::Image* GetExiv2Image() const { return m_exiv2.get(); }

    // What the last ReadMetadata left out.
    const ImiReadSkips& GetReadSkips() const { return m_skips; }

    // ---- Writing (imiimagewrite.cpp) ----------------------------------------------------
    //
    // A write turns the container's modified EXIF and IPTC entries, the block
    // operations since the read and the thumbnail into edits, has the write
    // helper (imiwritehelper.h: a process of its own, so that an Exiv2 crash
    // costs only this write) read the file anew, apply them, let Exiv2 rebuild
    // the file and check that it lost nothing, and writes the rebuilt file into
    // a new file that is flushed and closed; on any failure that file is
    // removed. The image's own file is only ever read, and its Exiv2 data is
    // not changed by a write (the block operations change it). Answers:
    //   S_FALSE                    written, and the new file is the image's own byte for byte
    //   IMI_E_OPEN_FAILED          the image is not open
    //   IMI_E_READ_FAILED          its metadata was never read whole (a write would lose it)
    //   IMI_E_WRITE_NOT_SUPPORTED  Exiv2 cannot write this format, or would lose data writing it
    //   IMI_E_WRITE_FAILED         Exiv2 failed, crashed or took longer than GetWriteTimeout
    //   E_ABORT                    the program's wait hook gave the write up (imichildtask.h)
    //   0x8007xxxx                 the target: exists, is the image's own file
    //                              (ERROR_SHARING_VIOLATION), cannot be made or written
    // target must not exist: it is created, never truncated.
    HRESULT WriteMetadata(const std::string& target);
    // The same into a new, empty file the caller made (CImiStreamFileIo::OpenTemporary):
    // committed when the write succeeds, discarded when it fails.
    HRESULT WriteMetadata(CImiStreamFileIo& target);
    // Why the last write failed, in words ("would lose ..."); empty after a
    // write that succeeded or failed without a reason to give.
    const std::string& GetLastWriteProblem() const { return m_writeProblem; }
    // The first half of a write whose file work runs away from this thread
    // (imifilework.h): what the write needs of the image, as plain data for
    // ImiWritePrepared. Answers the failures WriteMetadata answers before it
    // touches a file, with GetLastWriteProblem saying why, or S_OK.
    HRESULT PrepareWrite(ImiRewriteRequest& request);

    // Adds /Exif/Gps/VersionID 2.2.0.0 and /Exif/Gps/MapDatum "WGS-84" (modified)
    // when the container has GPS entries but lacks them. WriteMetadata calls it.
    void AddGpsDefaults();
    // Empties the EXIF (thumbnail included), IPTC and XMP blocks of the Exiv2
    // image; the next write stores them empty. The container is not changed.
    void ClearMetadata();
    // Each replaces the whole target block with Exiv2's conversion of the source block.
    void CopyExifToXmp();
    void CopyXmpToExif();
    void CopyIptcToXmp();
    void CopyXmpToIptc();
    // Sets FocalLengthIn35mmFilm to factor x FocalLength, truncated. False,
    // changing nothing, without a container, with a factor not above 0.00001,
    // without a rational FocalLength, or when the product is not finite or
    // does not fit the tag (0-65535).
    bool SetFocalLength35mm(double factor);
    // The Exiv2 key an EXIF entry is written under: its own Exiv2 group when
    // it was read from the file, else our group's usual Exiv2 name. Null when
    // Exiv2 knows no such key.
    static std::unique_ptr<Exiv2::ExifKey> MakeExifKey(const CImiMetadataItem& item);
    // Whether a write stores an entry of the tag with the value: an EXIF or
    // IPTC tag the registry lists as writable, a value of a type the block
    // takes. Imports refuse what it would leave out.
    static bool CanStore(ImiTagId id, const CImiVar& value);
    // False when the last block operation failed in Exiv2 (it changed nothing then).
    bool LastBlockOperationSucceeded() const { return m_blockOperationOk; }

    // Longest time Exiv2 may take to rebuild a file before the write is given up.
    static void SetWriteTimeout(int milliseconds);
    static int GetWriteTimeout();

    // ---- XML exchange file (imiimagexml.cpp) -----------------------------------------
    // The File, EXIF and IPTC entries as an XML file; S_OK, or the failure of the save.
    HRESULT ExportXml(const std::string& path) const;
    // Only the template's tags, in its order; tags the image lacks are written empty.
    HRESULT ExportXmlTemplate(const std::string& path, std::vector<ImiTagId> ids) const;
    // The bytes either export writes (the template's when ids is given), for
    // a caller that saves them away from this thread (ImiXmlSaveBytes).
    HRESULT ExportXmlBytes(std::string& bytes, const std::vector<ImiTagId>* ids = nullptr) const;
    // Applies the EXIF and IPTC values of such a file to the container, marked
    // modified; S_FALSE when no value changed (nothing to write). IMI_E_XML_PARSE
    // when the file is not one we can read (too large, not well-formed,
    // declaring entities); 0x8007xxxx when it cannot be read.
    HRESULT ImportXml(const std::string& path);
    // The same for a file read beforehand (ImiReadXmlImport): read once for
    // every image of a batch, and away from this thread.
    HRESULT ImportXml(const std::vector<ImiXmlProperty>& properties);

private:
    // target: the new file, which must not be the image's own; empty for none yet.
    HRESULT CheckWritable(const std::string& target);
    HRESULT MakeXmlExport(CImiXmlDoc& doc, const std::vector<ImiTagId>* ids) const;
    HRESULT WriteInto(CImiStreamFileIo& target);
    HRESULT MakeEdits(ImiImageEdits& edits);
    HRESULT MakeRequest(ImiRewriteRequest& request);
    void RunBlockOperation(ImiBlockOp op);
    bool IsWriteRefusedByName() const;

    void AddFileTags(CImiMetadata& metadata, const ImiFileTime (&times)[3]) const;
    void ReadExif(CImiMetadata& metadata, ImiExifData& exif);
    void ReadThumbnail(const ImiThumbnailBytes& thumbnail);
    void DeriveAperture(CImiMetadata& metadata) const;
    void ReadIptc(CImiMetadata& metadata);
    void ReadXmp(CImiMetadata& metadata);
    HRESULT ReadMetadataWanted();
    // The last read takes this entry (all when no ids were asked for).
    bool IsWanted(ImiTagId id) const;

    CImiMemFileIo m_io;
    // The parse that came with an Open of a parsed file (its file and Exiv2
    // image taken over), for the next ReadMetadata; kept until Close.
    std::unique_ptr<CImiParsedFile> m_parse;
    CImiRef<CImiMetadata> m_metadata;
    CImiRef<CImiThumbnail> m_thumbnail;
    std::unique_ptr<Exiv2::Image> m_exiv2;
    ImiReadSkips m_skips;
    // The thumbnail as the last read found it: a write leaves the file's
    // thumbnail alone unless the current one differs from it.
    CImiRef<CImiThumbnail> m_readThumbnail;
    bool m_metadataRead = false; // Exiv2 read the metadata whole
    // A read that takes only the ids in m_wanted (sorted).
    bool m_readPart = false;
    std::vector<ImiTagId> m_wanted;
    bool m_xmpChanged = false; // the XMP block was cleared or replaced
    // The block operations since the read, for the write to do again on the
    // file read anew (imiwritehelper.h).
    std::vector<ImiBlockOp> m_blockOps;
    bool m_blockOperationOk = true;
    std::string m_writeProblem;
};

// Reads an XML metadata file for an import: the "Property" elements of its
// EXIF and IPTC sections, in order. Touches no library object, so any thread
// may read it. S_OK; the errno form when the file cannot be read;
// IMI_E_XML_PARSE when it is refused, why in refusal (imixml.h); E_ABORT
// once stop, when given, is set while the file is read.
HRESULT ImiReadXmlImport(const std::string& path, std::vector<ImiXmlProperty>& properties,
                         ImiXmlRefusal* refusal = nullptr, const std::atomic<bool>* stop = nullptr);

// The second half of a write (CImiImage::PrepareWrite), on any thread, the
// library's objects untouched: the helper writes the new file into target (a
// new, empty file the caller made), which gets the image file's permissions
// and is flushed and closed; on failure it is discarded. Answers as
// CImiImage::WriteMetadata; problem says why it failed. stopFd as
// ImiRewriteInHelper's.
HRESULT ImiWritePrepared(const ImiRewriteRequest& request, CImiStreamFileIo& target, int stopFd,
                         std::string& problem);

} // namespace IMILib

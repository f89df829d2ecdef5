#include "imilib/imiblockop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"
#include "imilib/imidatetime.h"

namespace IMILib {

namespace {

// Tags of an image directory that say something about the photo rather than
// describe the picture stored there: Clear removes them, Copy XMP to EXIF
// may set them.
bool IsDescriptiveImageTag(std::uint16_t tag)
{
    switch (tag) {
    case 0x000b: // ProcessingSoftware
    case 0x010d: // DocumentName
    case 0x010e: // ImageDescription
    case 0x010f: // Make
    case 0x0110: // Model
    case 0x011d: // PageName
    case 0x0131: // Software
    case 0x0132: // DateTime
    case 0x013b: // Artist
    case 0x013c: // HostComputer
    case 0x02bc: // XMLPacket
    case 0x4746: // Rating
    case 0x4749: // RatingPercent
    case 0x828f: // BatteryLevel
    case 0x8298: // Copyright
    case 0x829a: // ExposureTime
    case 0x829d: // FNumber
    case 0x83bb: // IPTCNAA
    case 0x8649: // ImageResources
    case 0x8769: // ExifTag
    case 0x8822: // ExposureProgram
    case 0x8825: // GPSTag
    case 0x8827: // ISOSpeedRatings
    case 0x882a: // TimeZoneOffset
    case 0x882b: // SelfTimerMode
    case 0x9003: // DateTimeOriginal
    case 0x920c: // SpatialFrequencyResponse
    case 0x920d: // Noise
    case 0x920e: // FocalPlaneXResolution
    case 0x920f: // FocalPlaneYResolution
    case 0x9210: // FocalPlaneResolutionUnit
    case 0x9211: // ImageNumber
    case 0x9212: // SecurityClassification
    case 0x9213: // ImageHistory
    case 0x9214: // SubjectLocation
    case 0x9215: // ExposureIndex
    case 0xc4a5: // PrintImageMatching
    case 0xc62f: // CameraSerialNumber
    case 0xc630: // DNGLensInfo
    case 0xc68b: // OriginalRawFileName
        return true;
    default:
        // ShutterSpeedValue to FlashEnergy; the Windows XP tags
        return (tag >= 0x9201 && tag <= 0x920b) || (tag >= 0x9c9b && tag <= 0x9c9f);
    }
}

bool IsMakerNoteGroup(const std::string& group)
{
    return group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group);
}

// The directories of the EXIF block proper; every other group of a TIFF
// file is an image directory (IFD0 and its chain, SubIFDs, a raw format's own).
bool IsImageDirectory(const std::string& group)
{
    return group != "Photo" && group != "GPSInfo" && group != "Iop" && !IsMakerNoteGroup(group);
}

// ---- Copy XMP to EXIF: what Exiv2's converter gets wrong -----------------------------------

// An XMP date as written: the clock time it states, without applying its
// zone. A date without a day, or a field out of range, is no EXIF date (a
// leap second is kept).
std::optional<ImiWrittenDateTime> ParseXmpDate(const std::string& text)
{
    std::optional<ImiWrittenDateTime> d = ImiParseWrittenDateTime(text, ImiDateForm::Xmp);
    if (d && (d->month < 1 || d->month > 12 || d->day < 1 || d->day > 31 || d->hour > 23 || d->minute > 59 ||
              d->second > 60))
        return std::nullopt;
    return d;
}

std::optional<ImiWrittenDateTime> DateOf(const Exiv2::XmpData& xmp, const char* key)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end())
        return std::nullopt;
    return ParseXmpDate(it->toString());
}

struct DateTarget {
    const char* exif;
    const char* subSecond;
    const char* preferred; // the Metadata Working Group's source
    const char* other;
};

const DateTarget kDateTargets[] = {
    {"Exif.Photo.DateTimeOriginal", "Exif.Photo.SubSecTimeOriginal", "Xmp.photoshop.DateCreated",
     "Xmp.exif.DateTimeOriginal"},
    {"Exif.Photo.DateTimeDigitized", "Exif.Photo.SubSecTimeDigitized", "Xmp.xmp.CreateDate",
     "Xmp.exif.DateTimeDigitized"},
    {"Exif.Image.DateTime", "Exif.Photo.SubSecTime", "Xmp.xmp.ModifyDate", "Xmp.tiff.DateTime"},
};

// Exiv2 moves an XMP date into the zone of the computer it runs on; EXIF
// dates are the camera's clock time, which is what the XMP date states
// before its zone. A date without time gives way to the other source's value
// of the same day.
void SetLocalDates(const Exiv2::XmpData& xmp, Exiv2::ExifData& exif)
{
    for (const DateTarget& t : kDateTargets) {
        std::optional<ImiWrittenDateTime> date = DateOf(xmp, t.preferred);
        const std::optional<ImiWrittenDateTime> other = DateOf(xmp, t.other);
        if (!date || (!date->hasTime && other && other->hasTime && other->year == date->year &&
                      other->month == date->month && other->day == date->day))
            date = other;
        for (const char* key : {t.exif, t.subSecond}) {
            const auto it = exif.findKey(Exiv2::ExifKey(key));
            if (it != exif.end())
                exif.erase(it);
        }
        if (!date)
            continue;
        char text[32];
        std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", date->year, date->month, date->day,
                      date->hour, date->minute, date->second);
        exif[t.exif] = std::string(text);
        if (!date->fraction.empty())
            exif[t.subSecond] = date->fraction;
    }
}

// Exiv2 reads an XMP list into an undefined EXIF value as one text, which a
// list written "1, 2, 3, 0" does not parse as: such a value comes out empty.
// It is read here as the bytes it lists, or left out; no value is stored empty.
void MendEmptyValues(const Exiv2::XmpData& xmp, Exiv2::ExifData& exif)
{
    for (auto it = exif.begin(); it != exif.end();) {
        if (it->size() > 0) {
            ++it;
            continue;
        }
        std::vector<Exiv2::byte> bytes;
        const auto source = xmp.findKey(Exiv2::XmpKey("Xmp.exif." + it->tagName()));
        if (it->typeId() == Exiv2::undefined && source != xmp.end()) {
            const std::string text = source->toString();
            bool ok = true;
            for (std::size_t i = 0; i < text.size() && ok;) {
                if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
                    ok = text[i] == ',' || text[i] == ' ';
                    ++i;
                    continue;
                }
                int value = 0;
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 256)
                    value = value * 10 + (text[i++] - '0');
                ok = value < 256;
                bytes.push_back(static_cast<Exiv2::byte>(value));
            }
            if (!ok)
                bytes.clear();
        }
        if (bytes.empty()) {
            it = exif.erase(it);
            continue;
        }
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(bytes.data(), static_cast<long>(bytes.size()));
        it->setValue(&value);
        ++it;
    }
}

// The Metadata Working Group's form of several creators in EXIF's one
// Artist text: "first; second".
void JoinCreators(const Exiv2::XmpData& xmp, Exiv2::ExifData& exif)
{
    const auto creators = xmp.findKey(Exiv2::XmpKey("Xmp.dc.creator"));
    if (creators == xmp.end() || creators->count() < 2)
        return;
    std::string artist;
    for (std::size_t i = 0; i < static_cast<std::size_t>(creators->count()); ++i)
        artist += (i ? "; " : "") + creators->toString(static_cast<long>(i));
    exif["Exif.Image.Artist"] = artist;
}

Exiv2::ExifData ConvertXmpToExif(const Exiv2::XmpData& xmp)
{
    Exiv2::ExifData exif;
    Exiv2::copyXmpToExif(xmp, exif);
    SetLocalDates(xmp, exif);
    JoinCreators(xmp, exif);
    MendEmptyValues(xmp, exif);
    return exif;
}

// ---- Copy EXIF to XMP --------------------------------------------------------------------------

Exiv2::XmpData ConvertExifToXmp(const Exiv2::ExifData& exif)
{
    Exiv2::XmpData xmp;
    Exiv2::copyExifToXmp(exif, xmp);
    // Cameras pad their texts with blanks to a fixed size; XMP keeps what is said.
    for (Exiv2::Xmpdatum& d : xmp) {
        if (d.typeId() != Exiv2::xmpText)
            continue;
        std::string text = d.toString();
        const std::size_t end = text.find_last_not_of(' ');
        if (end + 1 < text.size() && end != std::string::npos) {
            text.resize(end + 1);
            d.setValue(text);
        }
    }
    // Several creators in one Artist text are a list in XMP.
    const auto artist = exif.findKey(Exiv2::ExifKey("Exif.Image.Artist"));
    if (artist != exif.end() && artist->toString().find("; ") != std::string::npos) {
        Exiv2::XmpArrayValue creators(Exiv2::xmpSeq);
        std::string text = artist->toString();
        for (std::size_t from = 0;;) {
            const std::size_t to = text.find("; ", from);
            creators.read(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
            if (to == std::string::npos)
                break;
            from = to + 2;
        }
        xmp.add(Exiv2::XmpKey("Xmp.dc.creator"), &creators);
        // add() appends: the single creator Exiv2 made goes.
        const auto first = xmp.findKey(Exiv2::XmpKey("Xmp.dc.creator"));
        if (first != xmp.end() && first->count() == 1)
            xmp.erase(first);
    }
    return xmp;
}

// The XMP a copy reads must be there whole: a packet Exiv2 could not decode
// would make an empty block out of one that says something.
void RequireReadableXmp(const Exiv2::Image& image)
{
    if (image.xmpData().empty() && !image.xmpPacket().empty())
        throw ImiBlockOpRefused("the file's XMP data cannot be read, so there is nothing sound to copy");
}

} // namespace

bool ImiIsTiffContainer(const Exiv2::Image& image)
{
    return dynamic_cast<const Exiv2::TiffImage*>(&image) || dynamic_cast<const Exiv2::Cr2Image*>(&image) ||
           dynamic_cast<const Exiv2::OrfImage*>(&image) || dynamic_cast<const Exiv2::Rw2Image*>(&image);
}

bool ImiIsCameraRaw(const Exiv2::Image& image)
{
    if (!ImiIsTiffContainer(image))
        return false;
    // Exiv2 names a TIFF-based raw format by its compression (NEF, PEF...) or its class.
    if (image.mimeType() != "image/tiff")
        return true;
    for (const Exiv2::Exifdatum& d : image.exifData()) {
        if (!IsImageDirectory(d.groupName()))
            continue;
        if (d.tag() == 0xc612) // DNGVersion
            return true;
        // PhotometricInterpretation CFA (TIFF/EP) or LinearRaw (DNG): raw sensor data.
        if (d.tag() == 0x0106 && d.count() > 0 && (ExivToInt64(d) == 32803 || ExivToInt64(d) == 34892))
            return true;
    }
    return false;
}

bool ImiIsPictureStructure(const char* group, std::uint16_t tag, bool cameraRaw)
{
    const std::string g(group);
    if (IsMakerNoteGroup(g) || (g == "Photo" && tag == 0x927c)) // the maker note
        return cameraRaw;
    if (!IsImageDirectory(g))
        return false;
    if (cameraRaw && (tag == 0x010f || tag == 0x0110)) // Make, Model
        return true;
    return !IsDescriptiveImageTag(tag);
}

Exiv2::ExifData ImiPictureStructure(const Exiv2::Image& image)
{
    Exiv2::ExifData kept;
    if (!ImiIsTiffContainer(image))
        return kept;
    const bool raw = ImiIsCameraRaw(image);
    for (const Exiv2::Exifdatum& d : image.exifData())
        if (ImiIsPictureStructure(d.groupName().c_str(), d.tag(), raw))
            kept.add(d);
    return kept;
}

void ImiApplyBlockOp(Exiv2::Image& image, ImiBlockOp op)
{
    switch (op) {
    case ImiBlockOp::Clear:
        image.setExifData(ImiPictureStructure(image));
        image.clearIptcData();
        image.clearXmpData();
        image.clearXmpPacket();
        break;
    case ImiBlockOp::ExifToXmp:
        image.setXmpData(ConvertExifToXmp(image.exifData()));
        break;
    case ImiBlockOp::XmpToExif: {
        RequireReadableXmp(image);
        // The picture's own tags stay; the rest of the block is the conversion.
        const bool raw = ImiIsCameraRaw(image);
        Exiv2::ExifData exif = ImiPictureStructure(image);
        const bool tiff = ImiIsTiffContainer(image);
        for (const Exiv2::Exifdatum& d : ConvertXmpToExif(image.xmpData()))
            if (!tiff || !ImiIsPictureStructure(d.groupName().c_str(), d.tag(), raw))
                exif.add(d);
        image.setExifData(exif);
        break;
    }
    case ImiBlockOp::IptcToXmp: {
        Exiv2::XmpData xmp;
        Exiv2::copyIptcToXmp(image.iptcData(), xmp);
        image.setXmpData(xmp);
        break;
    }
    case ImiBlockOp::XmpToIptc: {
        RequireReadableXmp(image);
        Exiv2::IptcData iptc;
        Exiv2::copyXmpToIptc(image.xmpData(), iptc);
        image.setIptcData(iptc);
        break;
    }
    }
}

} // namespace IMILib

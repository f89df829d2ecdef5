/*
 * Turns what a metadata write would harm, or why it fails, into sentences for a photographer. The
 * public functions each choose a sentence frame: a harm's text before and after the subject, a
 * failure's fixed text, or a fixed maker-note sentence. Finding and failure texts then get a
 * phrase for the subject and, through WithTechnical, the technical name in parentheses. Subject
 * phrases come from three routes: DatumPhrase for Exiv2 keys, PartPhrase for layout names and
 * IptcBlockPhrase for IPTC block places. Each route tries an exact-match table first, then pattern
 * rules, then a generic fallback. All tables are constexpr, so the functions share no changing
 * state.
 */
#include "imilib/imiwritereason.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include <exiv2/exiv2.hpp>

namespace IMILib {

namespace {

// A text shorter than the prefix gives a shorter substring and so compares unequal; no exception
// is thrown.
bool BeginsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// ---- Datums ---------------------------------------------------------------------------------

// Keys whose tag names say nothing to a photographer.
struct Phrase {
    std::string_view name;
    std::string_view phrase;
};

// ExifPhrase matches these whole keys before it asks Exiv2, so they win over every rule below,
// e.g. "Exif.Thumbnail.JPEGInterchangeFormat" never reaches the JPEGInterchangeFormat rule.
constexpr Phrase kKeyPhrases[] = {
    {"Exif.Nikon3.Preview", "the camera's preview image in the Nikon maker note"},
    {"Exif.Nikon3.ScanIFD", "the scanner's data in the Nikon maker note"},
    {"Exif.Nikon1.0x0011", "the preview image of the older Nikon maker note"},
    {"Exif.Pentax.PreviewOffset", "the camera's preview image in the Pentax maker note"},
    {"Exif.PentaxDng.PreviewOffset", "the camera's preview image in the Pentax maker note"},
    {"Exif.Photo.MakerNote", "the camera maker's note"},
    {"Exif.Image.ExifTag", "the directory of the EXIF tags"},
    {"Exif.Image.GPSTag", "the directory of the GPS tags"},
    {"Exif.Photo.InteroperabilityTag", "the directory of the interoperability tags"},
    {"Exif.Image.SubIFDs", "the directories of the file's further pictures"},
    {"Exif.Image.IPTCNAA", "the IPTC data"},
    {"Exif.Image.ImageResources", "Photoshop's resources"},
    {"Exif.Image.XMLPacket", "the XMP data"},
    {"Exif.Thumbnail.JPEGInterchangeFormat", "the EXIF thumbnail"},
};

// MakerOf returns the first name that the group starts with, so numbered or suffixed groups map to
// their maker: "Nikon3" gives "Nikon" and "PentaxDng" gives "Pentax".
constexpr std::string_view kMakers[] = {"Canon",    "Casio",     "Fujifilm", "Minolta", "Nikon", "Olympus",
                                        "OMSystem", "Panasonic", "Pentax",   "Samsung", "Sigma", "Sony"};

// The camera maker whose note an Exiv2 group belongs to; empty for other groups.
std::string_view MakerOf(std::string_view group)
{
    for (std::string_view maker : kMakers)
        if (BeginsWith(group, maker))
            return maker;
    return {};
}

std::string ExifPhrase(std::string_view key)
{
    // The table is searched before the key is parsed, so a listed key never depends on Exiv2
    // knowing it.
    for (const Phrase& p : kKeyPhrases)
        if (p.name == key)
            return std::string(p.phrase);
    std::string group, name, label;
    bool maker = false;
    try {
        const Exiv2::ExifKey k{std::string(key)};
        group = k.groupName();
        name = k.tagName();
        label = k.tagLabel();
        maker = Exiv2::ExifTags::isMakerGroup(group);
    } catch (const std::exception&) {
        // When Exiv2 rejects the key, only its last dotted part is kept; a key with no dot keeps
        // the whole key, since npos + 1 wraps to 0.
        return "the EXIF tag " + std::string(key.substr(key.rfind('.') + 1));
    }
    const std::string makerName(MakerOf(group));
    // A maker group that is not in kMakers still reads as a maker note, just unnamed: " in the
    // maker note".
    const std::string inNote =
        makerName.empty() ? " in the maker note" : " in the " + makerName + " maker note";
    // Offsets stand for the data they point at.
    if (name == "StripOffsets" || name == "TileOffsets") {
        // The same offset tag means different data by group: "Image" is the main picture,
        // "Thumbnail" the EXIF thumbnail, a maker group a picture in that note, and any other
        // group a further picture.
        if (group == "Image")
            return "the picture";
        if (group == "Thumbnail")
            return "the EXIF thumbnail";
        return maker ? "a picture" + inNote : "a further picture of the file";
    }
    if (name == "JPEGInterchangeFormat")
        return maker ? "a preview image" + inNote : "a preview image";
    // Checked after the offset rules, so only the MakerNote group's other tags get this phrase.
    if (group == "MakerNote")
        return "the maker note's place in the file";
    // A tag Exiv2 has no label for reads by its tag name instead.
    if (label.empty())
        label = name;
    // E.g. group "Sony1" with label L gives "the Sony maker-note tag L"; a maker group outside
    // kMakers gives "the maker-note tag L".
    if (maker)
        return (makerName.empty() ? std::string("the maker-note tag ")
                                  : "the " + makerName + " maker-note tag ") +
               label;
    return "the EXIF tag " + label;
}

std::string IptcPhrase(std::string_view key)
{
    try {
        const Exiv2::IptcKey k{std::string(key)};
        const std::string label = k.tagLabel();
        // Falls back to the dataset's tag name when Exiv2 has no label for it.
        return "the IPTC dataset " + (label.empty() ? k.tagName() : label);
    } catch (const std::exception&) {
        return "an IPTC dataset";
    }
}

std::string XmpPhrase(std::string_view key)
{
    // "Xmp.exif.UserComment" is "exif:UserComment" to the XMP standard.
    std::string_view rest = key.substr(4);
    // DatumPhrase sends only keys that start with "Xmp.", so the substr(4) before this always has
    // four characters to skip. Only the first dot becomes a colon: "Xmp.dc.subject" gives
    // "dc:subject".
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos)
        return "an XMP property";
    return "the XMP property " + std::string(rest.substr(0, dot)) + ":" + std::string(rest.substr(dot + 1));
}

std::string DatumPhrase(std::string_view key)
{
    if (BeginsWith(key, "Iptc."))
        return IptcPhrase(key);
    if (BeginsWith(key, "Xmp."))
        return XmpPhrase(key);
    // Every key that is neither IPTC nor XMP is taken as EXIF, including malformed ones, which end
    // in ExifPhrase's catch.
    return ExifPhrase(key);
}

// ---- Parts of the file ----------------------------------------------------------------------

constexpr Phrase kPartPhrases[] = {
    {"SOI", "the start of the JPEG file"},
    {"image data", "the picture"},
    {"segment FFFE", "the JPEG comment"},
    {"segment FFDB", "the picture's quantisation tables"},
    {"segment FFC4", "the picture's Huffman tables"},
    {"segment FFDD", "the picture's restart interval"},
    {"APP2 MPF", "the pictures after the main one (a multi-picture file)"},
    {"XMP packet", "the XMP data"},
    {"PNG signature", "the PNG signature"},
    {"chunk IDAT", "the picture"},
    {"chunk iCCP", "the colour profile"},
    {"after the chunks", "the bytes after the file's last chunk"},
    {"after the boxes", "the bytes after the file's last box"},
    {"box jp2c", "the picture"},
    {"RIFF header", "the WebP header"},
    {"chunk VP8X", "the WebP header"},
    {"chunk VP8", "the picture"},
    {"chunk VP8L", "the picture"},
    {"chunk ALPH", "the picture's transparency"},
    {"chunk ICCP", "the colour profile"},
    {"header", "the Photoshop file's header"},
    {"colour mode data", "the Photoshop file's colour table"},
    {"layers and image data", "the picture and its layers"},
    {"sections", "the Photoshop file's sections"},
    {"image resources", "Photoshop's resources"},
};

// Photoshop resources by id.
struct ResourceName {
    unsigned id;
    std::string_view phrase;
};

// Ids 0x0409 and 0x040C both read as the thumbnail; any id not listed gets the generic resource
// phrase.
constexpr ResourceName kResourceNames[] = {
    {0x03ED, "Photoshop's resolution information"},
    {0x0404, "Photoshop's IPTC data"},
    {0x0409, "Photoshop's thumbnail"},
    {0x040C, "Photoshop's thumbnail"},
    {0x040F, "Photoshop's colour profile"},
    {0x0422, "Photoshop's EXIF data"},
    {0x0424, "Photoshop's XMP data"},
    {0x0425, "Photoshop's IPTC digest"},
};

std::string ResourcePhrase(std::string_view name)
{
    // "<where> 8BIM 0x0425"
    const std::string_view hex = name.substr(name.rfind("0x") + 2);
    // Parses the hex digits after the last "0x", folding letters to lower case with | 0x20:
    // "0x0425" gives 1061, which is Photoshop's IPTC digest. PartPhrase calls this only for names
    // that hold " 8BIM 0x".
    unsigned id = 0;
    for (char c : hex)
        id = id * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    for (const ResourceName& r : kResourceNames)
        if (r.id == id)
            return std::string(r.phrase);
    return "one of Photoshop's resources";
}

std::string PartPhrase(std::string_view name)
{
    // The exact names come first, so "chunk VP8", "segment FFC4", "XMP packet" and "box jp2c" get
    // their own phrases before the generic chunk, segment, XMP and box rules.
    for (const Phrase& p : kPartPhrases)
        if (p.name == name)
            return std::string(p.phrase);
    if (name.find(" 8BIM 0x") != std::string_view::npos)
        return ResourcePhrase(name);
    // Metadata blocks the write keeps beside the one Exiv2 writes.
    if (name.find("extended XMP") != std::string_view::npos)
        return "the extended part of the XMP data";
    // A name that marks EXIF or APP1 but also holds "XMP" reads as XMP, e.g. "APP1 XMP" gives "an
    // XMP block".
    if (name.find("EXIF") != std::string_view::npos || name.find("eXIf") != std::string_view::npos ||
        name.find("exif") != std::string_view::npos || name.find("APP1") != std::string_view::npos)
        return name.find("XMP") != std::string_view::npos ? "an XMP block" : "an EXIF block";
    if (name.find("XMP") != std::string_view::npos || name.find("xmp") != std::string_view::npos)
        return "an XMP block";
    // "segment FF" is 10 characters, so exactly two uppercase hex digits follow. High 'E' is an
    // APPn marker: "segment FFE1" gives "the JPEG's APP1 segment" and "FFED" gives APP13. High 'C'
    // is a frame header, apart from FFC4, which the table caught.
    if (BeginsWith(name, "segment FF") && name.size() == 12) {
        const char high = name[10];
        const char low = name[11];
        if (high == 'E')
            return std::string("the JPEG's APP") + std::to_string(low <= '9' ? low - '0' : low - 'A' + 10) +
                   " segment";
        if (high == 'C')
            return "the picture's frame header";
        return "a segment of the JPEG file";
    }
    if (BeginsWith(name, "chunk "))
        return "the file's " + std::string(name.substr(6)) + " chunk";
    // A TIFF-based file's pictures: its pages ("page 2"), and those stored
    // with a page ("page 1, SubIFD 1": a raw file's raw image, a preview).
    if (BeginsWith(name, "page ")) {
        // Without a comma the whole rest is the page number: "page 2" gives "picture 2 of the
        // file". With one, "page 1, SubIFD 1" keeps only "1".
        const std::string_view rest = name.substr(5);
        const std::size_t comma = rest.find(',');
        const std::string number(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            return "picture " + number + " of the file";
        return "a further picture stored with picture " + number + " of the file";
    }
    if (BeginsWith(name, "FotoStation trailer"))
        return "FotoStation's data after the picture";
    // Reached only for boxes the table does not name.
    if (BeginsWith(name, "box "))
        return "the JPEG 2000 box " + std::string(name.substr(4));
    return "a part of the file";
}

std::string IptcBlockPhrase(std::string_view label)
{
    if (label == "IPTC")
        return "the IPTC data";
    // "APP13 segment " is 14 characters, so "APP13 segment 2" gives "the IPTC data in Photoshop
    // segment 2 of the JPEG".
    if (BeginsWith(label, "APP13 segment "))
        return "the IPTC data in Photoshop segment " + std::string(label.substr(14)) + " of the JPEG";
    if (label == "Exif.Image.IPTCNAA")
        return "the TIFF file's IPTC data";
    if (label == "Exif.Image.ImageResources" || label == "image resources")
        return "the IPTC data in Photoshop's resources";
    if (BeginsWith(label, "PNG IPTC chunk"))
        return "the IPTC data in a PNG text chunk";
    if (label == "box uuid IPTC")
        return "the IPTC data box";
    if (label == "FotoStation trailer")
        return "the IPTC data FotoStation keeps after the picture";
    // An unknown place reads the same as plain "IPTC".
    return "the IPTC data";
}

std::string SubjectPhrase(ImiWriteSubject subject, std::string_view technical)
{
    switch (subject) {
    case ImiWriteSubject::Datum:
        return DatumPhrase(technical);
    case ImiWriteSubject::Part:
        return PartPhrase(technical);
    case ImiWriteSubject::IptcBlock:
        return IptcBlockPhrase(technical);
    case ImiWriteSubject::Preview:
        // The technical text is the size itself: "640x480" gives "a preview image of 640x480
        // pixels".
        return "a preview image of " + std::string(technical) + " pixels";
    }
    // Reached only for a value outside the four enumerators.
    return "a part of the file";
}

std::string WithTechnical(std::string sentence, std::string_view technical)
{
    // With an empty technical name the sentence ends without parentheses.
    if (!technical.empty())
        sentence += " (" + std::string(technical) + ")";
    return sentence;
}

// What a harm does to its subject: the sentence around the subject's phrase.
struct HarmText {
    ImiWriteHarm harm;
    // Only Reordered puts text before the subject; every other harm's before is empty.
    std::string_view before;
    std::string_view after;
};

constexpr HarmText kHarmTexts[] = {
    {ImiWriteHarm::Lost, "", " would be lost"},
    {ImiWriteHarm::Changed, "", " would change"},
    {ImiWriteHarm::Restated, "", " would be stored in another form"},
    {ImiWriteHarm::Reordered, "the order within ", " would change"},
    {ImiWriteHarm::NoRoom, "", " would not fit in the file's EXIF segment"},
    {ImiWriteHarm::LeftBehind, "", " would be left behind when the maker note moves"},
    {ImiWriteHarm::Stale, "", " would keep the values it had before the edit"},
    {ImiWriteHarm::Kept, "", " would stay in the cleared file"},
};

// ---- Failures -------------------------------------------------------------------------------

struct FailureText {
    ImiWriteFailure failure;
    std::string_view text;
};

// ImiWriteFailureText looks failures up by value, so order here does not matter; a failure missing
// from the table gets a generic sentence.
constexpr FailureText kFailureTexts[] = {
    {ImiWriteFailure::MetadataNotRead,
     "its metadata could not be read whole, and a rewrite would drop the rest"},
    {ImiWriteFailure::EncryptedDirectory,
     "the camera maker's encrypted data in this kind of file would be damaged"},
    {ImiWriteFailure::FormatNotWritable, "metadata cannot be written into this kind of file"},
    {ImiWriteFailure::CrwRebuilt,
     "the parts of this Canon raw file that the metadata library does not understand would be lost"},
    {ImiWriteFailure::PictureNotCheckable,
     "the program cannot check that a rewrite keeps the picture of this kind of file"},
    {ImiWriteFailure::ConversionRefused, "this kind of file cannot hold the copied data"},
    {ImiWriteFailure::ValueRefused, "the new value cannot be stored"},
    {ImiWriteFailure::NotRepeatable, "a second value cannot be stored: the tag holds one value only"},
    {ImiWriteFailure::CharsetMixed,
     "the new text is not ASCII, and the IPTC data declares a character set other than UTF-8"},
    {ImiWriteFailure::FileGone, "the image file cannot be opened again"},
    {ImiWriteFailure::FileChanged, "the image file changed since it was opened"},
    {ImiWriteFailure::FileUnreadable, "the image file cannot be read"},
    {ImiWriteFailure::FileDamaged, "part of the file is damaged, so it cannot be rebuilt"},
    {ImiWriteFailure::SegmentTooLarge, "a metadata block would be too large for its place in the file"},
    {ImiWriteFailure::NoNewFile, "the metadata library gave no new file"},
    {ImiWriteFailure::NewFileUnreadable, "the rebuilt file does not read back"},
    {ImiWriteFailure::PreviewsUnreadable, "the preview images of the rebuilt file do not read back"},
    {ImiWriteFailure::NewFileNotWritten, "the new file cannot be written"},
    {ImiWriteFailure::OutOfMemory, "there is not enough memory to rebuild the file"},
    {ImiWriteFailure::HelperBusy, "another write is still waiting for the metadata library"},
    {ImiWriteFailure::HelperNotStarted, "the program's writing process cannot be started"},
    {ImiWriteFailure::ChangesTooLarge, "the changes are too large"},
    {ImiWriteFailure::Stopped, "stopped before the new file was complete"},
    {ImiWriteFailure::TimedOut, "the metadata library did not finish in time"},
    {ImiWriteFailure::Crashed, "the metadata library crashed on this file"},
    {ImiWriteFailure::HelperKilled,
     "the program's writing process was stopped from outside before the new file was complete"},
    {ImiWriteFailure::RequestDamaged, "the request to the writing process was damaged"},
    {ImiWriteFailure::NoTarget, "there was no empty new file to write into"},
};

} // namespace

std::string ImiWriteFinding(ImiWriteHarm harm, ImiWriteSubject subject, std::string_view technical)
{
    const auto it = std::find_if(std::begin(kHarmTexts), std::end(kHarmTexts),
                                 [&](const HarmText& t) { return t.harm == harm; });
    // An unlisted harm falls back to the first entry, the Lost wording. Example: Reordered, Part,
    // "chunk pHYs" gives "the order within the file's pHYs chunk would change (chunk pHYs)".
    const HarmText& text = it != std::end(kHarmTexts) ? *it : kHarmTexts[0];
    return WithTechnical(
        std::string(text.before) + SubjectPhrase(subject, technical) + std::string(text.after), technical);
}

std::string ImiMakerNoteBytesLost(std::string_view makerNoteGroup, std::size_t bytes)
{
    const std::string_view maker = MakerOf(makerNoteGroup);
    // Builds its own parenthesis instead of using WithTechnical. Group "Canon" with 120 bytes
    // gives "data in the Canon maker note that no known tag describes would be lost (120 bytes,
    // Exif.Photo.MakerNote)"; a group outside kMakers drops the maker's name.
    return "data in the " + (maker.empty() ? std::string() : std::string(maker) + " ") +
           "maker note that no known tag describes would be lost (" + std::to_string(bytes) +
           " bytes, Exif.Photo.MakerNote)";
}

std::string ImiWriteFailureText(ImiWriteFailure failure, std::string_view technical)
{
    const auto it = std::find_if(std::begin(kFailureTexts), std::end(kFailureTexts),
                                 [&](const FailureText& t) { return t.failure == failure; });
    std::string sentence(it != std::end(kFailureTexts) ? it->text : "the file cannot be written");
    // What a refused value belongs to goes into the sentence.
    if ((failure == ImiWriteFailure::ValueRefused || failure == ImiWriteFailure::NotRepeatable) &&
        !technical.empty())
        sentence =
            failure == ImiWriteFailure::ValueRefused
                ? "the new value of " + DatumPhrase(technical) + " cannot be stored"
                : "a second value of " + DatumPhrase(technical) + " cannot be stored: it holds one only";
    return WithTechnical(std::move(sentence), technical);
}

std::string ImiExiv2ErrorText(int code)
{
    const std::string technical = "Exiv2 error " + std::to_string(code);
    // Only two Exiv2 codes get their own reason; every other code reads as a damaged file. Each
    // one still shows "Exiv2 error N" in parentheses.
    if (code == static_cast<int>(Exiv2::ErrorCode::kerWritingImageFormatUnsupported))
        return ImiWriteFailureText(ImiWriteFailure::FormatNotWritable, technical);
    if (code == static_cast<int>(Exiv2::ErrorCode::kerTooLargeJpegSegment))
        return ImiWriteFailureText(ImiWriteFailure::SegmentTooLarge, technical);
    return ImiWriteFailureText(ImiWriteFailure::FileDamaged, technical);
}

std::string ImiMoreRefused(const std::string& first, std::size_t count)
{
    // A count of 0 or 1 leaves the first reason as it is; 2 adds ", and 1 more change cannot be
    // stored either", and 3 adds "2 more changes".
    if (count <= 1)
        return first;
    return first + ", and " + std::to_string(count - 1) + (count == 2 ? " more change" : " more changes") +
           " cannot be stored either";
}

} // namespace IMILib

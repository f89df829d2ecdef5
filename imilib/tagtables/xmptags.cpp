// XMP properties of the sixteen schemas, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Fifteen Dublin Core rows, ids 0 to 14 in table order. The properties are lower-case and are used
// exactly as written. XmpRowId looks each one up in group 1's name map, and Exiv2Description joins
// it to the group's exiv2Group "dc" in an Exiv2::XmpKey, so "creator" yields Exiv2's description
// for Xmp.dc.creator. Twelve rows are IMI_TYPE_XMPARRAY; Coverage, Identifier and Source are text.
// No row sets flags, counts, value texts or converters, so each becomes a plain tag through
// AddTag, with minCount and maxCount 0 and no SetConverters call.
std::span<const TagRow> XmpDublinCoreSchemaTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Contributor", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "contributor"},
        {.id = 1, .name = "Coverage", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "coverage"},
        {.id = 2, .name = "Creator", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "creator"},
        {.id = 3, .name = "Date", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "date"},
        {.id = 4, .name = "Description", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "description"},
        {.id = 5, .name = "Format", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "format"},
        {.id = 6, .name = "Identifier", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "identifier"},
        {.id = 7, .name = "Language", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "language"},
        {.id = 8, .name = "Publisher", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "publisher"},
        {.id = 9, .name = "Relation", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "relation"},
        {.id = 10, .name = "Rights", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "rights"},
        {.id = 11, .name = "Source", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "source"},
        {.id = 12, .name = "Subject", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "subject"},
        {.id = 13, .name = "Title", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "title"},
        {.id = 14, .name = "Type", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "type"},
    };
    // clang-format on
    return rows;
}

// Ten rows of the xmp schema under group 2. Names such as "Base URL" and "Create Date" contain
// blanks and are registered exactly as written, because TagTows::name is the path component;
// renaming a row changes its registry path. Identifier here has the upper-case property
// "Identifier", while the Dublin Core row uses "identifier". The two belong to different groups,
// so their name maps and Exiv2 keys never mix. Advisory and Identifier are arrays and the other
// eight are text. If GetXmpPropertyMap(2) returns null, every row falls back to its own id, 0 to
// 9.
std::span<const TagRow> XmpXmpTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Advisory", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "Advisory"},
        {.id = 1, .name = "Base URL", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "BaseURL"},
        {.id = 2, .name = "Create Date", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CreateDate"},
        {.id = 3, .name = "Creator Tool", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CreatorTool"},
        {.id = 4, .name = "Identifier", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "Identifier"},
        {.id = 5, .name = "Label", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Label"},
        {.id = 6, .name = "Metadata Date", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "MetadataDate"},
        {.id = 7, .name = "Modify Date", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ModifyDate"},
        {.id = 8, .name = "Nickname", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Nickname"},
        {.id = 9, .name = "Rating", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Rating"},
    };
    // clang-format on
    return rows;
}

// Five rights-management rows under group 3, with exiv2Group "xmpRights". Owner and Usage Terms
// are arrays; Certificate, Marked and Web Statement are text. The number a row is registered under
// is what XmpRowId returns, which is the property's position in group 3's map. The id written here
// reaches AddRow only when that map is missing or the row has no property. FindTagRow matches the
// tag part of a packed id against the id written here, so it finds a row by its registered number
// only where that number equals this id.
std::span<const TagRow> XmpRightsManagementTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Certificate", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Certificate"},
        {.id = 1, .name = "Marked", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Marked"},
        {.id = 2, .name = "Owner", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "Owner"},
        {.id = 3, .name = "Usage Terms", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "UsageTerms"},
        {.id = 4, .name = "Web Statement", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "WebStatement"},
    };
    // clang-format on
    return rows;
}

// Sixteen media-management rows, ids 0 to 15, all IMI_TYPE_XMPTEXT. Group 4's exiv2Group and
// xmpPrefix are both "xmpMM". Each description is fetched when BuildFamily reaches the row,
// through Exiv2::XmpProperties::propertyDesc on the key built from "xmpMM" and the property, for
// example "DerivedFrom". An exception from Exiv2 or a null result becomes an empty string, so the
// node is still created, just without text. Because the lookup happens at run time, the text shown
// depends on the installed Exiv2, not on this table.
std::span<const TagRow> XmpMediaManagementTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Derived From", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DerivedFrom"},
        {.id = 1, .name = "Document ID", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DocumentID"},
        {.id = 2, .name = "History", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "History"},
        {.id = 3, .name = "Instance ID", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "InstanceID"},
        {.id = 4, .name = "Last URL", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "LastURL"},
        {.id = 5, .name = "Manage To", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ManageTo"},
        {.id = 6, .name = "Manage UI", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ManageUI"},
        {.id = 7, .name = "Managed From", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ManagedFrom"},
        {.id = 8, .name = "Manager", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Manager"},
        {.id = 9, .name = "Manager Variant", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ManagerVariant"},
        {.id = 10, .name = "Rendition Class", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "RenditionClass"},
        {.id = 11, .name = "Rendition Of", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "RenditionOf"},
        {.id = 12, .name = "Rendition Params", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "RenditionParams"},
        {.id = 13, .name = "Save ID", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SaveID"},
        {.id = 14, .name = "Version ID", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "VersionID"},
        {.id = 15, .name = "Versions", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Versions"},
    };
    // clang-format on
    return rows;
}

// A single row for group 5 ("xmpBJ"): "Job Reference", property "JobRef", text type. The span has
// length one, so BuildFamily pushes the group container, adds this one tag and pops. Name and
// property differ here, as in many rows. The name is what the registry path shows. The property is
// the key into the schema's name map and into the Exiv2 key, so its spelling and case must match
// there. Changing only the name keeps the tag's number and description; changing the property can
// change both.
std::span<const TagRow> XmpJobInformationTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Job Reference", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "JobRef"},
    };
    // clang-format on
    return rows;
}

// Five rows for group 6 ("xmpTPg"). Plate Names is an array; the others are text, including Number
// of Pages (property "NPages"). Exiv2ValueOf refuses IMI_TYPE_XMPTEXT and IMI_TYPE_XMPARRAY, so
// even an Exiv2Printer row of these types could get no text from Exiv2 for values missing from
// valueTexts. As listed, every row here is Plain, so EnumValueText returns false for them straight
// away and AddRow takes the AddTag branch.
std::span<const TagRow> XmpTextAppearingTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Colorants", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Colorants"},
        {.id = 1, .name = "Fonts", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Fonts"},
        {.id = 2, .name = "Maximum Page Size", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "MaxPageSize"},
        {.id = 3, .name = "Number of Pages", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "NPages"},
        {.id = 4, .name = "Plate Names", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "PlateNames"},
    };
    // clang-format on
    return rows;
}

// Fifty-seven rows for group 7 ("xmpDM"), ids 0 to 56, all text; this is the largest table in the
// family. Rows join the group's child list in exactly the order written here. One name,
// "introTime", is written like its property rather than in the spaced form of its neighbours.
// Names are used as given, so its registry path component is "introTime". FindTagRow scans this
// span linearly, so a lookup for the last row compares all fifty-seven ids before it matches.
std::span<const TagRow> XmpAdobeDynamicMediaGroupTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Absolute Peak Audio File Path", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "absPeakAudioFilePath"},
        {.id = 1, .name = "Album", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "album"},
        {.id = 2, .name = "Alternative Tape Name", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "altTapeName"},
        {.id = 3, .name = "Alternative Time code", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "altTimecode"},
        {.id = 4, .name = "Artist", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "artist"},
        {.id = 5, .name = "Audio Channel Type", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "audioChannelType"},
        {.id = 6, .name = "Audio Compressor", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "audioCompressor"},
        {.id = 7, .name = "Audio Modified Date", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "audioModDate"},
        {.id = 8, .name = "Audio Sample Rate", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "audioSampleRate"},
        {.id = 9, .name = "Audio Sample Type", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "audioSampleType"},
        {.id = 10, .name = "Beat Splice Parameters", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "beatSpliceParams"},
        {.id = 11, .name = "Composer", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "composer"},
        {.id = 12, .name = "Contributed Media", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "contributedMedia"},
        {.id = 13, .name = "Copyright", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "copyright"},
        {.id = 14, .name = "Duration", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "duration"},
        {.id = 15, .name = "Engineer", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "engineer"},
        {.id = 16, .name = "File Data Rate", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "fileDataRate"},
        {.id = 17, .name = "Genre", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "genre"},
        {.id = 18, .name = "Instrument", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "instrument"},
        {.id = 19, .name = "introTime", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "introTime"},
        {.id = 20, .name = "Key", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "key"},
        {.id = 21, .name = "Log Comment", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "logComment"},
        {.id = 22, .name = "Loop", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "loop"},
        {.id = 23, .name = "Markers", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "markers"},
        {.id = 24, .name = "Metadata Modified Date", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "metadataModDate"},
        {.id = 25, .name = "Number Of Beats", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "numberOfBeats"},
        {.id = 26, .name = "Out Cue", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "outCue"},
        {.id = 27, .name = "Project Reference", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "projectRef"},
        {.id = 28, .name = "Pull Down", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "pullDown"},
        {.id = 29, .name = "Relative Peak Audio File Path", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "relativePeakAudioFilePath"},
        {.id = 30, .name = "Relative Timestamp", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "relativeTimestamp"},
        {.id = 31, .name = "Release Date", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "releaseDate"},
        {.id = 32, .name = "Resample Parameters", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "resampleParams"},
        {.id = 33, .name = "Scale Type", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "scaleType"},
        {.id = 34, .name = "Scene", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "scene"},
        {.id = 35, .name = "Shot Date", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "shotDate"},
        {.id = 36, .name = "Shot Location", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "shotLocation"},
        {.id = 37, .name = "Shot Name", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "shotName"},
        {.id = 38, .name = "Speaker Placement", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "speakerPlacement"},
        {.id = 39, .name = "Start Time Code", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "startTimecode"},
        {.id = 40, .name = "Stretch Mode", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "stretchMode"},
        {.id = 41, .name = "Tape Name", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "tapeName"},
        {.id = 42, .name = "Tempo", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "tempo"},
        {.id = 43, .name = "Time Scale Parameters", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "timeScaleParams"},
        {.id = 44, .name = "Time Signature", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "timeSignature"},
        {.id = 45, .name = "Track Number", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "trackNumber"},
        {.id = 46, .name = "Video Alpha Mode", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoAlphaMode"},
        {.id = 47, .name = "Video Alpha Premultiple Color", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoAlphaPremultipleColor"},
        {.id = 48, .name = "Video Alpha Unity Is Transparent", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoAlphaUnityIsTransparent"},
        {.id = 49, .name = "Video Color Space", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoColorSpace"},
        {.id = 50, .name = "Video Compressor", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoCompressor"},
        {.id = 51, .name = "Video Field Order", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoFieldOrder"},
        {.id = 52, .name = "Video Frame Rate", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoFrameRate"},
        {.id = 53, .name = "Video Frame Size", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoFrameSize"},
        {.id = 54, .name = "Video Modified Date", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoModDate"},
        {.id = 55, .name = "Video Pixel Aspect Ratio", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoPixelAspectRatio"},
        {.id = 56, .name = "Video Pixel Depth", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "videoPixelDepth"},
    };
    // clang-format on
    return rows;
}

// Three rows for group 8 ("pdf"): Keywords, PDF Version and Producer, all text. Keywords is typed
// as text here, while Dublin Core's Subject is an array. Whatever type code a row gives is what
// AddTag receives for that tag. flags, minCount and maxCount stay 0 in every XMP row, so none of
// these tags carries kTagMandatory, kTagRepeatable, kTagReadOnly or kTagSystem.
std::span<const TagRow> XmpAdobePDFdocumentsTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Keywords", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Keywords"},
        {.id = 1, .name = "PDF Version", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "PDFVersion"},
        {.id = 2, .name = "Producer", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Producer"},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> XmpAdobePhotoshopTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Authors Position", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "AuthorsPosition"},
        {.id = 1, .name = "Caption Writer", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CaptionWriter"},
        {.id = 2, .name = "Category", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Category"},
        {.id = 3, .name = "City", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "City"},
        {.id = 4, .name = "Country", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Country"},
        {.id = 5, .name = "Credit", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Credit"},
        {.id = 6, .name = "Date Created", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DateCreated"},
        {.id = 7, .name = "Headline", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Headline"},
        {.id = 8, .name = "Instructions", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Instructions"},
        {.id = 9, .name = "Source", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Source"},
        {.id = 10, .name = "State", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "State"},
        {.id = 11, .name = "Supplemental Categories", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SupplementalCategories"},
        {.id = 12, .name = "Transmission Reference", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "TransmissionReference"},
        {.id = 13, .name = "Urgency", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Urgency"},
    };
    // clang-format on
    return rows;
}

// Forty-one Camera Raw rows for group 10 ("crs"), ids 0 to 40, all text. The crop rows run Top,
// Left, Bottom, Right, Angle, Width, Height, Units, and their ids 12 to 19 follow that order.
// XmpRowId still numbers each row by its property's position in group 10's map, wherever the row
// stands here; table order only decides where each tag sits in the child list. Names spell out
// what properties abbreviate, for example "Chromatic Aberration Blue" for "ChromaticAberrationB".
std::span<const TagRow> XmpCameraRawSchemaTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Auto Brightness", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "AutoBrightness"},
        {.id = 1, .name = "Auto Contrast", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "AutoContrast"},
        {.id = 2, .name = "Auto Exposure", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "AutoExposure"},
        {.id = 3, .name = "Auto Shadows", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "AutoShadows"},
        {.id = 4, .name = "Blue Hue", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "BlueHue"},
        {.id = 5, .name = "Blue Saturation", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "BlueSaturation"},
        {.id = 6, .name = "Brightness", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Brightness"},
        {.id = 7, .name = "Camera Profile", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CameraProfile"},
        {.id = 8, .name = "Chromatic Aberration Blue", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ChromaticAberrationB"},
        {.id = 9, .name = "Chromatic Aberration Red", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ChromaticAberrationR"},
        {.id = 10, .name = "Color Noise Reduction", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ColorNoiseReduction"},
        {.id = 11, .name = "Contrast", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Contrast"},
        {.id = 12, .name = "Crop Top", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CropTop"},
        {.id = 13, .name = "Crop Left", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CropLeft"},
        {.id = 14, .name = "Crop Bottom", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CropBottom"},
        {.id = 15, .name = "Crop Right", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CropRight"},
        {.id = 16, .name = "Crop Angle", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CropAngle"},
        {.id = 17, .name = "Crop Width", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CropWidth"},
        {.id = 18, .name = "Crop Height", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CropHeight"},
        {.id = 19, .name = "Crop Units", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CropUnits"},
        {.id = 20, .name = "Exposure", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Exposure"},
        {.id = 21, .name = "Green Hue", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GreenHue"},
        {.id = 22, .name = "Green Saturation", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GreenSaturation"},
        {.id = 23, .name = "Has Crop", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "HasCrop"},
        {.id = 24, .name = "Has Settings", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "HasSettings"},
        {.id = 25, .name = "Luminance Smoothing", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "LuminanceSmoothing"},
        {.id = 26, .name = "Raw File Name", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "RawFileName"},
        {.id = 27, .name = "Red Hue", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "RedHue"},
        {.id = 28, .name = "Red Saturation", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "RedSaturation"},
        {.id = 29, .name = "Saturation", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Saturation"},
        {.id = 30, .name = "Shadows", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Shadows"},
        {.id = 31, .name = "Shadow Tint", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ShadowTint"},
        {.id = 32, .name = "Sharpness", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Sharpness"},
        {.id = 33, .name = "Temperature", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Temperature"},
        {.id = 34, .name = "Tint", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Tint"},
        {.id = 35, .name = "Tone Curve", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ToneCurve"},
        {.id = 36, .name = "Tone Curve Name", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ToneCurveName"},
        {.id = 37, .name = "Version", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Version"},
        {.id = 38, .name = "Vignette Amount", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "VignetteAmount"},
        {.id = 39, .name = "Vignette Midpoint", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "VignetteMidpoint"},
        {.id = 40, .name = "White Balance", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "WhiteBalance"},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> XmpTiffTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Artist", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Artist"},
        {.id = 1, .name = "Bits Per Sample", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "BitsPerSample"},
        {.id = 2, .name = "Compression", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Compression"},
        {.id = 3, .name = "Copyright", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "Copyright"},
        {.id = 4, .name = "Date and Time", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DateTime"},
        {.id = 5, .name = "Image Description", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "ImageDescription"},
        {.id = 6, .name = "Image Length", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ImageLength"},
        {.id = 7, .name = "Image Width", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ImageWidth"},
        {.id = 8, .name = "Make", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Make"},
        {.id = 9, .name = "Model", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Model"},
        {.id = 10, .name = "Orientation", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Orientation"},
        {.id = 11, .name = "Photometric Interpretation", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "PhotometricInterpretation"},
        {.id = 12, .name = "Planar Configuration", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "PlanarConfiguration"},
        {.id = 13, .name = "Primary Chromaticities", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "PrimaryChromaticities"},
        {.id = 14, .name = "Reference Black White", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "ReferenceBlackWhite"},
        {.id = 15, .name = "Resolution Unit", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ResolutionUnit"},
        {.id = 16, .name = "Samples Per Pixel", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SamplesPerPixel"},
        {.id = 17, .name = "Software", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Software"},
        {.id = 18, .name = "Transfer Function", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "TransferFunction"},
        {.id = 19, .name = "White Point", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "WhitePoint"},
        {.id = 20, .name = "X Resolution", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "XResolution"},
        {.id = 21, .name = "YCbCr Coefficients", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "YCbCrCoefficients"},
        {.id = 22, .name = "YCbCr Positioning", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "YCbCrPositioning"},
        {.id = 23, .name = "YCbCr Sub Sampling", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "YCbCrSubSampling"},
        {.id = 24, .name = "Y Resolution", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "YResolution"},
    };
    // clang-format on
    return rows;
}

// Seventy-eight rows for group 12 ("exif"), ids 0 to 77. Only Components Configuration,
// ISOSpeedRatings, Subject Area, Subject Location and User Comment are arrays; the other
// seventy-three are text. ConverterId offers FormatExposureTime, FormatFNumber, FormatGpsAltitude
// and others, but no row here names one, so AddRow never calls SetConverters for these tags.
// "ISOSpeedRatings" is the one name written without blanks, and it is registered that way.
std::span<const TagRow> XmpExifTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Aperture Value", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ApertureValue"},
        {.id = 1, .name = "Brightness Value", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "BrightnessValue"},
        {.id = 2, .name = "CFA Pattern", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CFAPattern"},
        {.id = 3, .name = "Color Space", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ColorSpace"},
        {.id = 4, .name = "Components Configuration", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "ComponentsConfiguration"},
        {.id = 5, .name = "Compressed Bits Per Pixel", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CompressedBitsPerPixel"},
        {.id = 6, .name = "Contrast", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Contrast"},
        {.id = 7, .name = "Custom Rendered", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CustomRendered"},
        {.id = 8, .name = "Date and Time Digitized", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DateTimeDigitized"},
        {.id = 9, .name = "Date and Time Original", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DateTimeOriginal"},
        {.id = 10, .name = "Device Setting Description", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DeviceSettingDescription"},
        {.id = 11, .name = "Digital Zoom Ratio", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DigitalZoomRatio"},
        {.id = 12, .name = "Exif Version", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ExifVersion"},
        {.id = 13, .name = "Exposure Bias Value", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ExposureBiasValue"},
        {.id = 14, .name = "Exposure Index", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ExposureIndex"},
        {.id = 15, .name = "Exposure Mode", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ExposureMode"},
        {.id = 16, .name = "Exposure Program", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ExposureProgram"},
        {.id = 17, .name = "Exposure Time", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ExposureTime"},
        {.id = 18, .name = "F Number", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FNumber"},
        {.id = 19, .name = "File Source", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FileSource"},
        {.id = 20, .name = "Flash", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Flash"},
        {.id = 21, .name = "Flash Energy", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FlashEnergy"},
        {.id = 22, .name = "Flashpix Version", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FlashpixVersion"},
        {.id = 23, .name = "Focal Length", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FocalLength"},
        {.id = 24, .name = "Focal Length In 35mm Film", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FocalLengthIn35mmFilm"},
        {.id = 25, .name = "Focal Plane Resolution Unit", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FocalPlaneResolutionUnit"},
        {.id = 26, .name = "Focal Plane X Resolution", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FocalPlaneXResolution"},
        {.id = 27, .name = "Focal Plane Y Resolution", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FocalPlaneYResolution"},
        {.id = 28, .name = "GPS Altitude", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSAltitude"},
        {.id = 29, .name = "GPS Altitude Reference", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSAltitudeRef"},
        {.id = 30, .name = "GPS Area Information", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSAreaInformation"},
        {.id = 31, .name = "GPS DOP", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSDOP"},
        {.id = 32, .name = "GPS Destination Bearing", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSDestBearing"},
        {.id = 33, .name = "GPS Destination Bearing Reference", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSDestBearingRef"},
        {.id = 34, .name = "GPS Destination Distance", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSDestDistance"},
        {.id = 35, .name = "GPS Destination Distance Refefrence", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSDestDistanceRef"},
        {.id = 36, .name = "GPS Destination Latitude", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSDestLatitude"},
        {.id = 37, .name = "GPS Destination Longitude", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSDestLongitude"},
        {.id = 38, .name = "GPS Differential", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSDifferential"},
        {.id = 39, .name = "GPS Image Direction", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSImgDirection"},
        {.id = 40, .name = "GPS Image Direction Reference", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSImgDirectionRef"},
        {.id = 41, .name = "GPS Latitude", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSLatitude"},
        {.id = 42, .name = "GPS Longitude", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSLongitude"},
        {.id = 43, .name = "GPS Map Datum", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSMapDatum"},
        {.id = 44, .name = "GPS Measure Mode", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSMeasureMode"},
        {.id = 45, .name = "GPS Processing Method", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSProcessingMethod"},
        {.id = 46, .name = "GPS Satellites", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSSatellites"},
        {.id = 47, .name = "GPS Speed", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSSpeed"},
        {.id = 48, .name = "GPS Speed Reference", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSSpeedRef"},
        {.id = 49, .name = "GPS Status", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSStatus"},
        {.id = 50, .name = "GPS Time Stamp", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSTimeStamp"},
        {.id = 51, .name = "GPS Track", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSTrack"},
        {.id = 52, .name = "GPS Track Reference", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSTrackRef"},
        {.id = 53, .name = "GPS Version ID", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GPSVersionID"},
        {.id = 54, .name = "Gain Control", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "GainControl"},
        {.id = 55, .name = "ISOSpeedRatings", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "ISOSpeedRatings"},
        {.id = 56, .name = "Image Unique ID", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ImageUniqueID"},
        {.id = 57, .name = "Light Source", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "LightSource"},
        {.id = 58, .name = "Max Aperture Value", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "MaxApertureValue"},
        {.id = 59, .name = "Metering Mode", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "MeteringMode"},
        {.id = 60, .name = "OECF", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "OECF"},
        {.id = 61, .name = "Pixel X Dimension", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "PixelXDimension"},
        {.id = 62, .name = "Pixel Y Dimension", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "PixelYDimension"},
        {.id = 63, .name = "Related Sound File", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "RelatedSoundFile"},
        {.id = 64, .name = "Saturation", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Saturation"},
        {.id = 65, .name = "Scene Capture Type", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SceneCaptureType"},
        {.id = 66, .name = "Scene Type", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SceneType"},
        {.id = 67, .name = "Sensing Method", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SensingMethod"},
        {.id = 68, .name = "Sharpness", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Sharpness"},
        {.id = 69, .name = "Shutter Speed Value", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "ShutterSpeedValue"},
        {.id = 70, .name = "Spatial Frequency Response", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SpatialFrequencyResponse"},
        {.id = 71, .name = "Spectral Sensitivity", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SpectralSensitivity"},
        {.id = 72, .name = "Subject Area", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "SubjectArea"},
        {.id = 73, .name = "Subject Distance", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SubjectDistance"},
        {.id = 74, .name = "Subject Distance Range", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SubjectDistanceRange"},
        {.id = 75, .name = "Subject Location", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "SubjectLocation"},
        {.id = 76, .name = "User Comment", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "UserComment"},
        {.id = 77, .name = "White Balance", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "WhiteBalance"},
    };
    // clang-format on
    return rows;
}

// Two rows for group 13 ("aux"): Lens and Serial Number, both text. Exiv2Description asks Exiv2
// only when both group.exiv2Group and tag.property are set. Every XMP group sets exiv2Group and
// every row here sets property, so both rows reach propertyDesc. A row without a property would
// get an empty description and, in XmpRowId, keep its own id.
std::span<const TagRow> XmpAdditionalExifPropertiesTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Lens", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Lens"},
        {.id = 1, .name = "Serial Number", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SerialNumber"},
    };
    // clang-format on
    return rows;
}

// Fourteen rows for group 14 ("iptc"), all text. This group sits under the Xmp family, so
// RowDescription goes through the XMP branch of Exiv2Description with the prefix "iptc". It does
// not use the IptcDataSets lookup that rows of the Iptc family use. Names such as "Creator's
// Contact Info" and the hyphenated "Contact Info-..." names are passed unchanged to AddTag as path
// components. The Contact Info properties are the "Ci" keys exactly as spelled, for example
// "CiAdrCtry".
std::span<const TagRow> XmpIptcTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Contact Info-City", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CiAdrCity"},
        {.id = 1, .name = "Contact Info-Country", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CiAdrCtry"},
        {.id = 2, .name = "Contact Info-Address", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CiAdrExtadr"},
        {.id = 3, .name = "Contact Info-Postal Code", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CiAdrPcode"},
        {.id = 4, .name = "Contact Info-State/Province", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CiAdrRegion"},
        {.id = 5, .name = "Contact Info-Email", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CiEmailWork"},
        {.id = 6, .name = "Contact Info-Phone", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CiTelWork"},
        {.id = 7, .name = "Contact Info-Web URL", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CiUrlWork"},
        {.id = 8, .name = "Country Code", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CountryCode"},
        {.id = 9, .name = "Creator's Contact Info", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CreatorContactInfo"},
        {.id = 10, .name = "Intellectual Genre", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "IntellectualGenre"},
        {.id = 11, .name = "Location", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Location"},
        {.id = 12, .name = "IPTC Scene", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Scene"},
        {.id = 13, .name = "IPTC SubjectCode", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "SubjectCode"},
    };
    // clang-format on
    return rows;
}

// A single array row for group 15 ("digiKam"), whose name and property are both "TagsList".
// description stays nullptr, as in every Exiv2Desc row; RowDescription reads TagRow::description
// only under OwnDesc, so the text comes from Exiv2 or is empty.
std::span<const TagRow> XmpDigiKamPhotoManagementTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "TagsList", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "TagsList"},
    };
    // clang-format on
    return rows;
}

// Nine rows for group 16, whose exiv2Group "MicrosoftPhoto" and xmpPrefix "MicrosoftPhoto_1_"
// differ. Descriptions are asked of Exiv2 with the first, and the second is the prefix under which
// the reader files the schema. "Rating Percent" uses property "Rating", the same spelling as the
// xmp schema's Rating row. Each is looked up in its own group's map and Exiv2 key, so they remain
// separate tags. Last Keyword IPTC and Last Keyword XMP are arrays; the other seven are text.
std::span<const TagRow> XmpMicrosoftPhotoTags()
{
    using enum DescSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "Camera Serial Number", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "CameraSerialNumber"},
        {.id = 1, .name = "Date Acquired", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "DateAcquired"},
        {.id = 2, .name = "Flash Manufacturer", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FlashManufacturer"},
        {.id = 3, .name = "Flash Model", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "FlashModel"},
        {.id = 4, .name = "Last Keyword IPTC", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "LastKeywordIPTC"},
        {.id = 5, .name = "Last Keyword XMP", .type = IMI_TYPE_XMPARRAY, .descSource = Exiv2Desc, .property = "LastKeywordXMP"},
        {.id = 6, .name = "Lens Manufacturer", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "LensManufacturer"},
        {.id = 7, .name = "Lens Model", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "LensModel"},
        {.id = 8, .name = "Rating Percent", .type = IMI_TYPE_XMPTEXT, .descSource = Exiv2Desc, .property = "Rating"},
    };
    // clang-format on
    return rows;
}

// The sixteen XMP groups, ids 1 to 16, in the order BuildFamily adds them under the Xmp family.
// Each entry reads {id, name, description, exiv2Group, xmpPrefix, tags}. description is nullptr
// for every group, so each container is added without a description. The id also keys the property
// map that XmpRowId requests through GetXmpPropertyMap, and it forms the group part of the packed
// ids that FindGroupRow resolves.
std::span<const GroupRow> XmpGroups()
{
    // static const rather than constexpr, because the tag spans come from function calls. The
    // array is built once, on the first call, and every later call returns the same storage. Its
    // spans point into the function-local constexpr arrays above, which live for the whole
    // program.
    static const GroupRow groups[] = {
        {1, "Dublin Core Schema", nullptr, "dc", "dc", XmpDublinCoreSchemaTags()},
        {2, "Xmp", nullptr, "xmp", "xmp", XmpXmpTags()},
        {3, "Rights Management", nullptr, "xmpRights", "xmpRights", XmpRightsManagementTags()},
        {4, "Media Management", nullptr, "xmpMM", "xmpMM", XmpMediaManagementTags()},
        {5, "Job Information", nullptr, "xmpBJ", "xmpBJ", XmpJobInformationTags()},
        {6, "Text Appearing", nullptr, "xmpTPg", "xmpTPg", XmpTextAppearingTags()},
        {7, "Adobe Dynamic Media Group", nullptr, "xmpDM", "xmpDM", XmpAdobeDynamicMediaGroupTags()},
        {8, "Adobe PDF documents", nullptr, "pdf", "pdf", XmpAdobePDFdocumentsTags()},
        {9, "Adobe Photoshop", nullptr, "photoshop", "photoshop", XmpAdobePhotoshopTags()},
        {10, "Camera Raw Schema", nullptr, "crs", "crs", XmpCameraRawSchemaTags()},
        {11, "Tiff", nullptr, "tiff", "tiff", XmpTiffTags()},
        {12, "Exif", nullptr, "exif", "exif", XmpExifTags()},
        {13, "Additional Exif Properties", nullptr, "aux", "aux", XmpAdditionalExifPropertiesTags()},
        {14, "Iptc", nullptr, "iptc", "iptc", XmpIptcTags()},
        {15, "DigiKam Photo Management", nullptr, "digiKam", "digiKam", XmpDigiKamPhotoManagementTags()},
        {16, "Microsoft Photo", nullptr, "MicrosoftPhoto", "MicrosoftPhoto_1_", XmpMicrosoftPhotoTags()},
    };
    // The span covers all sixteen entries. Families stores it in the Xmp FamilyRow when that table
    // is first built.
    return groups;
}

} // namespace IMILib::TagTables

/*
 * Gives each XMP property name a 16-bit position within its schema, and each schema a number from
 * 1 to XMP_SCHEMA_COUNT along with a prefix and a group name. Each schema's fixed name list fills
 * positions 0 to n-1 of an XmpPropertyIndexMap. Names outside the list get the following positions
 * the first time GetPosition is asked for them. All maps live in one function-local static reached
 * through Maps(), which GetXmpPropertyMap and FillXmpPropertyMaps use. GetXmpPropertyTagId packs
 * family, schema and position into a tag id, and IsStorableXmpTagId checks such an id against its
 * schema's map.
 */
#include "imilib/xmppropertymap.h"

#include <array>

namespace IMILib {

namespace {

// The name lists. Positions are stored outside the program: append nothing,
// reorder nothing.

// Schema 1, "dc".
constexpr const char* kDc[] = {
    "contributor", "coverage", "creator", "date",   "description", "format", "identifier", "language",
    "publisher",   "relation", "rights",  "source", "subject",     "title",  "type",
};

// Schema 2, "xmp".
constexpr const char* kXmp[] = {
    "Advisory",     "BaseURL",    "CreateDate", "CreatorTool", "Identifier", "Label",
    "MetadataDate", "ModifyDate", "Nickname",   "Rating",      "Thumbnails",
};

// Schema 3, "xmpRights".
constexpr const char* kXmpRights[] = {
    "Certificate", "Marked", "Owner", "UsageTerms", "WebStatement",
};

// Schema 4, "xmpMM".
constexpr const char* kXmpMM[] = {
    "DerivedFrom",     "DocumentID",  "History",   "InstanceID",     "LastURL",        "ManageTo",
    "ManageUI",        "ManagedFrom", "Manager",   "ManagerVariant", "RenditionClass", "RenditionOf",
    "RenditionParams", "SaveID",      "VersionID", "Versions",
};

// Schema 5, "xmpBJ".
constexpr const char* kXmpBJ[] = {
    "JobRef",
};

// Schema 6, "xmpTPg".
constexpr const char* kXmpTPg[] = {
    "Colorants", "Fonts", "MaxPageSize", "NPages", "PlateNames",
};

// Schema 7, "xmpDM".
constexpr const char* kXmpDM[] = {
    "absPeakAudioFilePath",
    "album",
    "altTapeName",
    "altTimecode",
    "artist",
    "audioChannelType",
    "audioCompressor",
    "audioModDate",
    "audioSampleRate",
    "audioSampleType",
    "beatSpliceParams",
    "composer",
    "contributedMedia",
    "copyright",
    "duration",
    "engineer",
    "fileDataRate",
    "genre",
    "instrument",
    "introTime",
    "key",
    "logComment",
    "loop",
    "markers",
    "metadataModDate",
    "numberOfBeats",
    "outCue",
    "projectRef",
    "pullDown",
    "relativePeakAudioFilePath",
    "relativeTimestamp",
    "releaseDate",
    "resampleParams",
    "scaleType",
    "scene",
    "shotDate",
    "shotLocation",
    "shotName",
    "speakerPlacement",
    "startTimecode",
    "stretchMode",
    "tapeName",
    "tempo",
    "timeScaleParams",
    "timeSignature",
    "trackNumber",
    "videoAlphaMode",
    "videoAlphaPremultipleColor",
    "videoAlphaUnityIsTransparent",
    "videoColorSpace",
    "videoCompressor",
    "videoFieldOrder",
    "videoFrameRate",
    "videoFrameSize",
    "videoModDate",
    "videoPixelAspectRatio",
    "videoPixelDepth",
};

// Schema 8, "pdf".
constexpr const char* kPdf[] = {
    "Keywords",
    "PDFVersion",
    "Producer",
};

// Schema 9, "photoshop".
constexpr const char* kPhotoshop[] = {
    "AuthorsPosition",       "CaptionWriter", "Category",     "City",   "Country", "Credit",
    "DateCreated",           "Headline",      "Instructions", "Source", "State",   "SupplementalCategories",
    "TransmissionReference", "Urgency",
};

// Schema 10, "crs".
constexpr const char* kCrs[] = {
    "AutoBrightness",
    "AutoContrast",
    "AutoExposure",
    "AutoShadows",
    "BlueHue",
    "BlueSaturation",
    "Brightness",
    "CameraProfile",
    "ChromaticAberrationB",
    "ChromaticAberrationR",
    "ColorNoiseReduction",
    "Contrast",
    "CropTop",
    "CropLeft",
    "CropBottom",
    "CropRight",
    "CropAngle",
    "CropWidth",
    "CropHeight",
    "CropUnits",
    "Exposure",
    "GreenHue",
    "GreenSaturation",
    "HasCrop",
    "HasSettings",
    "LuminanceSmoothing",
    "RawFileName",
    "RedHue",
    "RedSaturation",
    "Saturation",
    "Shadows",
    "ShadowTint",
    "Sharpness",
    "Temperature",
    "Tint",
    "ToneCurve",
    "ToneCurveName",
    "Version",
    "VignetteAmount",
    "VignetteMidpoint",
    "WhiteBalance",
};

// Schema 11, "tiff".
constexpr const char* kTiff[] = {
    "Artist",
    "BitsPerSample",
    "Compression",
    "Copyright",
    "DateTime",
    "ImageDescription",
    "ImageLength",
    "ImageWidth",
    "Make",
    "Model",
    "Orientation",
    "PhotometricInterpretation",
    "PlanarConfiguration",
    "PrimaryChromaticities",
    "ReferenceBlackWhite",
    "ResolutionUnit",
    "SamplesPerPixel",
    "Software",
    "TransferFunction",
    "WhitePoint",
    "XResolution",
    "YCbCrCoefficients",
    "YCbCrPositioning",
    "YCbCrSubSampling",
    "YResolution",
};

// Schema 12, "exif".
constexpr const char* kExif[] = {
    "ApertureValue",
    "BrightnessValue",
    "CFAPattern",
    "ColorSpace",
    "ComponentsConfiguration",
    "CompressedBitsPerPixel",
    "Contrast",
    "CustomRendered",
    "DateTimeDigitized",
    "DateTimeOriginal",
    "DeviceSettingDescription",
    "DigitalZoomRatio",
    "ExifVersion",
    "ExposureBiasValue",
    "ExposureIndex",
    "ExposureMode",
    "ExposureProgram",
    "ExposureTime",
    "FNumber",
    "FileSource",
    "Flash",
    "FlashEnergy",
    "FlashpixVersion",
    "FocalLength",
    "FocalLengthIn35mmFilm",
    "FocalPlaneResolutionUnit",
    "FocalPlaneXResolution",
    "FocalPlaneYResolution",
    "GPSAltitude",
    "GPSAltitudeRef",
    "GPSAreaInformation",
    "GPSDOP",
    "GPSDestBearing",
    "GPSDestBearingRef",
    "GPSDestDistance",
    "GPSDestDistanceRef",
    "GPSDestLatitude",
    "GPSDestLongitude",
    "GPSDifferential",
    "GPSImgDirection",
    "GPSImgDirectionRef",
    "GPSLatitude",
    "GPSLongitude",
    "GPSMapDatum",
    "GPSMeasureMode",
    "GPSProcessingMethod",
    "GPSSatellites",
    "GPSSpeed",
    "GPSSpeedRef",
    "GPSStatus",
    "GPSTimeStamp",
    "GPSTrack",
    "GPSTrackRef",
    "GPSVersionID",
    "GainControl",
    "ISOSpeedRatings",
    "ImageUniqueID",
    "LightSource",
    "MaxApertureValue",
    "MeteringMode",
    "OECF",
    "PixelXDimension",
    "PixelYDimension",
    "RelatedSoundFile",
    "Saturation",
    "SceneCaptureType",
    "SceneType",
    "SensingMethod",
    "Sharpness",
    "ShutterSpeedValue",
    "SpatialFrequencyResponse",
    "SpectralSensitivity",
    "SubjectArea",
    "SubjectDistance",
    "SubjectDistanceRange",
    "SubjectLocation",
    "UserComment",
    "WhiteBalance",
};

// Schema 13, "aux".
constexpr const char* kAux[] = {
    "Lens",
    "SerialNumber",
};

// Schema 14, "iptc".
constexpr const char* kIptc[] = {
    "CiAdrCity",         "CiAdrCtry", "CiAdrExtadr", "CiAdrPcode",  "CiAdrRegion",
    "CiEmailWork",       "CiTelWork", "CiUrlWork",   "CountryCode", "CreatorContactInfo",
    "IntellectualGenre", "Location",  "Scene",       "SubjectCode",
};

// Schema 15, "digiKam".
constexpr const char* kDigiKam[] = {
    "TagsList",
};

// Schema 16, "MicrosoftPhoto_1_".
constexpr const char* kMicrosoftPhoto[] = {
    "CameraSerialNumber", "DateAcquired",     "FlashManufacturer", "FlashModel", "LastKeywordIPTC",
    "LastKeywordXMP",     "LensManufacturer", "LensModel",         "Rating",
};

// One schema's description. prefix is what FindXmpSchema matches, groupName is what
// GetXmpSchemaGroupName returns, and names is the listed-name array that seeds the schema's map.
struct XmpSchema {
    const char* prefix;
    const char* groupName;
    std::span<const char* const> names;
};

// An entry's place in this table sets its schema number: entry i is schema i+1. FindXmpSchema, the
// getters and Maps() all rely on that. The hard-coded alias result 16 in FindXmpSchema assumes
// "MicrosoftPhoto_1_" stays the sixteenth entry.
constexpr XmpSchema kSchemas[XMP_SCHEMA_COUNT] = {
    {"dc", "Dublin Core Schema", kDc},
    {"xmp", "Xmp", kXmp},
    {"xmpRights", "Rights Management", kXmpRights},
    {"xmpMM", "Media Management", kXmpMM},
    {"xmpBJ", "Job Information", kXmpBJ},
    {"xmpTPg", "Text Appearing", kXmpTPg},
    {"xmpDM", "Adobe Dynamic Media Group", kXmpDM},
    {"pdf", "Adobe PDF documents", kPdf},
    {"photoshop", "Adobe Photoshop", kPhotoshop},
    {"crs", "Camera Raw Schema", kCrs},
    {"tiff", "Tiff", kTiff},
    {"exif", "Exif", kExif},
    {"aux", "Additional Exif Properties", kAux},
    {"iptc", "Iptc", kIptc},
    {"digiKam", "DigiKam Photo Management", kDigiKam},
    {"MicrosoftPhoto_1_", "Microsoft Photo", kMicrosoftPhoto},
};

// Names and maps live for the whole run; a local static is built on first use,
// whatever the order in which static objects are constructed.
std::array<XmpPropertyIndexMap, XMP_SCHEMA_COUNT>& Maps()
{
    // One map per kSchemas entry, written out in the same order, so maps[k] belongs to schema k+1.
    // The spans point at the name arrays above, which exist for the whole run. The initializer
    // must keep one element per schema if XMP_SCHEMA_COUNT changes.
    static std::array<XmpPropertyIndexMap, XMP_SCHEMA_COUNT> maps{
        XmpPropertyIndexMap(kSchemas[0].names),  XmpPropertyIndexMap(kSchemas[1].names),
        XmpPropertyIndexMap(kSchemas[2].names),  XmpPropertyIndexMap(kSchemas[3].names),
        XmpPropertyIndexMap(kSchemas[4].names),  XmpPropertyIndexMap(kSchemas[5].names),
        XmpPropertyIndexMap(kSchemas[6].names),  XmpPropertyIndexMap(kSchemas[7].names),
        XmpPropertyIndexMap(kSchemas[8].names),  XmpPropertyIndexMap(kSchemas[9].names),
        XmpPropertyIndexMap(kSchemas[10].names), XmpPropertyIndexMap(kSchemas[11].names),
        XmpPropertyIndexMap(kSchemas[12].names), XmpPropertyIndexMap(kSchemas[13].names),
        XmpPropertyIndexMap(kSchemas[14].names), XmpPropertyIndexMap(kSchemas[15].names),
    };
    return maps;
}

} // namespace

// ---- XmpPropertyIndexMap ------------------------------------------------------------

XmpPropertyIndexMap::XmpPropertyIndexMap(std::span<const char* const> listedNames) : m_listed(listedNames)
{
    // Reserving room for the listed count first lets the loop fill the index without regrowing.
    // Listed name i gets position i, so "dc" ends with "contributor" at 0 and "title" at 13.
    m_index.reserve(m_listed.size());
    for (std::size_t i = 0; i < m_listed.size(); ++i)
        m_index.emplace(m_listed[i], static_cast<std::uint16_t>(i));
}

// Returns the stored position of a listed name or one added earlier. Otherwise the name is
// appended and given the next free position, which is why the method is not const. In "dc", with
// 15 listed names, the first unlisted name gets 15 and the second gets 16. Added positions
// therefore depend on the order in which names are first requested during a run.
std::uint16_t XmpPropertyIndexMap::GetPosition(std::string_view name)
{
    if (auto it = m_index.find(name); it != m_index.end())
        return it->second;
    // The next position is the listed count plus the number of names already added.
    const std::size_t next = m_listed.size() + m_added.size();
    // The last position is kept back, so a full map never wraps onto a listed name.
    if (next >= XMP_POSITION_OVERFLOW)
        return XMP_POSITION_OVERFLOW;
    // The cast is lossless here because next is below XMP_POSITION_OVERFLOW, the guard having
    // returned otherwise.
    const auto position = static_cast<std::uint16_t>(next);
    // The name is stored before it is indexed, so the index key comes from the map's own copy
    // rather than from the caller's view. A refused name is never stored, so every later request
    // for it returns XMP_POSITION_OVERFLOW again.
    m_added.emplace_back(name);
    m_index.emplace(m_added.back(), position);
    return position;
}

// Lookup only: unlike GetPosition, it never adds a name. On a miss it returns false and leaves
// position unchanged.
bool XmpPropertyIndexMap::FindPosition(std::string_view name, std::uint16_t& position) const
{
    auto it = m_index.find(name);
    if (it == m_index.end())
        return false;
    position = it->second;
    return true;
}

// Turns a position back into a name in two ranges. Positions below the listed count read the fixed
// list, and higher ones read the added names in order of addition. In "dc", position 15 gives the
// first added name.
bool XmpPropertyIndexMap::GetName(std::uint16_t position, std::string& name) const
{
    if (position < m_listed.size()) {
        name = m_listed[position];
        return true;
    }
    // The first branch has already handled positions below the listed count, so this subtraction
    // cannot go below zero.
    const std::size_t added = position - m_listed.size();
    // An unassigned position, including XMP_POSITION_OVERFLOW, returns false and leaves name
    // unchanged.
    if (added >= m_added.size())
        return false;
    name = m_added[added];
    return true;
}

// ---- Schemas ----------------------------------------------------------------------------

XmpPropertyIndexMap* GetXmpPropertyMap(int schema)
{
    // Schema numbers start at 1, so 0, the value FindXmpSchema returns for an unknown prefix, gets
    // nullptr like any other out-of-range number.
    if (schema < 1 || schema > XMP_SCHEMA_COUNT)
        return nullptr;
    return &Maps()[schema - 1];
}

// Calling Maps() builds every map at this point instead of at the first lookup.
void FillXmpPropertyMaps()
{
    Maps();
}

// Prefixes must match exactly and in full. Beyond the table, the bare "MicrosoftPhoto" is accepted
// as an alias for schema 16, and anything else gives 0.
int FindXmpSchema(std::string_view prefix)
{
    for (int i = 0; i < XMP_SCHEMA_COUNT; ++i)
        if (prefix == kSchemas[i].prefix)
            return i + 1;
    if (prefix == "MicrosoftPhoto")
        return 16;
    return 0;
}

const char* GetXmpSchemaPrefix(int schema)
{
    // An out-of-range schema gives an empty string rather than nullptr, so the result can be used
    // without a check.
    return schema >= 1 && schema <= XMP_SCHEMA_COUNT ? kSchemas[schema - 1].prefix : "";
}

const char* GetXmpSchemaGroupName(int schema)
{
    // Same range rule as GetXmpSchemaPrefix: an out-of-range schema gives "" instead of a group
    // name.
    return schema >= 1 && schema <= XMP_SCHEMA_COUNT ? kSchemas[schema - 1].groupName : "";
}

ImiTagId GetXmpPropertyTagId(int schema, std::string_view name)
{
    // This call can add the name to the schema's map as a side effect. If the map is full,
    // XMP_POSITION_OVERFLOW goes into the id. With no map, position 0 is used, and then MakeTagId
    // still receives the invalid schema number. For example, schema 1 with "title" packs position
    // 13.
    XmpPropertyIndexMap* map = GetXmpPropertyMap(schema);
    return MakeTagId(IMI_FAMILY_XMP, schema, map ? map->GetPosition(name) : 0);
}

bool IsStorableXmpTagId(ImiTagId id)
{
    // Ids that are not tag-level, and tag-level ids of any family other than XMP, are accepted
    // without further checks.
    if (!IsTagIdTagLevel(id) || GetTagIdFamily(id) != IMI_FAMILY_XMP)
        return true;
    const XmpPropertyIndexMap* map = GetXmpPropertyMap(GetTagIdGroup(id));
    // A tag-level XMP id is accepted only if its group names an existing schema map and
    // IsListedPosition accepts its tag number.
    return map && map->IsListedPosition(static_cast<std::uint16_t>(GetTagIdTag(id)));
}

} // namespace IMILib

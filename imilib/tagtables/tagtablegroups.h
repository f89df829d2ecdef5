// Per-group row tables behind the family accessors of tagtabledata.h.
#pragma once

#include "imilib/tagtables/tagtabledata.h"

namespace IMILib::TagTables {

// Each accessor returns a span over one group's rows, in the order that group's child list takes
// in the registry. The XMP accessors keep their rows in function-local static constexpr arrays, so
// each span stays valid for the whole run and a GroupRow can hold it.
std::span<const TagRow> FileMainTags();
// For EXIF rows, Exiv2Description and Exiv2PrintedText build an Exiv2::ExifKey from the row id and
// the group's exiv2Group, so the ids in these tables are used as Exiv2 tag numbers.
std::span<const TagRow> ExifImageTags();
std::span<const TagRow> ExifThumbnailTags();
std::span<const TagRow> ExifPhotoTags();
std::span<const TagRow> ExifIopTags();
std::span<const TagRow> ExifGpsTags();
std::span<const TagRow> ExifCanonMNTags();
std::span<const TagRow> ExifCanonCSTags();
std::span<const TagRow> ExifCanonSITags();
std::span<const TagRow> ExifCanonCFTags();
std::span<const TagRow> ExifCanonPITags();
std::span<const TagRow> ExifCanonPaITags();
std::span<const TagRow> ExifFujifilmMNTags();
std::span<const TagRow> ExifMinoltaMNTags();
std::span<const TagRow> ExifMinolta5DCSTags();
std::span<const TagRow> ExifMinolta7DCSTags();
std::span<const TagRow> ExifMinoltaNewCSTags();
std::span<const TagRow> ExifNikon1MNTags();
std::span<const TagRow> ExifNikon2MNTags();
std::span<const TagRow> ExifNikon3MNTags();
std::span<const TagRow> ExifOlympusMNTags();
std::span<const TagRow> ExifOlympusCsMNTags();
std::span<const TagRow> ExifOlympusEqMNTags();
std::span<const TagRow> ExifOlympusRdMNTags();
std::span<const TagRow> ExifOlimpusRd2MNTags();
std::span<const TagRow> ExifOlympusIpMNTags();
std::span<const TagRow> ExifOlympusFiMNTags();
std::span<const TagRow> ExifOlympusFe1MNTags();
std::span<const TagRow> ExifOlympusRiMNTags();
std::span<const TagRow> ExifPanasonicMNTags();
std::span<const TagRow> ExifPanasonicRawMNTags();
std::span<const TagRow> ExifPentaxMNTags();
std::span<const TagRow> ExifSigmaMNTags();
std::span<const TagRow> ExifSonyMNTags();
std::span<const TagRow> ExifMakerNoteTags();
// For IPTC rows, Exiv2Description passes the row id to Exiv2 as the dataset number and the group
// id as the record number.
std::span<const TagRow> IptcEnvelopeTags();
std::span<const TagRow> IptcApplicationTags();
// XmpGroups pairs these sixteen accessors one-to-one with group ids 1 to 16, in the order they are
// declared here.
std::span<const TagRow> XmpDublinCoreSchemaTags();
std::span<const TagRow> XmpXmpTags();
std::span<const TagRow> XmpRightsManagementTags();
std::span<const TagRow> XmpMediaManagementTags();
std::span<const TagRow> XmpJobInformationTags();
std::span<const TagRow> XmpTextAppearingTags();
std::span<const TagRow> XmpAdobeDynamicMediaGroupTags();
std::span<const TagRow> XmpAdobePDFdocumentsTags();
std::span<const TagRow> XmpAdobePhotoshopTags();
std::span<const TagRow> XmpCameraRawSchemaTags();
std::span<const TagRow> XmpTiffTags();
std::span<const TagRow> XmpExifTags();
std::span<const TagRow> XmpAdditionalExifPropertiesTags();
std::span<const TagRow> XmpIptcTags();
std::span<const TagRow> XmpDigiKamPhotoManagementTags();
std::span<const TagRow> XmpMicrosoftPhotoTags();

} // namespace IMILib::TagTables

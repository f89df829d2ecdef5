// Making the value kind that belongs to a type code or a tag.
#pragma once

#include "imilib/imiref.h"
#include "imilib/imitypes.h"
#include "imilib/imivar.h"

namespace IMILib {

// Tags whose values are made of a kind of their own.
constexpr ImiTagId IMI_TAG_EXIF_DATETIME = 0x02010132;
constexpr ImiTagId IMI_TAG_EXIF_DATETIME_ORIGINAL = 0x02029003;
constexpr ImiTagId IMI_TAG_EXIF_DATETIME_DIGITIZED = 0x02029004;
constexpr ImiTagId IMI_TAG_EXIF_USER_COMMENT = 0x02029286;
constexpr ImiTagId IMI_TAG_GPS_LATITUDE = 0x02030002;
constexpr ImiTagId IMI_TAG_GPS_LONGITUDE = 0x02030004;
constexpr ImiTagId IMI_TAG_GPS_DEST_LATITUDE = 0x02030014;
constexpr ImiTagId IMI_TAG_GPS_DEST_LONGITUDE = 0x02030016;

// A new, empty value of the kind that belongs to the type code; an empty
// pointer for codes without a kind (0, 6, 8, 14 and above 16).
CImiRef<CImiVar> CreateVarForType(CImiType type);

// A new value for a tag whose type code and minimum count are known: the EXIF
// date-time, GPS coordinate and user comment tags get their own kinds, every
// other tag the kind of its code holding minCount zero elements (zero
// characters for ASCII). An empty pointer for codes without a kind.
CImiRef<CImiVar> CreateVarForTagType(ImiTypeCode code, ImiTagId id, int minCount);

} // namespace IMILib

/*
 * Chooses and allocates the value object for a type code, and lets a tag id override that choice
 * for one code at a time. Under ASCII the three EXIF date-time tags get a kind of their own, under
 * unsigned rational the four GPS coordinate tags do, and under undefined the user comment tag
 * does. Array kinds start with the requested number of zero elements, and rationals start at 0/1.
 * The special kinds and the IPTC, system and XMP kinds are built with their default constructors
 * and ignore the count.
 */
#include "imilib/imivarfactory.h"

#include "imilib/imivardate.h"
#include "imilib/imivargps.h"
#include "imilib/imivarint.h"
#include "imilib/imivarrational.h"
#include "imilib/imivartext.h"

namespace IMILib {

namespace {

bool IsExifDateTimeTag(ImiTagId id)
{
    return id == IMI_TAG_EXIF_DATETIME || id == IMI_TAG_EXIF_DATETIME_ORIGINAL ||
           id == IMI_TAG_EXIF_DATETIME_DIGITIZED;
}

bool IsGpsCoordinateTag(ImiTagId id)
{
    return id == IMI_TAG_GPS_LATITUDE || id == IMI_TAG_GPS_LONGITUDE || id == IMI_TAG_GPS_DEST_LATITUDE ||
           id == IMI_TAG_GPS_DEST_LONGITUDE;
}

} // namespace

CImiRef<CImiVar> CreateVarForType(CImiType type)
{
    // No tag id is special and no tag's minimum count applies.
    return CreateVarForTagType(type.GetCode(), 0, 0);
}

CImiRef<CImiVar> CreateVarForTagType(ImiTypeCode code, ImiTagId id, int minCount)
{
    // A negative minimum count is treated as zero, so every array kind below starts empty instead
    // of being given a negative size.
    const int m = minCount > 0 ? minCount : 0;
    switch (code) {
    case IMI_TYPE_BYTE:
        return CImiRef<CImiVar>(new CImiVarByte(m, 0));
    case IMI_TYPE_ASCII:
        if (IsExifDateTimeTag(id))
            return CImiRef<CImiVar>(new CImiVarExifDateTime());
        // The fill character is the null byte, so a minimum count of 4 gives four '\0' characters.
        return CImiRef<CImiVar>(new CImiVarAscii(m, '\0'));
    case IMI_TYPE_USHORT:
        return CImiRef<CImiVar>(new CImiVarShort(m, 0));
    case IMI_TYPE_ULONG:
        return CImiRef<CImiVar>(new CImiVarLong(m, 0));
    case IMI_TYPE_URATIONAL:
        if (IsGpsCoordinateTag(id))
            return CImiRef<CImiVar>(new CImiVarExifGpsCoord());
        // The 0/1 fill gives each element a nonzero denominator.
        return CImiRef<CImiVar>(new CImiVarRational(m, 0, 1));
    case IMI_TYPE_UNDEFINED:
        if (id == IMI_TAG_EXIF_USER_COMMENT)
            return CImiRef<CImiVar>(new CImiVarExifComment());
        return CImiRef<CImiVar>(new CImiVarUndefined(m, 0));
    case IMI_TYPE_SLONG:
        return CImiRef<CImiVar>(new CImiVarSLong(m, 0));
    case IMI_TYPE_SRATIONAL:
        return CImiRef<CImiVar>(new CImiVarSRational(m, 0, 1));
    case IMI_TYPE_IPTCDATE:
        return CImiRef<CImiVar>(new CImiVarIptcDate());
    case IMI_TYPE_IPTCTIME:
        return CImiRef<CImiVar>(new CImiVarIptcTime());
    case IMI_TYPE_SYSDATETIME:
        return CImiRef<CImiVar>(new CImiVarSysDateTime());
    case IMI_TYPE_XMPTEXT:
        return CImiRef<CImiVar>(new CImiVarXmpText());
    case IMI_TYPE_XMPARRAY:
        return CImiRef<CImiVar>(new CImiVarXmpArray());
    }
    return CImiRef<CImiVar>(); // a code of no kind
}

} // namespace IMILib

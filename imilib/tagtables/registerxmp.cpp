#include "imilib/tagtables/registertables.h"
#include "imilib/tagtables/tagtablebuilder.h"
#include "imilib/xmppropertymap.h"

namespace IMILib {

namespace {

// An XMP tag's number is its property's position in the schema's name map, the
// number under which the image reader files the property.
int XmpRowId(const TagTables::GroupRow& group, const TagTables::TagRow& tag)
{
    XmpPropertyIndexMap* map = GetXmpPropertyMap(group.id);
    if (!map || !tag.property)
        return tag.id;
    return map->GetPosition(tag.property);
}

} // namespace

// Xmp: the sixteen known schemas.
void RegisterXmpTags()
{
    FillXmpPropertyMaps();
    TagTables::BuildFamily(*TagTables::FindFamilyRow(IMI_FAMILY_XMP), XmpRowId);
}

} // namespace IMILib

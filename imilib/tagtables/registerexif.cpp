#include "imilib/tagtables/registertables.h"
#include "imilib/tagtables/tagtablebuilder.h"

namespace IMILib {

// Exif: the main directories, GPS, interoperability, thumbnail and the maker notes.
void RegisterExifTags()
{
    TagTables::BuildFamily(*TagTables::FindFamilyRow(IMI_FAMILY_EXIF));
}

} // namespace IMILib

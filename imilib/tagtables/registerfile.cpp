#include "imilib/tagtables/registertables.h"
#include "imilib/tagtables/tagtablebuilder.h"

namespace IMILib {

// File: the file facts of an image as read-only pseudo-tags.
void RegisterFileTags()
{
    TagTables::BuildFamily(*TagTables::FindFamilyRow(IMI_FAMILY_FILE));
}

} // namespace IMILib

#include "imilib/tagtables/registertables.h"
#include "imilib/tagtables/tagtablebuilder.h"

namespace IMILib {

// Iptc: the IIM datasets of the Envelope and Application records.
void RegisterIptcTags()
{
    TagTables::BuildFamily(*TagTables::FindFamilyRow(IMI_FAMILY_IPTC));
}

} // namespace IMILib

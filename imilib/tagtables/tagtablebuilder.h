// The call protocol that every table builder shares: the root made current,
// the family pushed, each group pushed, its rows added in table order, popped.
#pragma once

#include "imilib/tagtables/tagtabledata.h"

namespace IMILib::TagTables {

// Tag number of a row: its own id, or for XMP its position in the schema's name map.
using RowIdFunction = int (*)(const GroupRow& group, const TagRow& tag);

void BuildFamily(const FamilyRow& family, RowIdFunction rowId = nullptr);

} // namespace IMILib::TagTables

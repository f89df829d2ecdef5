// Value texts of maker-note enumerations that Exiv2's tag printer supplies.
#pragma once

#include <vector>

#include "imilib/tagsregnode.h"
#include "imilib/tagtables/tagtabledata.h"

namespace IMILib::TagTables {

// The text source for an enumerated EXIF row whose values Exiv2 prints; the
// context given with it is the row (a TagRow of the constant tables).
const TagValueTextSource* Exiv2PrinterValueSource();

// The values of a row that Exiv2's printer names, found by asking it for every
// value of a bounded range: 0-255 for one-byte types, 0-65535 otherwise.
// Ascending; computed once per row and kept for the rest of the run.
const std::vector<TagsRegEnumValue>& Exiv2PrintedValues(const GroupRow& group, const TagRow& tag);

} // namespace IMILib::TagTables

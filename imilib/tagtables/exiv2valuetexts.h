// Value texts of maker-note enumerations that Exiv2's tag printer supplies.
#pragma once

#include <cstddef>
#include <vector>

#include "imilib/tagsregnode.h"
#include "imilib/tagtables/tagtabledata.h"

namespace IMILib::TagTables {

// The text source for an enumerated EXIF row whose values Exiv2 prints; the
// context given with it is the row (a TagRow of the constant tables).
const TagValueTextSource* Exiv2PrinterValueSource();

// The most values an editor's list offers; a row whose printer names more
// offers none, and its editor takes a number.
constexpr std::size_t kMaxOfferedValues = 500;

// The values of a row that Exiv2's printer names, found by asking it for every
// value of a bounded range: 0-255 for one-byte types, 0-65535 otherwise.
// Ascending; computed once per row and kept for the rest of the run. Empty
// for a bit field (its printer joins the texts of the bits that are set) and
// for more than kMaxOfferedValues values: neither is a list to choose from.
const std::vector<TagsRegEnumValue>& Exiv2PrintedValues(const GroupRow& group, const TagRow& tag);

} // namespace IMILib::TagTables

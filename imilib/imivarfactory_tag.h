// The value factory by tag: the registry's tag node decides the value's kind,
// type and initial element count.
#pragma once

#include "imilib/imiref.h"
#include "imilib/imitypes.h"
#include "imilib/imivar.h"

namespace IMILib {

// A new value for a tag-level id that the registry holds as a tag; empty otherwise.
CImiRef<CImiVar> CreateVarForTag(ImiTagId id);

// Makes the value of the kind that belongs to a tag's type code (some tags have
// kinds of their own) with minCount elements; defined with the value kinds.
CImiRef<CImiVar> CreateVarForTagType(ImiTypeCode code, ImiTagId id, int minCount);

} // namespace IMILib

// The one order over values of every kind, which sorting relies on.
//
// Empty values come first and are equal to each other; values of different
// comparison families order by a fixed rank of their kind; within a family
// each kind compares its content. The five integer kinds form one family (a
// tag may be stored as a short in one file and a long in another).
#pragma once

#include <cstdint>

namespace IMILib {

class CImiVar;

// Rank of the value's comparison family; 100 for a class that is not a value kind.
int ImiVarKindRank(const CImiVar* value);
// True when the value has no content: no elements, or no text before the
// first zero character. A null pointer counts as empty.
bool ImiVarIsEmpty(const CImiVar* value);
// Decides the order when either value is empty or the two are of different
// families: answers true and sets result. False when the kinds must compare
// their content.
bool ImiVarPreCompare(const CImiVar* self, const CImiVar* other, int& result);

// True when both values are empty pointers, or are of the same kind and type
// with the same elements (the same raw bytes): unlike the order, letter case
// counts. What tells a changed value from one set to what it was.
bool ImiVarSameContent(const CImiVar* a, const CImiVar* b);

// A 64-bit difference clamped so that its sign survives in an int.
int ImiClampCompare(std::int64_t difference);
// -1, 0 or 1; NaN sorts after every number and equals NaN.
int ImiCompareDoubles(double a, double b);

} // namespace IMILib

/*
 * Implements the single order over all value kinds, plus the content-equality test. The rational
 * and text kinds' Compare methods first call ImiVarPreCompare. It settles any pair where a side is
 * empty, using ImiVarIsEmpty, and any pair from different families, using the rank table. Only
 * when it answers false does the kind compare its own content, and ImiClampCompare and
 * ImiCompareDoubles help there. ImiVarSameContent is a stricter, separate test: it compares raw
 * bytes, or the full text, and never uses the collated order.
 */
#include "imilib/imivarorder.h"

#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "imilib/imivardate.h"
#include "imilib/imivargps.h"
#include "imilib/imivarint.h"
#include "imilib/imivarrational.h"
#include "imilib/imivartext.h"

namespace IMILib {

namespace {

// One row of the rank table: a runtime class descriptor, matched by pointer, and the rank of its
// comparison family.
struct RankEntry {
    const CImiRuntimeClass* kind;
    int rank;
};

// Numbers first, then texts, then dates. Kinds of one family share a rank.
const RankEntry kRanks[] = {
    {IMI_RUNTIME_CLASS(CImiVarSRational), 0},    {IMI_RUNTIME_CLASS(CImiVarRational), 1},
    {IMI_RUNTIME_CLASS(CImiVarExifGpsCoord), 2}, {IMI_RUNTIME_CLASS(CImiVarByte), 3},
    {IMI_RUNTIME_CLASS(CImiVarShort), 3},        {IMI_RUNTIME_CLASS(CImiVarLong), 3},
    {IMI_RUNTIME_CLASS(CImiVarSLong), 3},        {IMI_RUNTIME_CLASS(CImiVarUndefined), 3},
    {IMI_RUNTIME_CLASS(CImiVarAscii), 4},        {IMI_RUNTIME_CLASS(CImiVarXmpText), 5},
    {IMI_RUNTIME_CLASS(CImiVarExifComment), 6},  {IMI_RUNTIME_CLASS(CImiVarXmpArray), 7},
    {IMI_RUNTIME_CLASS(CImiVarExifDateTime), 8}, {IMI_RUNTIME_CLASS(CImiVarIptcDate), 9},
    {IMI_RUNTIME_CLASS(CImiVarIptcTime), 10},    {IMI_RUNTIME_CLASS(CImiVarSysDateTime), 11},
};

// A text whose first character is zero counts as empty, just as a zero-length one does.
bool TextIsEmpty(std::string_view text)
{
    return text.empty() || text[0] == '\0';
}

} // namespace

int ImiVarKindRank(const CImiVar* value)
{
    // A null pointer gets -1, lower than every rank in the table.
    if (!value)
        return -1;
    const CImiRuntimeClass* rc = value->GetRuntimeClass();
    // The value's descriptor pointer must equal an entry's pointer; any class not listed falls to
    // 100.
    for (const RankEntry& e : kRanks)
        if (e.kind == rc)
            return e.rank;
    return 100;
}

bool ImiVarIsEmpty(const CImiVar* value)
{
    if (!value)
        return true;
    // The three text kinds are judged by their text, so "\0abc" is empty although it has four
    // elements; every other kind is judged by its element count.
    if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarAscii)))
        return TextIsEmpty(static_cast<const CImiVarAscii*>(value)->GetText());
    if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarXmpText)))
        return TextIsEmpty(static_cast<const CImiVarXmpText*>(value)->GetText());
    if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarExifComment)))
        return TextIsEmpty(static_cast<const CImiVarExifComment*>(value)->GetText());
    return value->GetCount() <= 0;
}

bool ImiVarPreCompare(const CImiVar* self, const CImiVar* other, int& result)
{
    // Emptiness is checked before rank, so an empty value of any kind sorts before every non-empty
    // one: an empty text against 3/4 gives -1. Null counts as empty, so both pointers are non-null
    // whenever this answers false, and the kinds' content comparisons rely on that.
    const bool selfEmpty = ImiVarIsEmpty(self);
    const bool otherEmpty = ImiVarIsEmpty(other);
    if (selfEmpty || otherEmpty) {
        result = selfEmpty == otherEmpty ? 0 : (selfEmpty ? -1 : 1);
        return true;
    }
    const int a = ImiVarKindRank(self);
    const int b = ImiVarKindRank(other);
    if (a != b) {
        result = a < b ? -1 : 1;
        return true;
    }
    // Two unlisted classes both have rank 100; comparing their descriptor names keeps the order
    // total. Two values of the same unlisted class fall through to the content comparison.
    if (a == 100 && !self->IsClass(other->GetRuntimeClass())) {
        // Classes unknown here: a fixed order by their descriptors' names.
        const int c = std::string_view(self->GetRuntimeClass()->name).compare(other->GetRuntimeClass()->name);
        result = c < 0 ? -1 : (c > 0 ? 1 : 0);
        return true;
    }
    return false;
}

int ImiClampCompare(std::int64_t difference)
{
    // The lower bound is -INT_MAX rather than INT_MIN, so the range is symmetric and negating a
    // result cannot overflow; a difference of 5000000000 gives INT_MAX.
    if (difference > INT_MAX)
        return INT_MAX;
    if (difference < -INT_MAX)
        return -INT_MAX;
    return static_cast<int>(difference);
}

int ImiCompareDoubles(double a, double b)
{
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    // When only one side is NaN, the answer is 1 if it is a and -1 if it is b.
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool ImiVarSameContent(const CImiVar* a, const CImiVar* b)
{
    if (!a || !b)
        return !a && !b;
    // A mismatch in type, count, byte size or class means different content, without reading any
    // element.
    if (a->GetType() != b->GetType() || a->GetCount() != b->GetCount() || a->GetSize() != b->GetSize() ||
        !a->IsClass(b->GetRuntimeClass()))
        return false;
    const int size = a->GetSize();
    // Both sides are read in one fixed byte order so that their bytes are comparable. The text
    // form is used when the size is 0 or either GetRaw fails.
    if (size > 0) {
        std::vector<std::uint8_t> ra(static_cast<std::size_t>(size)), rb(static_cast<std::size_t>(size));
        if (a->GetRaw(ra.data(), size, IMI_LITTLE_ENDIAN) && b->GetRaw(rb.data(), size, IMI_LITTLE_ENDIAN))
            return ra == rb;
    }
    std::string ta, tb;
    // maxCount 0 asks for the whole text, so no cut can hide a difference.
    return a->ToString(ta, 0) && b->ToString(tb, 0) && ta == tb;
}

} // namespace IMILib

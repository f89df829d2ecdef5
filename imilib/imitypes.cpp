/*
 * Maps the library's value type codes to names, sizes and Exiv2 type ids through two tables
 * indexed by the code, and converts between errno values, Windows error numbers and 0x8007xxxx
 * result codes. Where several errno values share one Windows number, ErrnoFromWin32 gives back the
 * first one listed for it. An errno with no Windows counterpart is carried in the 0x4000 range, so
 * the reverse mapping can recover it.
 */
#include "imilib/imitypes.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace IMILib {

namespace {

// One row per code: its text name and the size of one value in bytes, where 0 marks a code that
// names no type.
struct TypeInfo {
    const char* name;
    int size;
};

// Indexed by the type code 0 to 13; the rows with size 0 (codes 0, 6 and 8) are the ones
// IsValidCode rejects.
constexpr TypeInfo kTypes[CImiType::kTableSize] = {
    {"invalid0", 0},  {"byte", 1},     {"ascii", 1},     {"ushort", 2},      {"ulong", 4},
    {"urational", 8}, {"invalid6", 0}, {"undefined", 1}, {"invalid8", 0},    {"slong", 4},
    {"srational", 8}, {"iptcdate", 8}, {"iptctime", 11}, {"sysdatetime", 8},
};

// Our type codes are the positions of Exiv2's types in this table: one table
// for both ways.
constexpr Exiv2::TypeId kExiv2Types[] = {
    Exiv2::invalidTypeId, Exiv2::unsignedByte,     Exiv2::asciiString,    Exiv2::unsignedShort,
    Exiv2::unsignedLong,  Exiv2::unsignedRational, Exiv2::signedByte,     Exiv2::undefined,
    Exiv2::signedShort,   Exiv2::signedLong,       Exiv2::signedRational, Exiv2::date,
    Exiv2::time,
};

} // namespace

// Codes past the table, such as the XMP codes 15 and 16, are invalid, as are the rows with size 0.
bool CImiType::IsValidCode(unsigned code)
{
    return code < kTableSize && kTypes[code].size > 0;
}

int CImiType::GetSize(unsigned code)
{
    return code < kTableSize ? kTypes[code].size : 0;
}

const char* CImiType::GetName() const
{
    return m_code < kTableSize ? kTypes[m_code].name : "";
}

bool CImiType::TypeCodeFromName(const std::string& text, ImiTypeCode& code)
{
    // Exact, case-sensitive match in table order; on no match code is left untouched.
    for (int i = 0; i < kTableSize; ++i) {
        if (text == kTypes[i].name) {
            code = static_cast<ImiTypeCode>(i);
            return true;
        }
    }
    return false;
}

// Exiv2 0.27 numbers its own IPTC date and time 0x10001 and 0x10002, but also
// has TIFF types 11-13 and 16-18 that share numbers with our codes: the table
// compares whole ids and never casts.
bool CImiType::TypeCodeFromExiv2(Exiv2::TypeId typeId, ImiTypeCode& code)
{
    // The position found is the code, so signedByte and signedShort come back as 6 and 8, codes
    // that IsValidCode rejects.
    for (std::size_t i = 0; i < std::size(kExiv2Types); ++i) {
        if (kExiv2Types[i] == typeId) {
            code = static_cast<ImiTypeCode>(i);
            return true;
        }
    }
    return false;
}

bool CImiType::TypeCodeToExiv2(ImiTypeCode code, Exiv2::TypeId& typeId)
{
    // The table stops at code 12, so sysdatetime (13) and the XMP codes have no Exiv2 id and
    // answer false.
    if (code >= std::size(kExiv2Types))
        return false;
    typeId = kExiv2Types[code];
    return true;
}

// For example, an unlisted errno 40 becomes 0x4028, and ErrnoFromWin32 turns 0x4028 back into 40.
std::uint32_t Win32ErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EIO:
        return ERROR_WRITE_FAULT;
    case ESTALE:
        return ERROR_FILE_INVALID;
    default:
        // Keep the errno itself in a range that no Windows error above uses,
        // so that the error text can still name it.
        return 0x4000u + static_cast<std::uint32_t>(err & 0x3FFF);
    }
}

// 0 stays S_OK; ENOENT, for example, becomes 0x80070002.
HRESULT HResultFromErrno(int err)
{
    return HResultFromWin32(Win32ErrorFromErrno(err));
}

int ErrnoFromWin32(std::uint32_t err)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_PATH_NOT_FOUND:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
        return ENOMEM;
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
        return EIO;
    case ERROR_FILE_INVALID:
        return ESTALE;
    default:
        // Undoes the 0x4000 offset that Win32ErrorFromErrno adds to errno values it has no Windows
        // number for.
        if (err >= 0x4000u && err < 0x8000u)
            return static_cast<int>(err - 0x4000u);
        return 0;
    }
}

} // namespace IMILib

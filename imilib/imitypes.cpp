#include "imilib/imitypes.h"

#include <cerrno>
#include <cstring>

namespace IMILib {

namespace {

struct TypeInfo {
    const char* name;
    int size;
};

constexpr TypeInfo kTypes[CImiType::kTableSize] = {
    {"invalid0", 0},  {"byte", 1},     {"ascii", 1},     {"ushort", 2},      {"ulong", 4},
    {"urational", 8}, {"invalid6", 0}, {"undefined", 1}, {"invalid8", 0},    {"slong", 4},
    {"srational", 8}, {"iptcdate", 8}, {"iptctime", 11}, {"sysdatetime", 8},
};

} // namespace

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
    switch (typeId) {
    case Exiv2::invalidTypeId:
        code = 0;
        return true;
    case Exiv2::unsignedByte:
        code = 1;
        return true;
    case Exiv2::asciiString:
        code = 2;
        return true;
    case Exiv2::unsignedShort:
        code = 3;
        return true;
    case Exiv2::unsignedLong:
        code = 4;
        return true;
    case Exiv2::unsignedRational:
        code = 5;
        return true;
    case Exiv2::signedByte:
        code = 6;
        return true;
    case Exiv2::undefined:
        code = 7;
        return true;
    case Exiv2::signedShort:
        code = 8;
        return true;
    case Exiv2::signedLong:
        code = 9;
        return true;
    case Exiv2::signedRational:
        code = 10;
        return true;
    case Exiv2::date:
        code = 11;
        return true;
    case Exiv2::time:
        code = 12;
        return true;
    default:
        return false;
    }
}

bool CImiType::TypeCodeToExiv2(ImiTypeCode code, Exiv2::TypeId& typeId)
{
    switch (code) {
    case 0:
        typeId = Exiv2::invalidTypeId;
        return true;
    case 1:
        typeId = Exiv2::unsignedByte;
        return true;
    case 2:
        typeId = Exiv2::asciiString;
        return true;
    case 3:
        typeId = Exiv2::unsignedShort;
        return true;
    case 4:
        typeId = Exiv2::unsignedLong;
        return true;
    case 5:
        typeId = Exiv2::unsignedRational;
        return true;
    case 6:
        typeId = Exiv2::signedByte;
        return true;
    case 7:
        typeId = Exiv2::undefined;
        return true;
    case 8:
        typeId = Exiv2::signedShort;
        return true;
    case 9:
        typeId = Exiv2::signedLong;
        return true;
    case 10:
        typeId = Exiv2::signedRational;
        return true;
    case 11:
        typeId = Exiv2::date;
        return true;
    case 12:
        typeId = Exiv2::time;
        return true;
    default:
        return false;
    }
}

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
        if (err >= 0x4000u && err < 0x8000u)
            return static_cast<int>(err - 0x4000u);
        return 0;
    }
}

} // namespace IMILib

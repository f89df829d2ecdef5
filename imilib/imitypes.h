// Packed tag ids, value type codes, byte orders and result codes.
#pragma once

#include <cstdint>
#include <string>

#include <exiv2/types.hpp>

namespace IMILib {

// ---- Result codes ---------------------------------------------------------

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t v)
{
    return static_cast<HRESULT>(v);
}
constexpr bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr)
{
    return hr < 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004);

constexpr HRESULT IMI_E_IO_OUTOFRANGE = MakeHResult(0x80040210);
constexpr HRESULT IMI_E_OPEN_FAILED = MakeHResult(0x80040250);
constexpr HRESULT IMI_E_ALREADY_OPEN = MakeHResult(0x80040251);
constexpr HRESULT IMI_E_NO_BUFFER = MakeHResult(0x80040252);
constexpr HRESULT IMI_E_WRITE_NOT_SUPPORTED = MakeHResult(0x80040261);
constexpr HRESULT IMI_E_NO_IMAGE = MakeHResult(0x80040262);
constexpr HRESULT IMI_E_READ_FAILED = MakeHResult(0x80040271);
constexpr HRESULT IMI_E_WRITE_FAILED = MakeHResult(0x80040272);
constexpr HRESULT IMI_E_NO_DATA = MakeHResult(0x80040300);
constexpr HRESULT IMI_E_DECODE_FAILED = MakeHResult(0x80040301);
constexpr HRESULT IMI_E_XML_PARSE = MakeHResult(0x80040310);

// Windows error numbers that the library reports in the 0x8007xxxx form.
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::uint32_t ERROR_WRITE_FAULT = 29;
constexpr std::uint32_t ERROR_READ_FAULT = 30;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_HANDLE_DISK_FULL = 39;
constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_DISK_FULL = 112;
constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr std::uint32_t ERROR_FILE_INVALID = 1006;

constexpr HRESULT HResultFromWin32(std::uint32_t err)
{
    return err == 0 ? S_OK : MakeHResult((err & 0xFFFFu) | 0x80070000u);
}
// The open file changed size or was rewritten since it was opened: its bytes
// are no longer read (Windows' "the opened file is no longer valid").
constexpr HRESULT IMI_E_FILE_CHANGED = HResultFromWin32(ERROR_FILE_INVALID);

// errno -> Windows error number (ENOENT -> 2, EACCES -> 5, EBUSY -> 32, ENOSPC -> 112 ...).
std::uint32_t Win32ErrorFromErrno(int err);
// errno -> result code in the 0x8007xxxx form.
HRESULT HResultFromErrno(int err);
// Windows error number -> errno, for error texts; 0 when there is no counterpart.
int ErrnoFromWin32(std::uint32_t err);

// ---- Tag ids ----------------------------------------------------------------

using ImiTagId = std::uint32_t;

enum ImiTagFamily : int {
    IMI_FAMILY_FILE = 1,
    IMI_FAMILY_EXIF = 2,
    IMI_FAMILY_IPTC = 3,
    IMI_FAMILY_XMP = 4,
};

constexpr ImiTagId IMI_ROOT_TAG_ID = 0xFFFFFFFFu;

constexpr ImiTagId MakeTagId(int family, int group, int tag)
{
    return (static_cast<ImiTagId>(family & 0xFF) << 24) | (static_cast<ImiTagId>(group & 0xFF) << 16) |
           static_cast<ImiTagId>(tag & 0xFFFF);
}
constexpr ImiTagId MakeGroupId(int family, int group)
{
    return (static_cast<ImiTagId>(family & 0xFF) << 8) | static_cast<ImiTagId>(group & 0xFF);
}

constexpr bool IsTagIdTagLevel(ImiTagId id)
{
    return (id & 0xFFFF0000u) != 0;
}
constexpr bool IsTagIdGroupLevel(ImiTagId id)
{
    return (id & 0xFFFF0000u) == 0 && (id & 0xFF00u) != 0;
}
constexpr bool IsTagIdFamilyLevel(ImiTagId id)
{
    return (id & 0xFFFFFF00u) == 0;
}

constexpr int GetTagIdFamily(ImiTagId id)
{
    if (IsTagIdTagLevel(id))
        return static_cast<int>(id >> 24);
    if (IsTagIdGroupLevel(id))
        return static_cast<int>((id >> 8) & 0xFF);
    return static_cast<int>(id & 0xFF);
}
constexpr int GetTagIdGroup(ImiTagId id)
{
    if (IsTagIdTagLevel(id))
        return static_cast<int>((id >> 16) & 0xFF);
    if (IsTagIdGroupLevel(id))
        return static_cast<int>(id & 0xFF);
    return -1;
}
constexpr int GetTagIdTag(ImiTagId id)
{
    return IsTagIdTagLevel(id) ? static_cast<int>(id & 0xFFFF) : -1;
}

// ---- Type codes -----------------------------------------------------------

// A code read from a file or a store may be none of these: a switch over a
// code lists every kind without a default, so that the compiler names each
// switch a new kind must reach, and deals with other codes after it.
enum ImiTypeCode : std::uint16_t {
    IMI_TYPE_BYTE = 1,
    IMI_TYPE_ASCII = 2,
    IMI_TYPE_USHORT = 3,
    IMI_TYPE_ULONG = 4,
    IMI_TYPE_URATIONAL = 5,
    IMI_TYPE_UNDEFINED = 7,
    IMI_TYPE_SLONG = 9,
    IMI_TYPE_SRATIONAL = 10,
    IMI_TYPE_IPTCDATE = 11,
    IMI_TYPE_IPTCTIME = 12,
    IMI_TYPE_SYSDATETIME = 13,
    IMI_TYPE_XMPTEXT = 15,
    IMI_TYPE_XMPARRAY = 16,
};

class CImiType {
public:
    static constexpr int kTableSize = 14; // codes 0 to 13

    constexpr CImiType() = default;
    constexpr CImiType(ImiTypeCode code) : m_code(code) {}

    constexpr ImiTypeCode GetCode() const { return m_code; }
    constexpr bool Equals(ImiTypeCode code) const { return m_code == code; }
    constexpr bool operator==(const CImiType&) const = default;

    bool IsValid() const { return IsValidCode(m_code); }
    int GetSize() const { return GetSize(m_code); }
    // Name of the code; empty for codes outside the table (the XMP codes among them).
    const char* GetName() const;

    static bool IsValidCode(unsigned code);
    static int GetSize(unsigned code);
    static bool TypeCodeFromName(const std::string& text, ImiTypeCode& code);
    static bool TypeCodeFromExiv2(Exiv2::TypeId typeId, ImiTypeCode& code);
    static bool TypeCodeToExiv2(ImiTypeCode code, Exiv2::TypeId& typeId);

private:
    ImiTypeCode m_code = {};
};

// ---- Byte order -------------------------------------------------------------

enum ImiByteOrder : int {
    IMI_LITTLE_ENDIAN = 1,
    IMI_BIG_ENDIAN = 2,
};

} // namespace IMILib

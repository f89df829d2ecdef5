#include "app/platform/errortext.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "imilib/imifilereplace.h"
#include "imilib/imitypes.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

struct ErrorTextEntry {
    std::uint32_t code;
    int textId;
};

constexpr std::uint32_t Code(HRESULT hr)
{
    return static_cast<std::uint32_t>(hr);
}

// Standard codes whose text the system's message table would give, and the
// library's own codes: every failure the user may meet has words of its own.
const ErrorTextEntry kErrorTexts[] = {
    {0, IDS_ERROR_SUCCESS},
    {Code(E_FAIL), IDS_ERROR_UNSPECIFIED},
    {Code(E_NOTIMPL), IDS_ERROR_NOTIMPL},
    {Code(E_POINTER), IDS_ERROR_POINTER},
    {Code(E_OUTOFMEMORY), IDS_ERROR_OUTOFMEMORY},
    {Code(E_ABORT), IDS_ERROR_ABORT},
    {Code(IMI_E_IO_OUTOFRANGE), IDS_ERROR_IO_OUTOFRANGE},
    {Code(IMI_E_OPEN_FAILED), IDS_ERROR_OPEN_FAILED},
    {Code(IMI_E_ALREADY_OPEN), IDS_ERROR_ALREADY_OPEN},
    {Code(IMI_E_NO_BUFFER), IDS_ERROR_NO_BUFFER},
    {Code(IMI_E_WRITE_NOT_SUPPORTED), IDS_ERROR_NOT_SUPPORTED},
    {Code(IMI_E_NO_IMAGE), IDS_ERROR_NO_IMAGE},
    {Code(IMI_E_READ_FAILED), IDS_ERROR_READ_FAILED},
    {Code(IMI_E_WRITE_FAILED), IDS_ERROR_WRITE_FAILED},
    {Code(IMI_E_TARGET_CHANGED), IDS_ERROR_TARGET_CHANGED},
    {Code(IMI_E_NO_DATA), IDS_ERROR_NO_DATA},
    {Code(IMI_E_DECODE_FAILED), IDS_ERROR_DECODE_FAILED},
    {Code(IMI_E_XML_PARSE), IDS_ERROR_XML_PARSE},
    // What a replacement answers for a file with a second name.
    {Code(HResultFromErrno(EMLINK)), IDS_ERROR_HAS_LINKS},
};

std::string ErrnoText(int err)
{
    std::array<char, 256> buffer{};
    // The GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* text = ::strerror_r(err, buffer.data(), buffer.size());
    std::string result = text ? text : "";
    // The first line only, as the report wants.
    for (const char end : {'\r', '\n'}) {
        if (const int cut = FindChar(result, end); cut >= 0)
            result.resize(static_cast<std::size_t>(cut));
    }
    return result;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string GetErrorText(std::uint32_t code)
{
    for (const ErrorTextEntry& e : kErrorTexts) {
        if (e.code == code)
            return LoadResString(e.textId);
    }
    int err = 0;
    if ((code & 0xFFFF0000u) == 0x80070000u)
        err = ErrnoFromWin32(code & 0xFFFFu);
    else if (code < 0x10000u)
        err = ErrnoFromWin32(code);
    if (err > 0)
        return ErrnoText(err);

    std::array<char, 16> hex{};
    std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(code));
    std::string text = LoadResString(IDS_UNKNOWN_ERROR);
    const std::size_t at = text.find("%08x");
    if (at != std::string::npos)
        text.replace(at, 4, hex.data());
    return text;
}

int FindChar(std::string_view text, char c)
{
    const std::size_t at = text.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

void RemoveTrailingSlash(std::string& path)
{
    if (!path.empty() && path.back() == '/')
        path.pop_back();
}

void AddTrailingBackslash(std::string& path)
{
    RemoveTrailingSlash(path);
    path.push_back('/');
}

bool MakePath(const std::string& path, bool isFile)
{
    if (path.empty())
        return false;
    // Every folder before a separator, from the left; failures (the folder
    // exists, or is the root) are for the final test to judge.
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0777);
    if (!isFile) {
        ::mkdir(path.c_str(), 0777);
        return IsFolder(path);
    }
    const std::size_t last = path.rfind('/');
    if (last == std::string::npos)
        return true; // a bare file name lies in the current folder
    return IsFolder(last == 0 ? std::string("/") : path.substr(0, last));
}

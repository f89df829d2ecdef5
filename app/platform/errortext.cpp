#include "app/platform/errortext.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "imilib/imitypes.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

struct ErrorTextEntry {
    std::uint32_t code;
    int textId;
};

// Standard codes whose text the system's message table would give.
constexpr ErrorTextEntry kErrorTexts[] = {
    {0, IDS_ERROR_SUCCESS},
    {static_cast<std::uint32_t>(E_FAIL), IDS_ERROR_UNSPECIFIED},
    {static_cast<std::uint32_t>(E_NOTIMPL), IDS_ERROR_NOTIMPL},
    {static_cast<std::uint32_t>(E_POINTER), IDS_ERROR_POINTER},
    {static_cast<std::uint32_t>(E_OUTOFMEMORY), IDS_ERROR_OUTOFMEMORY},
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

/*
 * Counts the processors this process may use. It starts from the calling thread's affinity mask,
 * falls back to std::thread::hardware_concurrency when that yields nothing, and then caps the
 * count by the lowest cgroup v2 quota found. The quota search locates the cgroup2 mount in
 * /proc/self/mountinfo and the process's group from the "0::" line of /proc/self/cgroup. It then
 * reads cpu.max in that group and in each group above it up to the root. GetQuotaProcessors turns
 * one cpu.max text into a count and is public so it can be used on its own.
 */
#include "app/platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace Platform {

namespace {

// A missing or unreadable file gives an empty text, which GetQuotaProcessors answers with 0, that
// is, no limit.
std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Skips leading blanks, tabs and newlines, answers the next run of other characters and advances
// text past it; at the end of the text it answers an empty field and leaves text empty.
std::string_view NextField(std::string_view& text)
{
    const std::size_t begin = text.find_first_not_of(" \t\n");
    if (begin == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(begin);
    const std::size_t end = std::min(text.find_first_of(" \t\n"), text.size());
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

// Where the cgroup v2 hierarchy is mounted ("/sys/fs/cgroup", or
// "/sys/fs/cgroup/unified" beside the older hierarchies); empty when nowhere.
std::string CgroupV2Mount()
{
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // "id parent dev root mountpoint options [optional...] - fstype source ..."
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::string_view after = std::string_view(line).substr(dash + 3);
        // The first field after the " - " separator is the file system type.
        if (NextField(after) != "cgroup2")
            continue;
        std::string_view before = std::string_view(line).substr(0, dash);
        std::string_view field;
        // The fifth field before the separator is the mount point; a line with fewer fields leaves
        // field empty and is skipped.
        for (int i = 0; i < 5; ++i)
            field = NextField(before);
        // A mount point with a blank in it is written with octal escapes: not ours.
        if (!field.empty() && field.find('\\') == std::string_view::npos)
            return std::string(field);
    }
    return {};
}

// The lowest quota of the process's cgroup and the ones above it; 0 for none.
std::size_t CgroupQuotaProcessors()
{
    const std::string mount = CgroupV2Mount();
    if (mount.empty())
        return 0;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::string group;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) == 0) {
            group = line.substr(3);
            break;
        }
    }
    // Only an absolute path with no "/.." in it is used, so mount + group cannot name a folder
    // above the cgroup mount.
    if (group.empty() || group[0] != '/' || group.find("/..") != std::string::npos)
        return 0;
    std::size_t lowest = 0;
    for (;;) {
        // For example "150000 100000" here gives 2, and "max 100000" gives 0, which is ignored. A
        // smaller quota found higher up still wins.
        const std::size_t quota = GetQuotaProcessors(ReadSmallFile(mount + group + "/cpu.max"));
        if (quota > 0 && (lowest == 0 || quota < lowest))
            lowest = quota;
        if (group == "/")
            break;
        // Cuts the last component: "/a/b" becomes "/a", and "/a" becomes "/" because the cut never
        // goes below index 1.
        group.erase(std::max<std::size_t>(group.rfind('/'), 1));
    }
    return lowest;
}

} // namespace

std::size_t GetQuotaProcessors(std::string_view cpuMax)
{
    const std::string_view quotaText = NextField(cpuMax);
    const std::string_view periodText = NextField(cpuMax);
    std::uint64_t quota = 0;
    std::uint64_t period = 0;
    const auto parse = [](std::string_view text, std::uint64_t& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && value > 0;
    };
    // Both numbers must be whole, positive decimals and nothing may follow them, so "max" fails, a
    // zero period cannot divide, and a third field gives 0.
    if (!parse(quotaText, quota) || !parse(periodText, period) || !NextField(cpuMax).empty())
        return 0;
    // Rounds up: 150000 / 100000 is 1 with a remainder, so 2; 200000 / 100000 is exactly 2.
    return static_cast<std::size_t>(quota / period + (quota % period != 0 ? 1 : 0));
}

std::size_t GetUsableProcessors()
{
    std::size_t processors = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    // The mask is that of the calling thread (pid 0); on failure processors stays 0 and the
    // fallback below is used.
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        processors = static_cast<std::size_t>(CPU_COUNT(&set));
    if (processors == 0)
        processors = std::thread::hardware_concurrency();
    if (const std::size_t quota = CgroupQuotaProcessors(); quota > 0)
        processors = std::min(processors, quota);
    // hardware_concurrency may itself answer 0, so the result is raised to at least 1.
    return std::max<std::size_t>(processors, 1);
}

} // namespace Platform

// The processors this process may really use. The machine's number of
// hardware threads overstates them inside a container with a CPU quota, under
// taskset or in a cgroup's cpuset: the affinity mask and the cgroup v2 quota
// (cpu.max, of the process's cgroup and every one above it) say what is left.
#pragma once

#include <cstddef>
#include <string_view>

namespace Platform {

// The processors of the calling thread's affinity mask, no more than the
// quota allows (rounded up); at least 1.
std::size_t GetUsableProcessors();

// The processors one cgroup v2 cpu.max text grants ("150000 100000": 2,
// rounded up); 0 for no limit ("max 100000") or a text that is not of that form.
std::size_t GetQuotaProcessors(std::string_view cpuMax);

} // namespace Platform

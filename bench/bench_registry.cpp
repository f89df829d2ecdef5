// Building the application's tag registry, as the program does at every start:
// the time of the first build (Exiv2's tables are touched for the first time),
// the time of later builds, and the heap the registry holds.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench.h"
#include "imilib/imiinit.h"
#include "imilib/tagsregistry.h"

using namespace IMILib;

namespace {

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int CountNodes(const CTagsRegistry& registry)
{
    int n = 0;
    for (CTagsRegNodeIterator it(registry.GetRoot(), nullptr); it.IsValid(); it.MoveNext())
        ++n;
    return n;
}

int RunRegistry(int argc, char** argv)
{
    const int rounds = argc > 0 ? std::max(1, std::atoi(argv[0])) : 20;
    ImiLibInitialize();

    const std::size_t heapBefore = mallinfo2().uordblks;
    auto t0 = Clock::now();
    auto first = std::make_unique<CTagsRegistry>();
    auto t1 = Clock::now();
    const std::size_t heapAfter = mallinfo2().uordblks;
    const int nodes = CountNodes(*first);
    first.reset();

    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        auto a = Clock::now();
        CTagsRegistry registry;
        times.push_back(Ms(Clock::now() - a));
    }
    std::sort(times.begin(), times.end());

    std::printf("registry: %d nodes\n", nodes);
    std::printf("first build     %8.2f ms\n", Ms(t1 - t0));
    std::printf("later builds    %8.2f ms median, %.2f ms best (%d rounds)\n", times[times.size() / 2],
                times.front(), rounds);
    std::printf("heap held       %8.1f kB\n", static_cast<double>(heapAfter - heapBefore) / 1024.0);
    std::printf("peak RSS        %8ld kB\n", PeakRssKb());
    return 0;
}

const BenchRegistrar kRegistryBench({"registry", "build the application's tag registry [rounds]",
                                     RunRegistry});

} // namespace

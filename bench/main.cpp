// Benchmark programs: "orvella-bench <case> [args]". Each case prints its own
// measurements; speed goals live here, never in the tests.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench.h"

int main(int argc, char** argv)
{
    const auto& cases = BenchCases();
    if (argc < 2) {
        std::printf("usage: orvella-bench <case> [args]\ncases:\n");
        for (const auto& c : cases)
            std::printf("  %-10s %s\n", c.name, c.help);
        return cases.empty() ? 0 : 2;
    }
    for (const auto& c : cases)
        if (std::strcmp(c.name, argv[1]) == 0)
            return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "orvella-bench: unknown case '%s'\n", argv[1]);
    return 2;
}

// Tag registry lookups: every path of a registry the size of the real one
// resolved to its node and its packed id, and every packed id walked down to its node.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "imilib/imivarfactory_tag.h"
#include "imilib/tagsregistryserver.h"

using namespace IMILib;

namespace {

// One family of the synthetic registry: id is its container's id under the root, name its first
// path segment, and groups how many group containers Build makes inside it.
struct Family {
    int id;
    const char* name;
    int groups;
};

// 4 families, 30 groups, 1,500 tags.
constexpr Family kFamilies[] = {{1, "File", 1}, {2, "Exif", 12}, {3, "Iptc", 8}, {4, "Xmp", 9}};
// With the 30 groups of kFamilies this gives 1,500 tags and as many paths and ids. Every figure
// printed is divided by that count times the rounds.
constexpr int kTagsPerGroup = 50;
// The indexes into this table are always taken modulo 16, so it must keep exactly 16 words.
const char* const kWords[] = {"Exposure", "Focal", "Bias", "Value", "Length",   "Gps",  "Latitude", "Ref",
                              "Image",    "Width", "Date", "Time",  "Original", "Lens", "Model",    "Serial"};

void Build(CTagsRegistryServer& server, std::vector<std::string>& paths, std::vector<ImiTagId>& ids)
{
    // Every family container is added under the root. Each PushNode is matched by a PopNode, so
    // groups land in their family and tags in their group.
    server.SetCurrentNode(server.FindNodeByPath("/"));
    for (const Family& f : kFamilies) {
        server.PushNode(server.AddContainer(f.id, f.name));
        for (int g = 1; g <= f.groups; ++g) {
            const std::string group = std::string(f.name) + "Group" + std::to_string(g);
            server.PushNode(server.AddContainer(g, group));
            for (int t = 0; t < kTagsPerGroup; ++t) {
                // Names of the usual length, such as "FocalLengthIn35mm".
                std::string name = std::string(kWords[(t * 7 + g) % 16]) + kWords[(t * 3 + f.id) % 16] +
                                   kWords[(t + g * 5) % 16] + std::to_string(t);
                // Unique within a group because g is fixed and t differs. For example, t = 2 and g
                // = 3 give 0x100 + 74 + 3 = 0x14D. The name is unique there too, since it ends in
                // the number t.
                const int id = 0x100 + t * 37 + g;
                auto tag = server.AddTag(id, name, IMI_TYPE_USHORT, 0, 1, 1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
                paths.push_back("/" + std::string(f.name) + "/" + group + "/" + name);
#pragma GCC diagnostic pop
                // Pushed in the same order as paths, so ids[i] is the packed id of paths[i].
                ids.push_back(server.GetNodeId(tag));
            }
            server.PopNode();
        }
        server.PopNode();
    }
}

double NsPer(std::chrono::steady_clock::duration d, std::size_t n)
{
    return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

int RunLookup(int argc, char** argv)
{
    // Defaults to 200 rounds. A zero or non-numeric argument (atoi gives 0) still runs one round.
    const int rounds = argc > 0 ? std::max(1, std::atoi(argv[0])) : 200;
    CTagsRegistryServer server;
    std::vector<std::string> paths;
    std::vector<ImiTagId> ids;
    Build(server, paths, ids);

    // Both the path loop and the id loop add their hits to found. Summing the ids keeps their
    // results in use and gives the check below something to compare.
    std::size_t found = 0;
    ImiTagId sum = 0;

    auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const std::string& p : paths)
            found += server.FindNodeByPath(p) ? 1 : 0;
    auto t1 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const std::string& p : paths)
            sum += server.GetIdByPath(p);
    auto t2 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (ImiTagId id : ids)
            found += server.FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)}) ? 1 : 0;
    auto t3 = Clock::now();

    ImiTagId expected = 0;
    for (ImiTagId id : ids)
        expected += id;
    const std::size_t n = paths.size() * rounds;
    // Every lookup must succeed: two loops over n lookups give 2n hits. The id sum must equal each
    // tag's id counted once per round.
    if (found != 2 * n || sum != expected * static_cast<ImiTagId>(rounds)) {
        std::fprintf(stderr, "lookup: wrong results (%zu of %zu found)\n", found, 2 * n);
        return 1;
    }
    int groups = 0;
    for (const Family& f : kFamilies)
        groups += f.groups;
    std::printf("registry: %zu tags, %d groups, %d rounds\n", paths.size(), groups, rounds);
    // n is paths times rounds. With the defaults that is 1,500 × 200 = 300,000 lookups per loop.
    std::printf("FindNodeByPath  %8.1f ns per path\n", NsPer(t1 - t0, n));
    std::printf("GetIdByPath     %8.1f ns per path\n", NsPer(t2 - t1, n));
    std::printf("FindNodeByIds   %8.1f ns per id\n", NsPer(t3 - t2, n));
    std::printf("peak RSS        %8ld kB\n", PeakRssKb());
    return 0;
}

const BenchRegistrar kLookupBench({"lookup", "tag registry: resolve every path and packed id [rounds]",
                                   RunLookup});

} // namespace

// "orvella-bench parse DIR [threads]": how Exiv2's parse of a folder's files
// scales over threads, the part of a folder read that the read-ahead moves off
// the user-interface thread. For 1, 2, 4 ... threads (up to the machine's
// hardware threads, or up to threads) each file is parsed once: by a bare
// Exiv2 loop (open by path, readMetadata) and by CImiParsedFile::Parse, the
// read-ahead's own step. Prints the wall time per file and the speed-up over
// one thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "bench/bench.h"
#include "imilib/exiv2compat.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"

namespace {

// Runs parse over every file on threads threads; answers the wall time in milliseconds.
template <class Parse>
double RunOn(const std::vector<std::string>& files, unsigned threads, Parse parse)
{
    std::atomic<std::size_t> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++)
                parse(files[i]);
        });
    }
    for (std::thread& thread : pool)
        thread.join();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void ParseBare(const std::string& path)
{
    try {
        IMILib::ExivImagePtr image = Exiv2::ImageFactory::open(path);
        if (image.get())
            image->readMetadata();
    } catch (const std::exception&) {
    }
}

void ParseOurs(const std::string& path)
{
    IMILib::CImiParsedFile::Parse(path);
}

int RunParse(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "usage: orvella-bench parse DIR [threads]\n");
        return 2;
    }
    const std::vector<std::string> files = ImageFilesIn(argv[0]);
    if (files.empty()) {
        std::fprintf(stderr, "parse: no image files in %s\n", argv[0]);
        return 1;
    }
    IMILib::ImiLibInitialize();
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const unsigned most = argc > 1 ? static_cast<unsigned>(std::max(1, std::atoi(argv[1]))) : hardware;

    // Warm the page cache and every code path once.
    RunOn(files, 1, ParseBare);
    RunOn(files, 1, ParseOurs);

    const double n = static_cast<double>(files.size());
    double bareOne = 0, oursOne = 0;
    std::printf("files %zu, %u hardware threads\n", files.size(), hardware);
    std::printf("%8s %16s %9s %16s %9s\n", "threads", "bare us/file", "speed-up", "ours us/file", "speed-up");
    for (unsigned threads = 1; threads <= most;
         threads = threads < most && threads * 2 > most ? most : threads * 2) {
        const double bare = RunOn(files, threads, ParseBare);
        const double ours = RunOn(files, threads, ParseOurs);
        if (threads == 1) {
            bareOne = bare;
            oursOne = ours;
        }
        std::printf("%8u %16.1f %9.2f %16.1f %9.2f\n", threads, bare * 1000 / n, bareOne / bare,
                    ours * 1000 / n, oursOne / ours);
        if (threads == most)
            break;
    }
    return 0;
}

const BenchRegistrar kParseBench({"parse", "DIR [threads]: Exiv2's parse of DIR's files over threads",
                                  RunParse});

} // namespace

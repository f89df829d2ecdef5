// "orvella-bench read DIR [rounds [only]]": every image of a folder opened and read
// as the folder reader does it (open, read all metadata, close; the EXIF
// thumbnail's bytes are kept, decoded only when it is shown), and the same
// files read by a bare Exiv2 loop
// (open by path, readMetadata). Prints both times per file (wall clock,
// median of the rounds), their ratio and the peak resident memory; the last
// line is "ratio: X", ours over bare Exiv2 for the whole folder.
//
// Two more columns show where our time goes: "whole" is the file read whole
// into our memory first (as GetData does it) and parsed by Exiv2 from there,
// nothing converted (the image itself reads only the blocks Exiv2 asks for),
// and "thumb" the decoding of the EXIF thumbnail alone, which the first
// display of a thumbnail adds. The totals are also
// given in processor time, which other processes on a busy machine disturb
// less than the wall clock. A third argument ("ours", "exiv2", "whole" or
// "thumb") runs that loop alone, for a profiler.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "bench/bench.h"
#include "imilib/exiv2compat.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imithumbnail.h"
#include "imilib/tagsregistry.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

double CpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Ours: what the folder reader does per file. False when the file does not read.
bool ReadOurs(const std::string& path, int& entries)
{
    CImiRef<CImiImage> image(new CImiImage());
    if (Failed(image->Open(path)))
        return false;
    const bool ok = Succeeded(image->ReadMetadata());
    entries = ok ? image->GetMetadata()->GetCount() : 0;
    image->Close();
    return ok;
}

bool ReadWhole(const std::string& path)
{
    CImiMemFileIo io(path);
    if (Failed(io.Open(IMI_IO_READ)))
        return false;
    try {
        ExivImagePtr image = Exiv2::ImageFactory::open(io.GetData(), static_cast<long>(io.GetSize()));
        image->readMetadata();
        image.reset();
        io.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadExiv2(const std::string& path)
{
    try {
        ExivImagePtr image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            return false;
        image->readMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The EXIF thumbnail's bytes, read outside the timed loops.
std::vector<std::uint8_t> ThumbnailBytes(const std::string& path)
{
    try {
        ExivImagePtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        const Exiv2::ExifThumbC thumb(image->exifData());
        const Exiv2::DataBuf bytes = thumb.copy();
        if (std::string(thumb.extension()) == ".jpg" && ExivSize(bytes) > 0)
            return std::vector<std::uint8_t>(ExivData(bytes), ExivData(bytes) + ExivSize(bytes));
    } catch (const std::exception&) {
    }
    return {};
}

void DecodeThumbnail(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    CImiRef<CImiThumbnail> thumb(new CImiThumbnailCompressed());
    thumb->Decode(bytes.data(), bytes.size());
}

int RunRead(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "usage: orvella-bench read DIR [rounds [ours|exiv2|whole|thumb]]\n");
        return 2;
    }
    const fs::path dir = argv[0];
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string only = argc > 2 ? argv[2] : std::string();
    const std::vector<std::string> files = ImageFilesIn(dir.string());
    if (files.empty()) {
        std::fprintf(stderr, "read: no image files in %s\n", dir.c_str());
        return 1;
    }

    ImiLibInitialize();
    // The lookups go through the registry, as in the program.
    const CTagsRegistry registry;

    const std::size_t n = files.size();
    std::vector<std::vector<std::uint8_t>> thumbnails(n);
    // Warm the page cache and every code path once.
    for (std::size_t i = 0; i < n; ++i) {
        int entries = 0;
        ReadOurs(files[i], entries);
        ReadWhole(files[i]);
        ReadExiv2(files[i]);
        thumbnails[i] = ThumbnailBytes(files[i]);
        DecodeThumbnail(thumbnails[i]);
    }

    enum Loop { kOurs, kBare, kWhole, kThumb, kLoops };
    std::vector<std::vector<double>> times[kLoops];
    for (auto& t : times)
        t.resize(n);
    double wall[kLoops] = {};
    double cpu[kLoops] = {};
    std::vector<int> entries(n, 0);
    std::vector<bool> oursOk(n, false), bareOk(n, false);
    for (int r = 0; r < rounds; ++r) {
        // Rotate the order of the loops so that none always runs on a warmer machine.
        for (int k = 0; k < kLoops; ++k) {
            const int loop = (k + r) % kLoops;
            static const char* const kNames[kLoops] = {"ours", "exiv2", "whole", "thumb"};
            if (!only.empty() && only != kNames[loop])
                continue;
            const double cpuStart = CpuMicros();
            for (std::size_t i = 0; i < n; ++i) {
                const auto start = Clock::now();
                switch (loop) {
                case kOurs:
                    oursOk[i] = ReadOurs(files[i], entries[i]);
                    break;
                case kBare:
                    bareOk[i] = ReadExiv2(files[i]);
                    break;
                case kWhole:
                    ReadWhole(files[i]);
                    break;
                default:
                    DecodeThumbnail(thumbnails[i]);
                    break;
                }
                const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
                times[loop][i].push_back(us);
                wall[loop] += us;
            }
            cpu[loop] += CpuMicros() - cpuStart;
        }
    }

    std::printf("%-44s %9s %9s %7s %9s %9s %8s\n", "file", "ours us", "exiv2 us", "ratio", "whole us",
                "thumb us", "entries");
    for (std::size_t i = 0; i < n; ++i) {
        const double o = Median(times[kOurs][i]);
        const double b = Median(times[kBare][i]);
        std::printf("%-44s %9.1f %9.1f %7.2f %9.1f %9.1f %8d%s\n", fs::path(files[i]).filename().c_str(), o,
                    b, b > 0 ? o / b : 0.0, Median(times[kWhole][i]), Median(times[kThumb][i]), entries[i],
                    oursOk[i] == bareOk[i] ? "" : "  (results differ)");
    }
    const double reads = static_cast<double>(n) * rounds;
    auto share = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("files %zu, rounds %d\n", n, rounds);
    std::printf("wall per file: ours %.1f us, exiv2 %.1f us, whole %.1f us, thumbnail %.1f us\n",
                wall[kOurs] / reads, wall[kBare] / reads, wall[kWhole] / reads, wall[kThumb] / reads);
    std::printf("cpu per file:  ours %.1f us, exiv2 %.1f us, whole %.1f us, thumbnail %.1f us\n",
                cpu[kOurs] / reads, cpu[kBare] / reads, cpu[kWhole] / reads, cpu[kThumb] / reads);
    std::printf("cpu ratio: %.3f (whole/exiv2 %.3f)\n", share(cpu[kOurs], cpu[kBare]),
                share(cpu[kWhole], cpu[kBare]));
    std::printf("wall: whole/exiv2 %.3f\n", share(wall[kWhole], wall[kBare]));
    std::printf("peak RSS %ld KiB\n", PeakRssKb());
    std::printf("ratio: %.3f\n", share(wall[kOurs], wall[kBare]));
    return 0;
}

const BenchRegistrar kReadBench(
    {"read", "DIR [rounds] read every image of DIR as the folder reader does, beside bare Exiv2", RunRead});

} // namespace

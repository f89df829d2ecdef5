/*
 * Shared helpers for the bench cases: a registry that each case's static BenchRegistrar fills
 * before the command line is read, the process's peak memory, a folder's image files in the order
 * the program lists them, and timing, median and test-picture helpers for the picture cases.
 */
#include "bench/bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/resource.h>

#include <QImage>

#include "app/backgroundfolderreader.h"

std::vector<BenchCase>& BenchCases()
{
    // A function-local static is built on first use, so registrars in other files find the vector
    // ready whatever order static initialization takes.
    static std::vector<BenchCase> cases;
    return cases;
}

long PeakRssKb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // On Linux ru_maxrss is already in kilobytes.
    return ru.ru_maxrss;
}

std::vector<std::string> ImageFilesIn(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    // With the error_code overload, an unreadable folder sets ec instead of throwing, and the loop
    // sees no entries.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] != '.' && entry.is_regular_file() &&
            CBackgroundFolderReader::HasImageExtension(name))
            files.push_back(entry.path().string());
    }
    // An error partway through also discards what was gathered.
    if (ec)
        files.clear();
    std::sort(files.begin(), files.end());
    return files;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For {3, 1, 2, 5} the sorted values are {1, 2, 3, 5} and index 4 / 2 = 2 gives 3.
    return values.empty() ? 0 : values[values.size() / 2];
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool ReadPictureSize(const char* name, int argc, char** argv, int& width, int& height)
{
    // atoi gives 0 for a word that is not a number, which the check below rejects.
    width = argc > 0 ? std::atoi(argv[0]) : 8000;
    height = argc > 1 ? std::atoi(argv[1]) : 6000;
    if (width < 1 || height < 1) {
        std::fprintf(stderr, "%s: bad size\n", name);
        return false;
    }
    return true;
}

bool MakePatternPicture(const char* name, int width, int height, QImage& picture)
{
    picture = QImage(width, height, QImage::Format_RGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot allocate %dx%d\n", name, width, height);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    return true;
}

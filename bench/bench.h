#pragma once

#include <chrono>
#include <string>
#include <vector>

class QImage;

using Clock = std::chrono::steady_clock;

struct BenchCase {
    const char* name;
    const char* help;
    int (*run)(int argc, char** argv);
};

// Cases register themselves from their own files through a static BenchRegistrar.
std::vector<BenchCase>& BenchCases();

struct BenchRegistrar {
    explicit BenchRegistrar(BenchCase c) { BenchCases().push_back(c); }
};

// Peak resident memory of this process in kilobytes.
long PeakRssKb();

// The image files of a folder as the program's list takes them (the names
// with an image ending, hidden ones left out), as sorted paths; none when the
// folder cannot be read.
std::vector<std::string> ImageFilesIn(const std::string& dir);

// The middle of the values (the upper one of an even count); 0 for none.
double Median(std::vector<double> values);

// Milliseconds on the steady clock since start.
double MsSince(Clock::time_point start);

// The picture cases' "[width height]", 8000 x 6000 (48 megapixels) unless
// given; false, said on stderr under the case's name, for a size below 1.
bool ReadPictureSize(const char* name, int argc, char** argv, int& width, int& height);
// A picture of that size whose pattern changes from pixel to pixel, as a
// photo's do; false, said on stderr, when its memory cannot be had.
bool MakePatternPicture(const char* name, int width, int height, QImage& picture);

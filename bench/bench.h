#pragma once

#include <vector>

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

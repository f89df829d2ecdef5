// "orvella-bench write DIR [rounds [WORKDIR]]": copies the images of a folder
// into a work folder and rewrites each copy with one changed tag, as a batch
// edit does it (open, read all metadata, change Artist, write to a new file in
// the same folder, flushed: the Exiv2 step in a child process and the rebuilt
// file read back and checked), and the same with a bare Exiv2 loop (the file
// read into memory, opened from there, the tag set, writeMetadata, the buffer
// written to a new file with the same flush). Prints both times per file
// (wall clock, median of the rounds), the totals in wall-clock and processor
// time (children included), where our time goes (each step of a write timed
// on its own, after the rounds: the helper's rebuild, its hand-over, the
// flush, the rest; and apart Exiv2's read and write and the check) and,
// last, "ratio: X", ours over bare Exiv2 for the files both wrote.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include "bench/bench.h"
#include "imilib/exiv2compat.h"
#include "imilib/imichildtask.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imirewritecheck.h"
#include "imilib/imivartext.h"
#include "imilib/imiwritehelper.h"
#include "imilib/tagsregistry.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

constexpr ImiTagId kArtist = 0x0201013B;
const char* const kArtistText = "Orvella Bench";

// Processor time of this process, of its children that ended, and of the
// write helper, which runs on, in microseconds.
double CpuMicrosWithChildren()
{
    double us = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage ru{};
        getrusage(who, &ru);
        us += static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    }
    if (const int helper = ImiWriteHelperPid(); helper > 0) {
        std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
        std::string line;
        std::getline(stat, line);
        // Fields 14 and 15 (user and system time in clock ticks) follow the
        // command name in parentheses.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos) {
            std::istringstream fields(line.substr(close + 2));
            std::string field;
            unsigned long long utime = 0, stime = 0;
            for (int i = 3; i <= 15 && fields >> field; ++i) {
                if (i == 14)
                    utime = std::stoull(field);
                if (i == 15)
                    stime = std::stoull(field);
            }
            us += static_cast<double>(utime + stime) * 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
    }
    return us;
}

bool WriteOurs(const std::string& path, const std::string& target)
{
    CImiRef<CImiImage> image(new CImiImage());
    if (Failed(image->Open(path)) || Failed(image->ReadMetadata()))
        return false;
    if (!image->GetMetadata()->SetValue(kArtist, CImiRef<CImiVar>(new CImiVarAscii(kArtistText, 0))))
        return false;
    const bool ok = Succeeded(image->WriteMetadata(target));
    image->Close();
    return ok;
}

// The same flush as ours: a new file, all bytes, fdatasync, a checked close.
bool WriteFile(const std::string& target, const Exiv2::byte* data, long size)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (long done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool WriteExiv2(const std::string& path, const std::string& target)
{
    try {
        // One read of the whole file, as fast as a plain program does it.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamsize length = in.tellg();
        if (length <= 0)
            return false;
        std::vector<char> bytes(static_cast<std::size_t>(length));
        in.seekg(0);
        if (!in.read(bytes.data(), length))
            return false;
        ExivImagePtr image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                                       static_cast<long>(bytes.size()));
        if (!image.get())
            return false;
        image->readMetadata();
        image->exifData()["Exif.Image.Artist"] = kArtistText;
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        const long size = io.size();
        return size > 0 && WriteFile(target, io.mmap(false), size);
    } catch (const std::exception&) {
        return false;
    }
}

double MicrosSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The steps of one write, in microseconds, each timed on its own.
struct WriteSteps {
    double exiv2Read = 0;  // Exiv2 opens and reads the file's bytes from memory
    double exiv2Write = 0; // the tag set and Exiv2's writeMetadata
    double check = 0;      // the rewrite check: before, what to expect, the rebuilt file read back
    double rewrite = 0;    // the whole rebuild as the helper runs it, here in this process
    double helper = 0;     // the same asked of the helper, its bytes into a new file
    double flush = 0;      // that file flushed and closed
};

bool TimeSteps(const std::string& path, const std::string& target, WriteSteps& steps)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct stat st {};
    if (bytes.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    ImiRewriteRequest request;
    request.path = path;
    request.device = static_cast<std::uint64_t>(st.st_dev);
    request.inode = static_cast<std::uint64_t>(st.st_ino);
    request.size = static_cast<std::uint64_t>(st.st_size);
    ImiDatumEdit artist;
    artist.group = "Image";
    artist.tag = static_cast<std::uint16_t>(kArtist & 0xFFFF);
    artist.typeId = Exiv2::asciiString;
    artist.bytes.assign(kArtistText, kArtistText + std::char_traits<char>::length(kArtistText) + 1);
    request.edits.exif.push_back(artist);
    try {
        std::vector<char> copy = bytes;
        auto start = Clock::now();
        IMILib::ExivImagePtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(copy.data()), static_cast<long>(copy.size()));
        if (!image.get())
            return false;
        image->readMetadata();
        steps.exiv2Read = MicrosSince(start);
        start = Clock::now();
        CImiRewriteCheck check;
        check.Begin(*image, std::string_view(bytes.data(), bytes.size()));
        steps.check = MicrosSince(start);
        start = Clock::now();
        image->exifData()["Exif.Image.Artist"] = kArtistText;
        steps.exiv2Write = MicrosSince(start);
        // The check's answers do not count here, only its time: the helper
        // mends what this plain write leaves (an IPTC block's bytes, say).
        std::string problem;
        start = Clock::now();
        check.Expect(*image, request.edits, problem);
        steps.check += MicrosSince(start);
        start = Clock::now();
        image->writeMetadata();
        steps.exiv2Write += MicrosSince(start);
        Exiv2::BasicIo& io = image->io();
        const long size = io.size();
        if (size <= 0)
            return false;
        start = Clock::now();
        check.Check(io.mmap(false), static_cast<std::size_t>(size), problem);
        steps.check += MicrosSince(start);
    } catch (const std::exception&) {
        return false;
    }
    std::string text;
    auto start = Clock::now();
    if (Failed(ImiRewrite(
            request, [](const std::uint8_t*, std::size_t) { return S_OK; }, text)))
        return false;
    steps.rewrite = MicrosSince(start);
    const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    start = Clock::now();
    const bool written = Succeeded(ImiRewriteInHelper(request, fd, 60000, text));
    steps.helper = MicrosSince(start);
    start = Clock::now();
    const bool flushed = ::fdatasync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    steps.flush = MicrosSince(start);
    std::error_code ec;
    fs::remove(target, ec);
    return written && flushed && closed;
}

enum Loop { kOurs, kBare, kLoops };
const char* const kLoopNames[kLoops] = {"ours", "exiv2"};

// What a loop writes for a file, beside the copy.
std::string Target(const std::string& file, const char* loop)
{
    return file + "." + loop + ".out";
}

// What the write case measures, for the copies of the folder's files.
struct WriteFigures {
    std::vector<std::string> files;
    std::vector<bool> oursOk, bareOk;               // each loop wrote the file in the warm-up
    std::vector<std::vector<double>> times[kLoops]; // per loop and file, each round's microseconds
    double wall[kLoops] = {};
    double cpu[kLoops] = {};
    WriteSteps steps;     // the steps' medians added up over the timed files
    double oursTotal = 0; // our medians over the same files
    std::size_t timed = 0;

    // Only the files both loops write count.
    bool Counts(std::size_t i) const { return oursOk[i] && bareOk[i]; }
};

// Warms the page cache and every code path once, and finds the files each loop writes.
void WarmUp(WriteFigures& f)
{
    const std::size_t n = f.files.size();
    f.oursOk.assign(n, false);
    f.bareOk.assign(n, false);
    std::error_code ec;
    for (std::size_t i = 0; i < n; ++i) {
        f.oursOk[i] = WriteOurs(f.files[i], Target(f.files[i], "ours"));
        // Bare Exiv2 crashes on some files: tried first in a child process.
        const std::string bareTarget = Target(f.files[i], "exiv2");
        const std::string file = f.files[i];
        const ImiChildOutcome tried = ImiRunChildTask(
            [&] {
                return ImiChildReport{WriteExiv2(file, bareTarget) ? S_OK : E_FAIL, 0, ""};
            },
            60000);
        fs::remove(bareTarget, ec);
        f.bareOk[i] = tried.status == ImiChildStatus::Reported && Succeeded(tried.report.result);
        if (tried.status != ImiChildStatus::Reported)
            std::fprintf(stderr, "write: bare Exiv2 crashes on %s\n", f.files[i].c_str());
        else if (f.bareOk[i])
            f.bareOk[i] = WriteExiv2(f.files[i], bareTarget);
        fs::remove(Target(f.files[i], "ours"), ec);
        fs::remove(Target(f.files[i], "exiv2"), ec);
    }
}

// Both loops over the files, taking turns round by round.
void TimeLoops(WriteFigures& f, int rounds)
{
    const std::size_t n = f.files.size();
    for (auto& t : f.times)
        t.resize(n);
    std::error_code ec;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < kLoops; ++k) {
            const int loop = (k + r) % kLoops;
            for (std::size_t i = 0; i < n; ++i) {
                if (!f.Counts(i))
                    continue;
                const std::string out = Target(f.files[i], kLoopNames[loop]);
                const double cpuStart = CpuMicrosWithChildren();
                const auto start = Clock::now();
                const bool ok = loop == kOurs ? WriteOurs(f.files[i], out) : WriteExiv2(f.files[i], out);
                const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
                f.cpu[loop] += CpuMicrosWithChildren() - cpuStart;
                if (!ok)
                    std::fprintf(stderr, "write: %s failed in round %d (%s)\n", f.files[i].c_str(), r,
                                 kLoopNames[loop]);
                f.times[loop][i].push_back(us);
                f.wall[loop] += us;
                fs::remove(out, ec);
            }
        }
    }
}

// Where the time goes: each step on its own, the median of the rounds per
// file, added up over the files both wrote.
void TimeWriteSteps(WriteFigures& f, int rounds)
{
    for (std::size_t i = 0; i < f.files.size(); ++i) {
        if (!f.Counts(i))
            continue;
        std::vector<double> steps[6];
        for (int r = 0; r < rounds; ++r) {
            WriteSteps one;
            if (!TimeSteps(f.files[i], Target(f.files[i], "steps"), one))
                break;
            const double values[6] = {one.exiv2Read, one.exiv2Write, one.check,
                                      one.rewrite,   one.helper,     one.flush};
            for (int k = 0; k < 6; ++k)
                steps[k].push_back(values[k]);
        }
        if (steps[0].size() != static_cast<std::size_t>(rounds))
            continue;
        ++f.timed;
        f.steps.exiv2Read += Median(steps[0]);
        f.steps.exiv2Write += Median(steps[1]);
        f.steps.check += Median(steps[2]);
        f.steps.rewrite += Median(steps[3]);
        f.steps.helper += Median(steps[4]);
        f.steps.flush += Median(steps[5]);
        f.oursTotal += Median(f.times[kOurs][i]);
    }
}

// The table of files: both loops' medians and their ratio, or why a file does not count.
std::size_t PrintWriteFiles(const WriteFigures& f)
{
    std::printf("%-44s %10s %10s %7s\n", "file", "ours us", "exiv2 us", "ratio");
    std::size_t counted = 0;
    for (std::size_t i = 0; i < f.files.size(); ++i) {
        const std::string name = fs::path(f.files[i]).filename().string();
        if (!f.Counts(i)) {
            std::printf("%-44s %10s %10s %7s  (%s)\n", name.c_str(), f.oursOk[i] ? "ok" : "-",
                        f.bareOk[i] ? "ok" : "-", "",
                        f.oursOk[i] ? "bare Exiv2 fails" : "not written by us: refused or broken");
            continue;
        }
        ++counted;
        const double o = Median(f.times[kOurs][i]);
        const double b = Median(f.times[kBare][i]);
        std::printf("%-44s %10.1f %10.1f %7.2f\n", name.c_str(), o, b, b > 0 ? o / b : 0.0);
    }
    return counted;
}

void PrintWriteSteps(const WriteFigures& f)
{
    if (f.timed == 0)
        return;
    const WriteSteps& total = f.steps;
    const double per = 1.0 / static_cast<double>(f.timed);
    const double rest = f.oursTotal - total.helper - total.flush;
    std::printf("where ours goes, us per file (%zu files, each step timed on its own):\n", f.timed);
    std::printf("  ours in all              %8.1f\n", f.oursTotal * per);
    std::printf("  the helper's rebuild     %8.1f  (read, edit, Exiv2's write, the check, mending; here in "
                "this process)\n",
                total.rewrite * per);
    std::printf("  the helper's hand-over   %8.1f  (the request, the new file's bytes, the answer)\n",
                (total.helper - total.rewrite) * per);
    std::printf("  the flush                %8.1f\n", total.flush * per);
    std::printf("  the rest                 %8.1f  (our open and read of the file, our container, the "
                "new file's name)\n",
                rest * per);
    // Apart, on a plain Exiv2 image of the same bytes in fresh memory.
    std::printf("  apart: Exiv2's read %.1f, Exiv2's write %.1f, the check %.1f\n", total.exiv2Read * per,
                total.exiv2Write * per, total.check * per);
}

// Prints what was measured; 1 when no file was written by both loops.
int PrintWrite(const WriteFigures& f, int rounds)
{
    const std::size_t counted = PrintWriteFiles(f);
    PrintWriteSteps(f);
    const double writes = static_cast<double>(counted) * rounds;
    auto share = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::vector<double> ratios;
    for (std::size_t i = 0; i < f.files.size(); ++i)
        if (f.Counts(i) && Median(f.times[kBare][i]) > 0)
            ratios.push_back(Median(f.times[kOurs][i]) / Median(f.times[kBare][i]));
    std::printf("files %zu written by both, rounds %d\n", counted, rounds);
    std::printf("median of the per-file ratios: %.3f\n", Median(ratios));
    if (writes == 0)
        return 1;
    std::printf("wall per file: ours %.1f us, exiv2 %.1f us\n", f.wall[kOurs] / writes,
                f.wall[kBare] / writes);
    std::printf("cpu per file:  ours %.1f us, exiv2 %.1f us (write helper included)\n", f.cpu[kOurs] / writes,
                f.cpu[kBare] / writes);
    std::printf("cpu ratio: %.3f\n", share(f.cpu[kOurs], f.cpu[kBare]));
    std::printf("peak RSS %ld KiB\n", PeakRssKb());
    std::printf("ratio: %.3f\n", share(f.wall[kOurs], f.wall[kBare]));
    return 0;
}

int RunWrite(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "usage: orvella-bench write DIR [rounds [WORKDIR]]\n");
        return 2;
    }
    const fs::path dir = argv[0];
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<std::string> sources = ImageFilesIn(dir.string());
    if (sources.empty()) {
        std::fprintf(stderr, "write: no image files in %s\n", dir.c_str());
        return 1;
    }

    // The copies and the rewritten files live in one work folder, so that
    // both loops flush to the same file system.
    fs::path work;
    if (argc > 2) {
        work = fs::path(argv[2]) / "orvella-bench-write";
    } else {
        std::string pattern = (fs::temp_directory_path() / "orvella-bench-write-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return 1;
        work = pattern;
    }
    std::error_code ec;
    fs::create_directories(work, ec);
    WriteFigures figures;
    for (const fs::path s : sources) {
        const fs::path copy = work / s.filename();
        fs::copy_file(s, copy, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            figures.files.push_back(copy.string());
    }

    ImiLibInitialize();
    // The lookups go through the registry, as in the program.
    const CTagsRegistry registry;
    WarmUp(figures);
    TimeLoops(figures, rounds);
    TimeWriteSteps(figures, rounds);
    fs::remove_all(work, ec);
    return PrintWrite(figures, rounds);
}

const BenchRegistrar
    kWriteBench({"write",
                 "DIR [rounds [WORKDIR]] rewrite copies of DIR's images with one changed tag, beside bare "
                 "Exiv2",
                 RunWrite});

} // namespace

// "orvella-bench folder DIR [threads [frame]]": the program's main road. The
// real frame runs offscreen, opens DIR and reads its image files on the folder
// reader's cue (its read-ahead parsing on the machine's number of threads, or
// on threads threads; -1 turns it off); measured are the time until the
// reader's end message, the memory the rows take, and the longest stretch
// during which the user-interface thread did not get back to its event loop.
// A bare single-thread Exiv2 loop reads the same files after each listing,
// and the practical limit, the same loop on as many threads as the process
// may use (files handed out one at a time), after that; three rounds each.
// "limit ratio: X" is the frame's best round over the limit's, and the last
// line is "ratio: X", the frame's best round over the single thread's, with
// the machine's hardware threads beside it. Also measured: the time from the
// folder's choice until 40 rows are in the view (the frame's window is sized
// to show them), and the process's processor time per file in the frame's
// and in the limit's best round. Memory and the other processor times are
// those of the first listing. A third argument "frame" leaves the Exiv2 loops
// out, for a profiler.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <exiv2/exiv2.hpp>

#include "app/appmessages.h"
#include "app/filelistview.h"
#include "app/folderreadahead.h"
#include "app/foldertreeitem.h"
#include "app/mainframe.h"
#include "app/platform/processors.h"
#include "app/platform/regstore.h"
#include "bench/bench.h"
#include "imilib/exiv2compat.h"
#include "imilib/imiinit.h"

namespace {

// The frame and the bare loops each read the folder this many times.
constexpr int kRounds = 3;
// The rows of a first screenful.
constexpr int kScreenRows = 40;

double MsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Processor time of the calling thread, or of the whole process, in milliseconds.
double CpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// How long the calling thread has waited for a processor while runnable, in
// milliseconds (the kernel's scheduler statistics; -1 without them). On a
// busy machine this, not our own work, is what stretches the UI gaps.
double RunQueueWaitMs()
{
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (!(in >> running >> waiting))
        return -1.0;
    return static_cast<double>(waiting) / 1e6;
}

// Starts the peak resident size afresh from the current size.
bool ResetPeakRss()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out);
}

// Counts the paint events of a widget: each draws the whole visible list.
class CPaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Reads every file once so that both runs find them in the page cache.
void WarmCache(const std::vector<std::string>& files)
{
    std::vector<char> buffer(1 << 16);
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())))
            ;
    }
}

// Exiv2 alone reads the files on threads threads, each taking the next file
// not yet taken.
double ReadWithExiv2(const std::vector<std::string>& files, int& failed, std::size_t threads = 1)
{
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            try {
                auto image = Exiv2::ImageFactory::open(files[i]);
                image->readMetadata();
            } catch (const IMILib::ExivError&) {
                ++failures;
            }
        }
    };
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    const double ms = MsBetween(start, Clock::now());
    failed = failures.load();
    return ms;
}

// What the folder case measures.
struct FolderFigures {
    std::vector<double> frameRounds;
    std::vector<double> screenRounds;
    std::vector<double> exiv2Rounds;
    std::vector<double> limitRounds;
    // Processor time of the whole process per round, for the frame's rounds and the limit's.
    std::vector<double> frameCpuRounds;
    std::vector<double> limitCpuRounds;
    std::size_t processors = 0;
    // Of the first round.
    double uiCpuMs = 0.0;
    double uiWaitMs = 0.0;
    double cpuMs = 0.0;
    int listPaints = 0;
    long emptyKb = 0;
    long peakKb = 0;
    long afterKb = 0;
    std::size_t rows = 0;
    std::size_t shown = 0;
    std::size_t screenRows = 0; // the rows the view shows
    qint64 longestGapMs = 0;
    int failed = 0;
};

// The frame the folder case drives, and what watches it.
struct FrameWatch {
    std::unique_ptr<CMainFrame> frame;
    CFileListModel* model = nullptr;
    CPaintCounter paints;
    QEventLoop reading;
    bool ended = false;
    Clock::time_point endTime;
    // When the first screenful of rows is in the view.
    bool screenShown = false;
    Clock::time_point screenTime;
    // The heartbeat: how long the event loop stayed away at most.
    QElapsedTimer beat;
    QTimer heartbeat;
    qint64 longestGapMs = 0;

    // The program's own way of waiting: an event loop that sleeps until an
    // event comes (a loop of processEvents would spin and compete with the
    // reader and the parsing threads for the processors).
    void List(const FolderTreeItem& folder)
    {
        ended = false;
        screenShown = false;
        frame->OpenFolder(&folder);
        if (!ended)
            reading.exec();
    }
};

// The empty program: the frame up, its first (empty) folder read, in a
// window that shows a first screenful of rows. False when there is no frame.
bool StartFrame(FrameWatch& w, FolderFigures& f, bool& peakReset)
{
    SetMessageTraceHook([&w](const MessageTrace& t) {
        if (t.message == WM_USER_FOLDERREAD_END) {
            w.ended = true;
            w.endTime = Clock::now();
            w.reading.quit();
        }
    });
    w.frame = std::make_unique<CMainFrame>();
    if (!w.frame->CreateFrameWindow())
        return false;
    // The file list as the user finds it; the first idle moment's folder is
    // read when the reader's end message has come.
    CFileListView* const list = w.frame->findChild<CFileListView*>(QStringLiteral("CFileListView"));
    w.model = list->GetModel();
    list->GetListCtrl()->viewport()->installEventFilter(&w.paints);
    while (!w.ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    w.frame->resize(1280, 1024);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    f.emptyKb = StatusKb("VmRSS");
    peakReset = ResetPeakRss();

    w.heartbeat.setInterval(1);
    QObject::connect(&w.heartbeat, &QTimer::timeout,
                     [&w] { w.longestGapMs = std::max(w.longestGapMs, w.beat.restart()); });
    QObject::connect(w.model, &QAbstractItemModel::rowsInserted, [&w] {
        if (!w.screenShown && w.model->rowCount() >= kScreenRows) {
            w.screenShown = true;
            w.screenTime = Clock::now();
        }
    });
    return true;
}

// The frame and the bare loop take turns, so that a stretch of the
// machine's other work weighs on both alike; each is judged by its best round.
void MeasureRounds(FrameWatch& w, const FolderTreeItem& item, const FolderTreeItem& emptyItem,
                   const std::vector<std::string>& files, bool frameOnly, bool peakReset, FolderFigures& f)
{
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0)
            w.List(emptyItem);
        w.beat.start();
        w.heartbeat.start();
        const double uiCpuStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double uiWaitStart = RunQueueWaitMs();
        const double cpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        if (round == 0)
            w.paints.count = 0;
        const auto start = Clock::now();
        w.List(item);
        const double frameMs = MsBetween(start, w.endTime);
        w.heartbeat.stop();
        f.frameRounds.push_back(frameMs);
        f.frameCpuRounds.push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        if (w.screenShown)
            f.screenRounds.push_back(MsBetween(start, w.screenTime));
        if (round == 0) {
            f.uiCpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - uiCpuStart;
            f.uiWaitMs = uiWaitStart < 0 ? -1.0 : RunQueueWaitMs() - uiWaitStart;
            f.cpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
            f.listPaints = w.paints.count;
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents(); // the last rows reach the view
            f.peakKb = peakReset ? StatusKb("VmHWM") : PeakRssKb();
            f.afterKb = StatusKb("VmRSS");
            f.rows = w.model->GetRecordCount();
            f.shown = static_cast<std::size_t>(w.model->rowCount());
        }
        if (!frameOnly) {
            f.exiv2Rounds.push_back(ReadWithExiv2(files, f.failed));
            const double limitCpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
            f.limitRounds.push_back(ReadWithExiv2(files, f.failed, f.processors));
            f.limitCpuRounds.push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - limitCpuStart);
        }
    }
    f.longestGapMs = w.longestGapMs;
}

// Lists the folder through the frame, in turns with the bare loops; 0, or
// the exit code of a failure.
int MeasureFolder(const std::string& dir, const std::vector<std::string>& files, bool frameOnly,
                  const QTemporaryDir& scratch, FolderFigures& f)
{
    FolderTreeItem item;
    if (!MakeFolderTreeItem(dir, item)) {
        std::fprintf(stderr, "folder: %s cannot be opened\n", dir.c_str());
        return 2;
    }
    WarmCache(files);
    // Exiv2's code and the allocator warm up once, so the frame (measured
    // first) does not pay for what the bare loop afterwards finds ready.
    int warmFailed = 0;
    if (!frameOnly)
        ReadWithExiv2(files, warmFailed);

    FrameWatch w;
    bool peakReset = false;
    // An empty folder between rounds: the rows of the last round go outside the measured time.
    FolderTreeItem emptyItem;
    const QString emptyDir = scratch.filePath(QStringLiteral("empty"));
    const bool ready = StartFrame(w, f, peakReset) && QDir().mkpath(emptyDir) &&
                       MakeFolderTreeItem(QFile::encodeName(emptyDir).toStdString(), emptyItem);
    if (ready) {
        f.processors = Platform::GetUsableProcessors();
        MeasureRounds(w, item, emptyItem, files, frameOnly, peakReset, f);
        w.frame->close();
        f.screenRows = w.model->GetScreenRows();
    }
    SetMessageTraceHook({});
    return ready ? 0 : 1;
}

void PrintFolder(const std::string& dir, std::size_t fileCount, const FolderFigures& f)
{
    const double perFile = fileCount == 0 ? 0.0 : 1.0 / static_cast<double>(fileCount);
    const auto printRounds = [&](const char* label, const std::vector<double>& rounds) {
        std::printf("%-18s", label);
        for (const double ms : rounds)
            std::printf(" %8.1f ms", ms);
        const double best = rounds.empty() ? 0.0 : *std::min_element(rounds.begin(), rounds.end());
        std::printf("   best %.3f ms per file\n", best * perFile);
        return best;
    };
    std::printf("folder            %s\n", dir.c_str());
    std::printf("image files       %zu (Exiv2 could not read %d)\n", fileCount, f.failed);
    std::printf("rows listed       %zu (%zu shown)\n", f.rows, f.shown);
    const double frameMs = printRounds("frame read", f.frameRounds);
    const double exiv2Ms = printRounds("bare Exiv2 read", f.exiv2Rounds);
    char limitLabel[32];
    std::snprintf(limitLabel, sizeof limitLabel, "limit, %zu threads", f.processors);
    const double limitMs = printRounds(limitLabel, f.limitRounds);
    std::printf("%d rows in view  ", kScreenRows);
    for (const double ms : f.screenRounds)
        std::printf(" %8.1f ms", ms);
    std::printf("%s (the view shows %zu rows)\n", f.screenRounds.empty() ? "  never" : "", f.screenRows);
    std::printf("processor time    %10.1f ms  %8.3f ms per file, of it the user-interface thread %.3f ms per "
                "file (first round)\n",
                f.cpuMs, f.cpuMs * perFile, f.uiCpuMs * perFile);
    // With every processor busy the frame could at best list a file per its
    // processor time over the processors; against the limit, that is the
    // lowest limit ratio its own work allows.
    if (!f.limitCpuRounds.empty() && f.processors > 0) {
        const double frameCpu = *std::min_element(f.frameCpuRounds.begin(), f.frameCpuRounds.end()) * perFile;
        const double limitCpu = *std::min_element(f.limitCpuRounds.begin(), f.limitCpuRounds.end()) * perFile;
        const double floorMs = frameCpu / static_cast<double>(f.processors);
        std::printf("processor per file  frame %.3f ms, limit %.3f ms (best rounds); on %zu processors the "
                    "frame needs %.3f ms per file at least, %.2f x the limit\n",
                    frameCpu, limitCpu, f.processors, floorMs,
                    limitMs > 0 ? floorMs / (limitMs * perFile) : 0.0);
    }
    std::printf("list drawn        %d times while reading (first round)\n", f.listPaints);
    std::printf("memory            empty program %ld KiB, peak while reading %ld KiB, after %ld KiB\n",
                f.emptyKb, f.peakKb, f.afterKb);
    if (f.rows > 0)
        std::printf("memory per 100 rows %8.1f KiB (peak over the empty program)\n",
                    static_cast<double>(f.peakKb - f.emptyKb) * 100.0 / static_cast<double>(f.rows));
    std::printf("longest UI gap    %lld ms\n", static_cast<long long>(f.longestGapMs));
    if (f.uiWaitMs >= 0)
        std::printf("UI thread waited  %10.1f ms for a processor (the machine's other work)\n", f.uiWaitMs);
    std::printf("read-ahead        %zu threads (%zu processors usable)\n", CFolderReadAhead::GetThreadCount(),
                f.processors);
    std::printf("limit ratio: %.2f (%zu threads)\n", limitMs > 0 ? frameMs / limitMs : 0.0, f.processors);
    std::printf("ratio: %.2f (%u hardware threads)\n", exiv2Ms > 0 ? frameMs / exiv2Ms : 0.0,
                std::thread::hardware_concurrency());
}

int RunFolder(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "usage: orvella-bench folder DIR [threads [frame]]\n");
        return 2;
    }
    if (argc > 1)
        CFolderReadAhead::SetThreadCount(std::atoi(argv[1]));
    const bool frameOnly = argc > 2 && std::string(argv[2]) == "frame";
    char resolved[PATH_MAX];
    if (!::realpath(argv[0], resolved)) {
        std::fprintf(stderr, "folder: %s: no such folder\n", argv[0]);
        return 2;
    }
    const std::string dir = resolved;
    const std::vector<std::string> files = ImageFilesIn(dir);

    // The frame keeps its settings, its home and its data in a folder of its
    // own: the user's are never read or written.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const QByteArray root = QFile::encodeName(scratch.path());
    QDir(scratch.path()).mkpath(QStringLiteral("home"));
    QDir(scratch.path()).mkpath(QStringLiteral("config"));
    QDir(scratch.path()).mkpath(QStringLiteral("data"));
    qputenv("HOME", root + "/home");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    IMILib::ImiLibInitialize();
    int qargc = 1;
    char program[] = "orvella-bench";
    char* qargv[] = {program, nullptr};
    QApplication app(qargc, qargv);
    QApplication::setQuitOnLastWindowClosed(false);
    Platform::CRegStore::ResetDefault();

    FolderFigures figures;
    if (const int failed = MeasureFolder(dir, files, frameOnly, scratch, figures))
        return failed;
    PrintFolder(dir, files.size(), figures);
    return figures.rows == files.size() ? 0 : 1;
}

const BenchRegistrar kFolderBench(
    {"folder", "DIR [threads [frame]]: the frame lists a folder; against a bare Exiv2 loop", RunFolder});

} // namespace

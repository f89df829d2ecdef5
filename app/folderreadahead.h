// The folder reader's read-ahead: image files opened and parsed by Exiv2 on a
// few threads of their own, ahead of the file being listed, and handed back
// in the order they were queued. What it makes holds no library object
// (IMILib::CImiParsedFile), so that every image object still lives on the
// user-interface thread alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace IMILib {
class CImiParsedFile;
}

class CFolderReadAhead {
public:
    // At most this many files are waiting or parsed at a time, per thread:
    // enough that a file slow to parse (a big one, a long XMP packet) holds
    // up the others' threads only when it is the one to be taken next.
    static constexpr std::size_t kFilesPerThread = 8;
    // Parsed files waiting to be taken hold at most about this many of their
    // files' bytes (a camera raw is read whole); one is always allowed.
    static constexpr std::uint64_t kHeldBytesLimit = 64u << 20;

    // Starts the threads. With none (asked for, or none could be made) each
    // file is parsed by Pop, on the thread that takes it.
    explicit CFolderReadAhead(std::size_t threads);
    // Cancels, waits for the files being parsed and frees every file held.
    ~CFolderReadAhead();
    CFolderReadAhead(const CFolderReadAhead&) = delete;
    CFolderReadAhead& operator=(const CFolderReadAhead&) = delete;

    // The number of threads for the processors the process may use
    // (Platform::GetUsableProcessors): none on one processor (the reader
    // parses each file itself, with nothing to switch between); one on two,
    // beside which the reader parses whenever it would wait (the user-
    // interface thread mostly waits); beyond, one processor is left to the
    // user-interface thread and the reader, and from six on a second one to
    // the rest of the system: parses that take every processor make the
    // one-file-at-a-time hand-over wait, which costs the listing more than a
    // parse thread gains (measured with orvella-bench folder); at most
    // kMaxThreads. SetThreadCount overrides it.
    static std::size_t GetThreadCount();
    // The same for a given number of processors.
    static std::size_t GetThreadCount(std::size_t processors);
    // 0 goes back to the processors' number; -1 turns the read-ahead off (the
    // frame then opens and parses every file itself); kParseOnReader parses
    // on the reader's thread. For tests and benchmarks.
    static void SetThreadCount(int threads);
    static constexpr int kParseOnReader = -2;
    // The read-ahead is off (SetThreadCount(-1)).
    static bool IsOff();
    static constexpr std::size_t kMaxThreads = 8;

    std::size_t GetThreads() const { return m_threads.size(); }
    // Room for another file.
    bool HasRoom() const;
    // Queues a file to be parsed; false when there is no room or after Cancel.
    bool Push(std::string path);
    // Waits until the oldest queued file is parsed and hands it over (null
    // when its parse failed beyond what the file reports, say for lack of
    // memory), with the number of the thread that parsed it; false when
    // nothing is queued or once Cancel was called. Without threads it parses
    // the file itself; beside one thread it parses the next file not started
    // while the oldest is not ready (such a file's thread number is
    // GetThreads()).
    bool Pop(std::unique_ptr<IMILib::CImiParsedFile>& parsed, std::size_t& thread);
    // A parsed file that was used (an image closed into it, IMILib::CImiImage::Close):
    // the thread that parsed it frees it, away from the thread that lists
    // (memory freed where it was taken costs far less); one that Pop parsed
    // is freed here.
    void Discard(std::unique_ptr<IMILib::CImiParsedFile> used, std::size_t thread);
    // Ends the read-ahead at once: waiting calls return, files not yet
    // started are dropped. Any thread may call it.
    void Cancel();
    bool IsCancelled() const;

    // Files queued or parsed and not yet taken.
    std::size_t GetCount() const;

private:
    struct Slot {
        std::string path;
        bool started = false;
        bool done = false;
        std::size_t thread = 0; // the one that parsed it
        std::unique_ptr<IMILib::CImiParsedFile> parsed;
        std::uint64_t bytes = 0;
    };

    void Work(std::size_t thread);
    Slot* NextToParse();
    static std::unique_ptr<IMILib::CImiParsedFile> ParseFile(const std::string& path);
    // A slot's parse is done (the lock held).
    void Finish(Slot& slot, std::unique_ptr<IMILib::CImiParsedFile> parsed, std::size_t thread);

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_workToDo; // a file to parse, or cancelled
    std::condition_variable m_parsed;   // a parse finished, or cancelled
    std::deque<Slot> m_slots;           // in queue order; a slot being parsed stays until it is done
    std::vector<std::vector<std::unique_ptr<IMILib::CImiParsedFile>>> m_discarded; // per thread
    std::uint64_t m_heldBytes = 0;
    std::size_t m_heldFiles = 0;
    bool m_cancelled = false;
    bool m_takerParses = true; // Pop parses files too (see there)
    std::vector<std::thread> m_threads;
};

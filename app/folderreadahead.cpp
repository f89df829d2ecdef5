#include "app/folderreadahead.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

#include "app/platform/processors.h"
#include "app/threadimpl.h"
#include "imilib/imiimage.h"

using IMILib::CImiParsedFile;

namespace {

std::atomic<int> g_threadCount{0};

} // namespace

CFolderReadAhead::CFolderReadAhead(std::size_t threads)
    : m_capacity(kFilesPerThread * std::max<std::size_t>(threads, 1))
{
    m_discarded.resize(threads);
    m_threads.reserve(threads);
    try {
        for (std::size_t i = 0; i < threads; ++i) {
            m_threads.emplace_back([this, i] {
                // The name shows in the system's task list and in crash
                // reports; the thread sets it itself, which costs the reader
                // nothing before its first file.
                ::pthread_setname_np(::pthread_self(), "orvella-parse");
                Work(i);
            });
        }
    } catch (const std::exception&) {
        // Fewer threads than asked for still read ahead; with none, Pop parses.
        const std::lock_guard lock(m_mutex);
        m_discarded.resize(m_threads.size());
    }
    m_takerParses = m_threads.size() <= 1;
}

CFolderReadAhead::~CFolderReadAhead()
{
    Cancel();
    for (std::thread& thread : m_threads)
        thread.join();
    // The files still held go here, on the thread that ends the read.
}

std::size_t CFolderReadAhead::GetThreadCount()
{
    const int set = g_threadCount.load();
    if (set < 0)
        return 0;
    if (set > 0)
        return std::min<std::size_t>(static_cast<std::size_t>(set), kMaxThreads);
    return GetThreadCount(Platform::GetUsableProcessors());
}

std::size_t CFolderReadAhead::GetThreadCount(std::size_t processors)
{
    if (processors <= 1)
        return 0;
    if (processors == 2)
        return 1;
    constexpr std::size_t kOneLeftUpTo = 5;
    if (processors <= kOneLeftUpTo)
        return processors - 1;
    return std::clamp<std::size_t>(processors - 2, kOneLeftUpTo - 1, kMaxThreads);
}

bool CFolderReadAhead::IsOff()
{
    return g_threadCount.load() == -1;
}

void CFolderReadAhead::SetThreadCount(int threads)
{
    g_threadCount.store(threads);
}

bool CFolderReadAhead::HasRoom() const
{
    const std::lock_guard lock(m_mutex);
    return !m_cancelled && m_slots.size() < m_capacity;
}

bool CFolderReadAhead::Push(std::string path)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled || m_slots.size() >= m_capacity)
            return false;
        m_slots.emplace_back().path = std::move(path);
    }
    m_workToDo.notify_one();
    return true;
}

bool CFolderReadAhead::Pop(std::unique_ptr<CImiParsedFile>& parsed, std::size_t& thread)
{
    std::unique_lock lock(m_mutex);
    // Without threads the taker parses each file; beside a single thread it
    // parses the next file not started whenever the oldest is not ready, so
    // that two processors parse. A file it parsed counts as no thread's and
    // is freed by Discard on the spot.
    while (!m_cancelled && !m_slots.empty() && !m_slots.front().done) {
        Slot* slot = m_threads.empty() ? &m_slots.front() : m_takerParses ? NextToParse() : nullptr;
        if (!slot) {
            m_parsed.wait(lock);
            continue;
        }
        slot->started = true;
        const std::string path = slot->path;
        lock.unlock();
        std::unique_ptr<CImiParsedFile> file;
        {
            const CThreadImpl::CBusy busy;
            file = ParseFile(path);
        }
        lock.lock();
        Finish(*slot, std::move(file), m_threads.size());
    }
    if (m_cancelled || m_slots.empty())
        return false;
    Slot& front = m_slots.front();
    parsed = std::move(front.parsed);
    thread = front.thread;
    m_heldBytes -= front.bytes;
    --m_heldFiles;
    // Only the front goes: the threads keep pointers to the slots they parse.
    m_slots.pop_front();
    lock.unlock();
    m_workToDo.notify_all();
    return true;
}

void CFolderReadAhead::Discard(std::unique_ptr<CImiParsedFile> used, std::size_t thread)
{
    if (!used)
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled || thread >= m_discarded.size())
            return; // freed here, the threads may be gone
        m_discarded[thread].push_back(std::move(used));
    }
    // The one thread that frees it: all wake, the others wait again.
    m_workToDo.notify_all();
}

void CFolderReadAhead::Cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_workToDo.notify_all();
    m_parsed.notify_all();
}

bool CFolderReadAhead::IsCancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancelled;
}

std::size_t CFolderReadAhead::GetCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_slots.size();
}

CFolderReadAhead::Slot* CFolderReadAhead::NextToParse()
{
    // Files are started in queue order, so the first not started comes after
    // every started one; and a parsed file waiting for the reader counts
    // against the bytes, one always allowed.
    if (m_heldFiles > 0 && m_heldBytes >= kHeldBytesLimit)
        return nullptr;
    for (Slot& slot : m_slots) {
        if (!slot.started)
            return &slot;
    }
    return nullptr;
}

void CFolderReadAhead::Work(std::size_t thread)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        Slot* slot = nullptr;
        m_workToDo.wait(lock, [&] {
            return m_cancelled || !m_discarded[thread].empty() || (slot = NextToParse()) != nullptr;
        });
        if (m_cancelled)
            return;
        if (!m_discarded[thread].empty()) {
            std::unique_ptr<CImiParsedFile> used = std::move(m_discarded[thread].back());
            m_discarded[thread].pop_back();
            lock.unlock();
            used.reset();
            lock.lock();
            continue;
        }
        slot->started = true;
        const std::string path = slot->path;
        lock.unlock();
        std::unique_ptr<CImiParsedFile> parsed;
        {
            const CThreadImpl::CBusy busy;
            parsed = ParseFile(path);
        }
        lock.lock();
        Finish(*slot, std::move(parsed), thread);
        m_parsed.notify_all();
    }
}

std::unique_ptr<CImiParsedFile> CFolderReadAhead::ParseFile(const std::string& path)
{
    try {
        return CImiParsedFile::Parse(path);
    } catch (const std::exception&) {
        // Out of memory, say: the reader then opens the file itself.
        return nullptr;
    }
}

void CFolderReadAhead::Finish(Slot& slot, std::unique_ptr<CImiParsedFile> parsed, std::size_t thread)
{
    slot.bytes = parsed ? parsed->GetLoadedBytes() : 0;
    slot.parsed = std::move(parsed);
    slot.thread = thread;
    slot.done = true;
    m_heldBytes += slot.bytes;
    ++m_heldFiles;
}

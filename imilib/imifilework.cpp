#include "imilib/imifilework.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "imilib/imifd.h"
#include "imilib/imiwait.h"

namespace IMILib {

namespace {

std::mutex g_probeMutex;
ImiFileWorkProbe g_probe;

ImiFileWorkProbe CurrentProbe()
{
    const std::lock_guard<std::mutex> lock(g_probeMutex);
    return g_probe;
}

void Signal(int fd)
{
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool RunFileWork(const std::function<void(int stopFd)>& work, std::atomic<bool>* giveUp)
{
    const ImiFileWorkProbe probe = CurrentProbe();
    CImiFd stop(::eventfd(0, EFD_CLOEXEC));
    // On the caller's thread, a wait of the work's own runs the hook itself.
    const auto runHere = [&] {
        if (probe)
            probe();
        work(-1);
        return true;
    };
    CImiFd done(::eventfd(0, EFD_CLOEXEC));
    // No way to wait with the hook: the work runs here.
    if (done.Get() < 0 || stop.Get() < 0)
        return runHere();
    std::thread worker;
    try {
        worker = std::thread([&] {
            if (probe)
                probe();
            work(stop.Get());
            Signal(done.Get());
        });
    } catch (const std::system_error&) {
        // No thread to be had (the process's limit): the work runs here.
        return runHere();
    }
    bool givenUp = false;
    const auto far = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
    for (;;) {
        const ImiWaitResult result = ImiWaitForDescriptor(done.Get(), POLLIN, far);
        // A failed poll leaves the join below to wait.
        if (result != ImiWaitResult::GivenUp)
            break;
        // The work cannot be left behind: the wait goes on, the hook still
        // keeping the window alive; a wait of the work's own learns of it.
        if (!givenUp)
            Signal(stop.Get());
        givenUp = true;
        if (giveUp)
            giveUp->store(true);
    }
    worker.join();
    return !givenUp;
}

} // namespace

bool ImiRunFileWork(const std::function<void()>& work, std::atomic<bool>* giveUp)
{
    return RunFileWork([&](int) { work(); }, giveUp);
}

bool ImiRunFileWork(const std::function<void(int stopFd)>& work)
{
    return RunFileWork(work, nullptr);
}

ImiFileWorkProbe ImiSetFileWorkProbe(ImiFileWorkProbe probe)
{
    const std::lock_guard<std::mutex> lock(g_probeMutex);
    return std::exchange(g_probe, std::move(probe));
}

} // namespace IMILib

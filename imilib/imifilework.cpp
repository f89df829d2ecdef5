#include "imilib/imifilework.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "imilib/imichildtask.h"
#include "imilib/imifd.h"

namespace IMILib {

namespace {

std::mutex g_probeMutex;
ImiFileWorkProbe g_probe;

ImiFileWorkProbe CurrentProbe()
{
    const std::lock_guard<std::mutex> lock(g_probeMutex);
    return g_probe;
}

} // namespace

bool ImiRunFileWork(const std::function<void()>& work)
{
    const ImiFileWorkProbe probe = CurrentProbe();
    CImiFd done(::eventfd(0, EFD_CLOEXEC));
    if (done.Get() < 0) {
        // No way to wait with the hook: the work runs here.
        if (probe)
            probe();
        work();
        return true;
    }
    std::thread worker([&] {
        if (probe)
            probe();
        work();
        const std::uint64_t one = 1;
        while (::write(done.Get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    });
    bool givenUp = false;
    const auto far = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
    for (;;) {
        const ImiWaitResult result = ImiWaitForDescriptor(done.Get(), POLLIN, far);
        // A failed poll leaves the join below to wait.
        if (result != ImiWaitResult::GivenUp)
            break;
        // The work cannot be left behind: the wait goes on, the hook still
        // keeping the window alive.
        givenUp = true;
    }
    worker.join();
    return !givenUp;
}

ImiFileWorkProbe ImiSetFileWorkProbe(ImiFileWorkProbe probe)
{
    const std::lock_guard<std::mutex> lock(g_probeMutex);
    return std::exchange(g_probe, std::move(probe));
}

} // namespace IMILib

// The library's one-thread rule: a library object belongs to the thread that
// made it, and a debug build ends the program when another thread takes or
// drops a reference to it (or to what it shares, such as the registry's nodes).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imimetadata.h"
#include "imilib/imiref.h"
#include "imilib/imithumbnail.h"
#include "imilib/imiwait.h"
#include "imilib/tagsregistry.h"
#include "tests/support/files_testutil.h"

using namespace IMILib;

namespace {

class CItem : public CImiRefCounted {
    IMI_DECLARE_RUNTIME_CLASS(CItem, CImiRefCounted)
};

constexpr const char* kViolation = "used on a thread other than the one that owns it";

void OnOtherThread(const std::function<void()>& work)
{
    std::thread(work).join();
}

class OwnerThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef IMI_CHECK_OWNER_THREAD
        GTEST_SKIP() << "the owner-thread check is part of debug builds only";
#endif
        // The death tests start threads: the child runs the test afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// Every way another thread may count a reference is caught.
TEST_F(OwnerThreadTest, AnotherThreadCountingAReferenceEndsTheProgram)
{
    const struct {
        const char* what;
        std::function<void(const CImiRef<CItem>&)> onOtherThread;
    } cases[] = {
        {"a copy of the reference", [](const CImiRef<CItem>& item) { CImiRef<CItem> copy = item; }},
        {"a reference dropped",
         [](const CImiRef<CItem>& item) { const_cast<CImiRef<CItem>&>(item).Reset(); }},
        {"a raw pointer wrapped", [](const CImiRef<CItem>& item) { CImiRef<CItem> wrapped(item.Get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                CImiRef<CItem> item;
                item.CreateInstance();
                OnOtherThread([&] { c.onOtherThread(item); });
            },
            std::string("CItem ") + kViolation);
    }
}

// The break the rule guards against: the metadata of an image read on
// another thread than the one that opened it (the registry's nodes it
// shares are counted there).
TEST_F(OwnerThreadTest, MetadataReadOnAnotherThreadEndsTheProgram)
{
    ImiLibInitialize();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(ImiEncodeJpeg(picture, 80, jpeg));
    const std::string photo = dir.path().toStdString() + "/photo.jpg";
    ASSERT_TRUE(testutil::WriteBytes(photo, std::string(jpeg.begin(), jpeg.end())));

    CTagsRegistry registry;
    const ImiTagId width = registry.GetIdByPath("/File/Main/FileSize");
    // On its own thread the read is fine.
    const CImiRef<CImiImage> image = registry.OpenImage(photo);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->ReadMetadata(), S_OK);
    ASSERT_TRUE(image->GetMetadata());
    EXPECT_DEATH(OnOtherThread([&] { image->GetMetadata()->GetValue(width); }), kViolation);
    EXPECT_DEATH(OnOtherThread([&] { image->ReadMetadata(); }), kViolation);
}

// What another thread makes is its own; handed over whole, behind a join,
// the receiving thread takes it over.
TEST_F(OwnerThreadTest, AnObjectHandedOverWholeIsTakenOver)
{
    CImiRef<CItem> made;
    OnOtherThread([&] {
        CImiRef<CItem> item;
        item.CreateInstance();
        CImiRef<CItem> second = item; // counted on the thread that made it
        made = std::move(item);       // a move counts nothing
    });
    ASSERT_TRUE(made);
    made->TakeOwnership();
    CImiRef<CItem> copy = made;
    EXPECT_EQ(made->GetRefCount(), 2);
    copy.Reset();
    made.Reset();
}

// The wait hook keeps the window of the thread that set it alive: a wait on
// another thread never runs it.
TEST(WaitHookThreadTest, AWaitOnAnotherThreadDoesNotRunTheHook)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int calls = 0;
    const ImiWindowWaitHook outer = ImiSetWindowWaitHook([&] {
        ++calls;
        return false;
    });
    ImiWaitResult other = ImiWaitResult::Ready;
    OnOtherThread([&] {
        other = ImiWaitForDescriptor(fds[0], POLLIN,
                                     std::chrono::steady_clock::now() +
                                         std::chrono::milliseconds(3 * kWindowWaitIntervalMs));
    });
    EXPECT_EQ(other, ImiWaitResult::TimedOut);
    EXPECT_EQ(calls, 0);
    // The thread that set it runs it.
    EXPECT_EQ(ImiWaitForDescriptor(fds[0], POLLIN,
                                   std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(3 * kWindowWaitIntervalMs)),
              ImiWaitResult::TimedOut);
    EXPECT_GT(calls, 0);
    ImiSetWindowWaitHook(outer);
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

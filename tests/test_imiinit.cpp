// The library's start-up: Exiv2's log goes to our logging function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "imilib/imiinit.h"

using namespace IMILib;

namespace {

// Each captured message is kept with its level as "source: message".
std::vector<std::pair<ImiLogLevel, std::string>> g_messages;

void Capture(ImiLogLevel level, std::string_view source, std::string_view message)
{
    g_messages.emplace_back(level, std::string(source) + ": " + std::string(message));
}

TEST(ImiLibInitialize, Exiv2MessagesReachTheLogFunction)
{
    ImiLibInitialize();
    ImiLibInitialize(); // a second call changes nothing
    g_messages.clear();
    // The earlier sink is restored afterwards, so later tests keep their logging.
    const ImiLogSink previous = SetImiLogSink(Capture);
    using Exiv2::LogMsg;
    LogMsg(LogMsg::warn).os() << "odd directory\n";
    LogMsg(LogMsg::error).os() << "broken entry\n";
    LogMsg(LogMsg::info).os() << "below the level\n";
    SetImiLogSink(previous);
    // Exiv2's warn arrives as Info and its error as Warning, while its info level is dropped. Each
    // message loses its trailing newline and gets the "Exiv2" source.
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0].first, ImiLogLevel::Info);
    EXPECT_EQ(g_messages[0].second, "Exiv2: odd directory");
    EXPECT_EQ(g_messages[1].first, ImiLogLevel::Warning);
    EXPECT_EQ(g_messages[1].second, "Exiv2: broken entry");
}

} // namespace

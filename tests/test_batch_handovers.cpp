// How often a batch's row hands file work to a thread of its own, each a wait
// of the window's with its events going on: at most twice, once to open and
// identify the file and once for what is written, whatever the operation.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "imilib/imifilework.h"
#include "res/resource.h"
#include "tests/support/batch_testutil.h"

using namespace batchtest;

namespace {

using BatchHandOverTest = BatchTest;

TEST_F(BatchHandOverTest, EveryOperationHandsARowsFileWorkOverAtMostTwice)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string textExported = std::string(" ... OK.") + frametest::kReaganTextLeftOut;
    StartFrame();
    Select({"a.jpg"});
    std::atomic<int> handOvers{0};
    const ImiFileWorkProbe outer = ImiSetFileWorkProbe([&] { ++handOvers; });

    struct Case {
        const char* what;
        std::function<void()> run;
        const char* outcome; // the row's line after the file's path; null: OK or unchanged
    };
    const Case cases[] = {
        {"an XML export", [&] { Command(ID_EXPORT_XML); }, " ... OK."},
        {"a text export", [&] { Command(ID_EXPORT_CSV); }, textExported.c_str()},
        {"an Excel export", [&] { Command(ID_EXPORT_EXCEL); }, " ... OK."},
        {"an edit",
         [&] {
             ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
             Batch(BATCH_OP_EDIT);
         },
         " ... OK."},
        {"an edit that changes nothing", [&] { Batch(BATCH_OP_EDIT); }, kUnchanged},
        {"a copy of EXIF to XMP", [&] { Batch(BATCH_OP_COPY_EXIF_TO_XMP); }, " ... OK."},
        {"an XML import",
         [&] {
             chosenFile = a + ".xml";
             Command(ID_IMPORT_XML);
         },
         nullptr},
        {"a text import",
         [&] {
             chosenFile = a + ".txt";
             Command(ID_IMPORT_CSV);
         },
         nullptr},
        {"an Excel import",
         [&] {
             chosenFile = a + ".xls";
             Command(ID_IMPORT_EXCEL);
         },
         nullptr},
        {"a clear", [&] { Batch(BATCH_OP_CLEAR); }, " ... OK."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frametest::CloseProgress(frame.get());
        handOvers = 0;
        c.run();
        const std::string log = Log();
        if (c.outcome)
            EXPECT_NE(log.find(a + c.outcome + "\n"), std::string::npos) << log;
        else
            EXPECT_TRUE(log.find(a + " ... OK.\n") != std::string::npos ||
                        log.find(a + kUnchanged + "\n") != std::string::npos)
                << log;
        EXPECT_GE(handOvers.load(), 1);
        EXPECT_LE(handOvers.load(), 2);
    }
    ImiSetFileWorkProbe(outer);
}

} // namespace

// The frame's exports over copies of every corpus file, driven as a user
// drives them: each file exported as XML, Excel or CSV text and imported
// again changes nothing and says nothing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/mainframe.h"
#include "res/resource.h"
#include "tests/support/corpusflow_testutil.h"
#include "tests/support/files_testutil.h"
#include "tests/support/frame_testutil.h"

namespace exchangeflow {

using testutil::ReadBytes;
using namespace corpusflow;

// An export command, the import command that reads its files, and their extension.
struct ExchangeForm {
    int exportCommand, importCommand;
    const char* extension;
};

class CorpusExchangeFlowTest : public CorpusFlowTest {
protected:
    // Exports every readable file in each form, then imports each file's export again.
    void ExportAndImportAgain(const std::vector<ExchangeForm>& forms);
};

inline void CorpusExchangeFlowTest::ExportAndImportAgain(const std::vector<ExchangeForm>& forms)
{
    CopyCorpus("x-");
    StartFrame();
    std::vector<std::string> names;
    for (const std::string& name : Listed("x-"))
        if (Readable(name))
            names.push_back(name);
    ASSERT_GT(names.size(), 20u);
    for (const auto& form : forms) {
        Select(names);
        EXPECT_TRUE(frame->OnCommand(form.exportCommand, 0));
        WaitForBatch();
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const auto& form : forms) {
            SCOPED_TRACE(form.extension);
            frametest::CloseProgress(frame.get()); // a fresh log
            chosenFile = Path(name) + form.extension;
            ASSERT_TRUE(fs::exists(chosenFile));
            Select({name});
            EXPECT_TRUE(frame->OnCommand(form.importCommand, 0));
            WaitForBatch();
            // Nothing to change, no tag refused: the log says so and no more.
            EXPECT_EQ(Log(), Path(name) + kUnchanged +
                                 "\nDone.\nNo file needed a change: no file has been rewritten.\n");
        }
        EXPECT_EQ(ReadBytes(Path(name)) == ReadBytes((kCorpus / corpusOf[name]).string()), true);
    }
    EXPECT_TRUE(boxes.empty());
}

} // namespace exchangeflow

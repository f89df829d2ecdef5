// Clear over copies of every corpus file and of the files made here: every
// EXIF, IPTC and XMP value goes, every picture and what describes it stays.
#include <gtest/gtest.h>

#include "tests/support/blockops_testutil.h"

using namespace blockops;

namespace {

using CorpusClearTest = CorpusBlockOpsTest;

TEST_F(CorpusClearTest, ClearChangesOnlyTheBlocksAndKeepsEveryPicture)
{
    RunAndCheck({BATCH_OP_CLEAR}, 24u);
}

} // namespace

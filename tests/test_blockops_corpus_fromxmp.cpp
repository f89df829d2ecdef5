// The copies from XMP into EXIF and into IPTC over copies of every corpus
// file and of the files made here: the target holds what XMP said, nothing
// else changes, every picture stays.
#include <gtest/gtest.h>

#include "tests/support/blockops_testutil.h"

using namespace blockops;

namespace {

using CorpusCopyFromXmpTest = CorpusBlockOpsTest;

TEST_F(CorpusCopyFromXmpTest, TheCopiesFromXmpChangeOnlyTheirTargetAndKeepEveryPicture)
{
    RunAndCheck({BATCH_OP_COPY_XMP_TO_EXIF, BATCH_OP_COPY_XMP_TO_IPTC}, 48u);
}

} // namespace

// The copies from EXIF and from IPTC into XMP over copies of every corpus
// file and of the files made here: XMP holds what the source said, nothing
// else changes, every picture stays.
#include <gtest/gtest.h>

#include "tests/support/blockops_testutil.h"

using namespace blockops;

namespace {

using CorpusCopyToXmpTest = CorpusBlockOpsTest;

TEST_F(CorpusCopyToXmpTest, TheCopiesIntoXmpChangeOnlyXmpAndKeepEveryPicture)
{
    RunAndCheck({BATCH_OP_COPY_EXIF_TO_XMP, BATCH_OP_COPY_IPTC_TO_XMP}, 48u);
}

} // namespace

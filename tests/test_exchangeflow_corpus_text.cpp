// Every corpus file exported as CSV text and imported again: nothing changes
// and nothing is said.
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/support/exchangeflow_testutil.h"

using namespace exchangeflow;

namespace {

using CorpusTextExchangeTest = CorpusExchangeFlowTest;

TEST_F(CorpusTextExchangeTest, ATextExportImportedAgainChangesNothingAndSaysNothing)
{
    ExportAndImportAgain({{ID_EXPORT_CSV, ID_IMPORT_CSV, ".txt"}});
}

} // namespace

// Every corpus file exported as XML and imported again: nothing changes and
// nothing is said.
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/support/exchangeflow_testutil.h"

using namespace exchangeflow;

namespace {

using CorpusXmlExchangeTest = CorpusExchangeFlowTest;

TEST_F(CorpusXmlExchangeTest, AnXmlExportImportedAgainChangesNothingAndSaysNothing)
{
    ExportAndImportAgain({{ID_EXPORT_XML, ID_IMPORT_XML, ".xml"}});
}

} // namespace

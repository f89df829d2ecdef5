// Every corpus file exported as an Excel workbook and imported again: nothing
// changes and nothing is said.
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/support/exchangeflow_testutil.h"

using namespace exchangeflow;

namespace {

using CorpusExcelExchangeTest = CorpusExchangeFlowTest;

TEST_F(CorpusExcelExchangeTest, AnExcelExportImportedAgainChangesNothingAndSaysNothing)
{
    ExportAndImportAgain({{ID_EXPORT_EXCEL, ID_IMPORT_EXCEL, ".xls"}});
}

} // namespace

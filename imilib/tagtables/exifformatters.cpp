#include "imilib/tagtables/exifformatters.h"

namespace IMILib::TagTables {

TagValueFormatter FormatterOf(ConverterId)
{
    return nullptr;
}

TagValueParser ParserOf(ConverterId)
{
    return nullptr;
}

} // namespace IMILib::TagTables

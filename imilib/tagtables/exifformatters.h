// Display, format and parse callbacks of the EXIF tags whose values read better
// in a unit of their own (exposure time, f-number, focal length, GPS time ...),
// and the display of the character set an IPTC block declares.
// Each checks the exact value kind it is made for and answers false, leaving
// text or value untouched, for any other. Numbers are written in the C locale.
#pragma once

#include <string>

#include "imilib/imiref.h"
#include "imilib/imivar.h"
#include "imilib/tagsregnode.h"
#include "imilib/tagtables/tagtabledata.h"

namespace IMILib {

bool FormatExposureTime(CImiRef<CImiVar> value, std::string& text);
bool FormatFNumber(CImiRef<CImiVar> value, std::string& text);
bool FormatVersionBytes(CImiRef<CImiVar> value, std::string& text);
bool ParseVersionBytes(CImiRef<CImiVar>& value, const std::string& text);
bool FormatGpsVersionId(CImiRef<CImiVar> value, std::string& text);
bool FormatComponentsConfiguration(CImiRef<CImiVar> value, std::string& text);
bool FormatShutterSpeedValue(CImiRef<CImiVar> value, std::string& text);
bool FormatApertureValue(CImiRef<CImiVar> value, std::string& text);
bool FormatExposureBias(CImiRef<CImiVar> value, std::string& text);
bool FormatFocalLength(CImiRef<CImiVar> value, std::string& text);
bool FormatGpsAltitude(CImiRef<CImiVar> value, std::string& text);
bool ParseGpsAltitude(CImiRef<CImiVar>& value, const std::string& text);
bool FormatGpsTimeStamp(CImiRef<CImiVar> value, std::string& text);
bool ParseGpsTimeStamp(CImiRef<CImiVar>& value, const std::string& text);
// IPTC 1:90 (text or bytes): the name of the set it declares.
bool FormatIptcCharacterSet(CImiRef<CImiVar> value, std::string& text);

namespace TagTables {

// The callback a table row names; null for None and for an id of the other kind.
TagValueFormatter FormatterOf(ConverterId id);
TagValueParser ParserOf(ConverterId id);

} // namespace TagTables

} // namespace IMILib

// Start-up of the metadata library and its one logging function.
#pragma once

#include <string_view>

namespace IMILib {

// Prepares the libraries beneath ours: Exiv2's XMP toolkit is initialised and
// Exiv2's log messages go to ImiLogMessage instead of stderr; and starts the
// process in which image files are rebuilt (imiwritehelper.h), which is best
// done while the program is still small. The program and the tests call it
// once, early, before any other library call; later calls do nothing.
void ImiLibInitialize();

enum class ImiLogLevel { Debug, Info, Warning, Error };

// Where every message of the library and of the libraries beneath it goes.
void ImiLogMessage(ImiLogLevel level, std::string_view source, std::string_view message);

// Replaces the receiver of ImiLogMessage (null restores the default, the
// "orvella.imilib" logging category); answers the previous one.
using ImiLogSink = void (*)(ImiLogLevel level, std::string_view source, std::string_view message);
ImiLogSink SetImiLogSink(ImiLogSink sink);

} // namespace IMILib

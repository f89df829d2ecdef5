// Start-up of the metadata library and its one logging function.
#pragma once

#include <string_view>

namespace IMILib {

// Prepares the libraries beneath ours: Exiv2's XMP toolkit is initialised,
// with a lock for the namespaces it registers, so that Exiv2 may parse files
// on several threads from then on; Exiv2's and libtiff's messages go to
// ImiLogMessage instead of stderr, and the logging rules are set to
// kImiDefaultLogRules; and starts the process in which image files are
// rebuilt (imiwritehelper.h), which is best done while the program is still
// small. The program and the tests call it once, early, before any other
// library call and before any thread parses; later calls do nothing.
void ImiLibInitialize();

// Exiv2 0.27's XMP decoding and encoding share the XMP toolkit's namespace
// tables, which parsing a packet may change: a packet that could change them,
// and every encode, is taken alone; the others are decoded side by side
// (imixmplock.cpp). False when Exiv2's own decode or encode could not be
// found to be wrapped.
bool ImiIsXmpToolkitGuarded();

enum class ImiLogLevel { Debug, Info, Warning, Error };

// Sources of ImiLogMessage for the libraries beneath ours. By default their
// messages are debug messages of the categories "orvella.exiv2" and
// "orvella.tiff" (off unless QT_LOGGING_RULES turns them on); only Error, which
// we give when a library cannot be set up, is shown.
inline constexpr std::string_view kExiv2LogSource = "Exiv2";
inline constexpr std::string_view kTiffLogSource = "libtiff";

// The logging rules that ImiLibInitialize sets (QLoggingCategory::setFilterRules;
// QT_LOGGING_RULES still wins): the warnings of Qt's image readers about
// damaged pictures, which the imaging layer reports as failed decodes, are off,
// and so are the messages of the image format plugins (since Qt 6.8 the TIFF
// plugin gives libtiff's warnings and errors to its own category instead of
// libtiff's handlers).
inline constexpr const char* kImiDefaultLogRules = "qt.gui.imageio*.warning=false\n"
                                                   "qt.gui.imageio*.info=false\n"
                                                   "qt.imageformats.*.critical=false\n"
                                                   "qt.imageformats.*.warning=false\n"
                                                   "qt.imageformats.*.info=false";

// Where every message of the library and of the libraries beneath it goes,
// from whichever thread the message comes (Exiv2 parses on several).
void ImiLogMessage(ImiLogLevel level, std::string_view source, std::string_view message);

// Replaces the receiver of ImiLogMessage (null restores the default: the
// libraries' categories above, else "orvella.imilib"); answers the previous one.
// A receiver may be called on any thread, also on several at once.
using ImiLogSink = void (*)(ImiLogLevel level, std::string_view source, std::string_view message);
ImiLogSink SetImiLogSink(ImiLogSink sink);

} // namespace IMILib

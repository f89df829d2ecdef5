// Start-up of the metadata library.
#pragma once

namespace IMILib {

// Prepares Exiv2 for use: its log messages go to the logging category
// "orvella.exiv2" instead of stderr, and its XMP toolkit is initialised. Call
// it once at start, before any image is opened; later calls do nothing.
void ImiLibInitialize();

} // namespace IMILib

// The process: the version record, the frame's life and the exit codes.
#pragma once

// The operating-system version record. There is no version to ask for here:
// the record holds fixed values (never the running kernel's numbers), those of
// the system the program's version checks were written for.
struct OsVersionInfo {
    unsigned majorVersion;
    unsigned minorVersion;
    unsigned buildNumber;
    unsigned platformId;
};

// Fills the record once; false when it could not be filled (the process then
// ends with 0 before any window exists).
bool FillOsVersion();
const OsVersionInfo& GetOsVersion();

// Exit codes of the process.
constexpr int kExitNormal = 1;   // the frame was closed
constexpr int kExitNoWindow = 0; // no version record or no frame window
// A crash never returns an exit code: the process ends by its signal after the
// report is written (see crashreport.h).

// Creates the frame and its window, runs the event loop until the frame's window
// is gone and answers the loop's exit code; kExitNoWindow when the window cannot
// be made. The frame lives exactly as long as this call.
int RunMainFrame();

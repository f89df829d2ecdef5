// The process: the frame's life and the exit codes.
#pragma once

// Exit codes of the process.
constexpr int kExitNormal = 1;   // the frame was closed
constexpr int kExitNoWindow = 0; // no frame window
// A crash never returns an exit code: the process ends by its signal after the
// report is written (see crashreport.h).

// Creates the frame and its window, runs the event loop until the frame's window
// is gone and answers the loop's exit code; kExitNoWindow when the window cannot
// be made. The frame lives exactly as long as this call.
int RunMainFrame();

// Numbers of the window messages the frame handles, the program's private
// messages among them, and a trace of their handling.
//
// Workers reach the frame through blocking calls, the frame posts itself queued
// calls; they keep the program's historical message numbers (WM_USER + n), so a
// trace of the frame's life reads in those terms.
#pragma once

#include <cstdint>
#include <functional>

enum AppMessage : unsigned {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_NOTIFY = 0x004E,
    WM_CONTEXTMENU = 0x007B,
    WM_COMMAND = 0x0111,

    WM_USER = 0x0400,
    WM_USER_POSTCREATE = WM_USER + 2,
    WM_USER_OPENSELECTED = WM_USER + 3,
    WM_USER_FOLDERREAD_START = WM_USER + 501,
    WM_USER_FOLDERREAD_FILE = WM_USER + 502,
    WM_USER_FOLDERREAD_END = WM_USER + 503,
    WM_USER_FOLDERREAD_FAILED = WM_USER + 504,
    WM_USER_BATCH_START = WM_USER + 601,
    WM_USER_BATCH_ITEM = WM_USER + 602,
    WM_USER_BATCH_DONE = WM_USER + 603,
    WM_USER_PROGRESS_CLOSED = WM_USER + 701,

    // Steps of the frame's life that are no message: traced with numbers
    // above every message.
    TRACE_FRAME_CONSTRUCTED = 0x10000,
    TRACE_FIRST_IDLE = 0x10001,
    TRACE_FRAME_DESTROYED = 0x10002,
    TRACE_BATCH_REQUESTED = 0x10003, // a batch was asked for (code: the operation)
};

struct MessageTrace {
    unsigned message;
    unsigned id;      // command id for WM_COMMAND, else 0
    int code;         // notification code for WM_COMMAND, else 0
    const char* step; // the handler or step that ran
};

using MessageTraceHook = std::function<void(const MessageTrace&)>;
// Tests watch the frame's messages through a hook; returns the previous hook.
MessageTraceHook SetMessageTraceHook(MessageTraceHook hook);
void TraceMessage(unsigned message, const char* step, unsigned id = 0, int code = 0);
// The message's name ("WM_USER_POSTCREATE"), for logs and test output.
const char* GetMessageName(unsigned message);

/*
 * Keeps one process-wide trace hook for the frame's messages and turns message numbers into
 * readable names. TraceMessage does nothing while no hook is set, so tracing costs only a check.
 */
#include "app/appmessages.h"

#include <utility>

namespace {

MessageTraceHook& TraceHook()
{
    // Built on first use, so it exists before any other file's code traces.
    static MessageTraceHook hook;
    return hook;
}

} // namespace

MessageTraceHook SetMessageTraceHook(MessageTraceHook hook)
{
    // Answers the previous hook so a test can put it back; passing an empty function turns tracing
    // off.
    return std::exchange(TraceHook(), std::move(hook));
}

void TraceMessage(unsigned message, const char* step, unsigned id, int code)
{
    // The step pointer is handed on as it is; a hook that keeps it needs the text to outlive the
    // call.
    if (const MessageTraceHook& hook = TraceHook())
        hook(MessageTrace{message, id, code, step});
}

const char* GetMessageName(unsigned message)
{
    // WM_USER + 2 (0x402) gives "WM_USER_POSTCREATE"; trace steps give short phrases; any number
    // not listed gives "?".
    switch (message) {
    case WM_CREATE:
        return "WM_CREATE";
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_QUIT:
        return "WM_QUIT";
    case WM_NOTIFY:
        return "WM_NOTIFY";
    case WM_CONTEXTMENU:
        return "WM_CONTEXTMENU";
    case WM_COMMAND:
        return "WM_COMMAND";
    case WM_USER_POSTCREATE:
        return "WM_USER_POSTCREATE";
    case WM_USER_OPENSELECTED:
        return "WM_USER_OPENSELECTED";
    case WM_USER_FOLDERREAD_START:
        return "WM_USER_FOLDERREAD_START";
    case WM_USER_FOLDERREAD_FILE:
        return "WM_USER_FOLDERREAD_FILE";
    case WM_USER_FOLDERREAD_END:
        return "WM_USER_FOLDERREAD_END";
    case WM_USER_FOLDERREAD_FAILED:
        return "WM_USER_FOLDERREAD_FAILED";
    case WM_USER_BATCH_START:
        return "WM_USER_BATCH_START";
    case WM_USER_BATCH_ITEM:
        return "WM_USER_BATCH_ITEM";
    case WM_USER_BATCH_DONE:
        return "WM_USER_BATCH_DONE";
    case WM_USER_PROGRESS_CLOSED:
        return "WM_USER_PROGRESS_CLOSED";
    case TRACE_FRAME_CONSTRUCTED:
        return "frame constructed";
    case TRACE_FIRST_IDLE:
        return "first idle";
    case TRACE_FRAME_DESTROYED:
        return "frame destroyed";
    case TRACE_BATCH_REQUESTED:
        return "batch requested";
    default:
        return "?";
    }
}

// The frame's wait cursor. Unlike the shell's, Qt's override cursor stays until
// it is taken back, so every Set is paired with a Restore.
#pragma once

class CWaitCursor {
public:
    CWaitCursor() = default;
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    ~CWaitCursor() { Restore(); }

    // Shows the wait cursor; a second Set while it shows changes nothing.
    void Set();
    // Shows the cursor that was shown before Set.
    void Restore();

private:
    bool m_set = false;
};

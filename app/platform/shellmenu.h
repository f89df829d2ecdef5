// The context menu of a shell item and opening an item with its program.
// Our own menu in place of the shell's: Open, Open containing folder, Move to
// Trash, Copy path. Nothing here builds a command line: items are handed to the
// desktop as file URLs.
#pragma once

#include <functional>
#include <string>

#include <QPoint>

#include "app/platform/shelltypes.h"

class QMenu;

class CShellContextMenu {
public:
    enum Verb : unsigned {
        VERB_OPEN = 0,
        VERB_OPEN_FOLDER = 1,
        VERB_TRASH = 2,
        VERB_COPY_PATH = 3,
        VERB_COUNT = 4,
    };

    // Tells the user why a command failed (the text is complete); the menu
    // shows no window of its own. May be empty: failures are then only answered.
    using FailureReport = std::function<void(const std::string& text)>;

    CShellContextMenu(std::string path, FailureReport reportFailure);

    const std::string& GetPath() const { return m_path; }

    // Inserts the commands at position index of the menu with the ids first,
    // first + 1, ... up to last; the answer's low 16 bits give the number of ids used.
    HRESULT QueryContextMenu(QMenu* menu, unsigned index, unsigned first, unsigned last, unsigned flags);
    // verb: the chosen id minus the first id given to QueryContextMenu.
    HRESULT InvokeCommand(unsigned verb);

private:
    std::string m_path;
    FailureReport m_reportFailure;
};

// Shows a popup menu at a point in screen coordinates and answers the id of the
// chosen command (the data of its action), 0 when none was chosen.
int TrackPopupMenu(QMenu* menu, const QPoint& screenPoint);
// Tests answer the menu in place of the user; returns the previous hook.
using TrackPopupMenuHook = std::function<int(QMenu*, const QPoint&)>;
TrackPopupMenuHook SetTrackPopupMenuHook(TrackPopupMenuHook hook);

// Hands a file or folder to the desktop, which opens it with its program.
bool OpenPathWithProgram(const std::string& path);

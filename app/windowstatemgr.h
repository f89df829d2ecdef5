// The frame's window-state store: where the frame and its panes were when the
// program closed, kept under the settings key and put back at the next start.
//
// Under the settings key:
//   General\SM_CXSCREEN, SM_CYSCREEN   REG_DWORD  screen size when stored
//   Main Window\placement               REG_BINARY the frame's 44-byte placement record
//   Main Window\state                   REG_BINARY the dock arrangement (QMainWindow::saveState)
//   Main Window\0xffffffff\0xffffffff,  REG_BINARY one PanePlacement per pane, in the
//     0xfffffffe, 0xfffffffd                       order the panes were added
// Pane sizes and floating places are scaled by the ratio of the current
// screen size to the stored one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QRect>

#include "app/platform/regstore.h"

class QDockWidget;
class QMainWindow;

// The frame's placement record, laid out as the system's WINDOWPLACEMENT
// (little-endian 32-bit fields).
struct WindowPlacement {
    std::uint32_t length = 44;
    std::uint32_t flags = 0; // WPF_RESTORETOMAXIMIZED when it was maximized
    std::uint32_t showCmd = 1;
    std::int32_t minX = -1, minY = -1;
    std::int32_t maxX = -1, maxY = -1;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // normal position
};
static_assert(sizeof(WindowPlacement) == 44);

// One pane's place in our own form.
struct PanePlacement {
    std::uint32_t length = 40;
    std::uint32_t area = 0; // Qt::DockWidgetArea while docked
    std::uint32_t floating = 0;
    std::uint32_t visible = 1;
    std::int32_t width = 0, height = 0;
    std::int32_t floatX = 0, floatY = 0, floatWidth = 0, floatHeight = 0;
};
static_assert(sizeof(PanePlacement) == 40);

constexpr std::uint32_t SW_SHOWNORMAL = 1;
constexpr std::uint32_t SW_SHOWMINIMIZED = 2;
constexpr std::uint32_t SW_SHOWMAXIMIZED = 3;
constexpr std::uint32_t SW_SHOWNOACTIVATE = 4;
constexpr std::uint32_t WPF_RESTORETOMAXIMIZED = 2;

class CWindowStateMgr {
public:
    // The frame and its panes in the order of their state ids (the first
    // added gets 0xffffffff, the next 0xfffffffe, ...).
    void Initialize(QMainWindow* frame, std::vector<QDockWidget*> panes);

    // Places and shows the frame and places the panes as stored under the
    // settings key; with no stored placement the frame is just shown (and
    // false is answered: the panes keep their default docking).
    bool Restore(const Platform::CRegKey& settingsKey);
    // Stores the frame's and the panes' places under the settings key.
    bool Store(Platform::CRegKey& settingsKey);

    // The names of a pane's state value: "0xffffffff" for the first.
    static std::string GetStateName(std::size_t index);

private:
    QMainWindow* m_frame = nullptr;
    std::vector<QDockWidget*> m_panes;
};

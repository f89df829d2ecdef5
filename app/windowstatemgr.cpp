/*
 * Saves where the main window and its dock panes are into registry-style values, and puts them
 * back at the next start. Store writes the screen size, the frame's placement record, the
 * saveState blob and one PanePlacement record per pane, named through GetStateName in the order
 * Initialize was given. Restore reads the same values, scales pane sizes and floating places by
 * the ratio of the current screen to the stored one, fits rectangles into the screen's available
 * area and shows the frame. Initialize must come first: without a frame, both answer false.
 */
#include "app/windowstatemgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>

using namespace Platform;

namespace {

constexpr const char* kGeneralKey = "General";
constexpr const char* kMainWindowKey = "Main Window";
constexpr const char* kScreenWidth = "SM_CXSCREEN";
constexpr const char* kScreenHeight = "SM_CYSCREEN";
constexpr const char* kPlacement = "placement";
constexpr const char* kDockState = "state";
// A stored screen size this far from the current one is taken as damaged.
constexpr double kMinScale = 0.25;
constexpr double kMaxScale = 4.0;

// This is the primary screen's full size, not its available area. With no screen it is an invalid
// size, so Restore skips scaling and Store writes zeros, which Restore later ignores.
QSize ScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

// With neither the widget's screen nor a primary screen this is an invalid rectangle, and FitInto
// then returns its input unchanged.
QRect AvailableArea(const QWidget* widget)
{
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The rectangle made to fit the area: no larger than it, and inside it.
QRect FitInto(QRect rect, const QRect& area)
{
    if (!area.isValid())
        return rect;
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    // Because the width was first capped to the area's, the clamp's upper bound is never below
    // area.left(). For example, with an area of 0..1919 and a rectangle at left 1800 that is 400
    // wide, the left becomes 1919 - 400 + 1 = 1520.
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

int Scale(int value, double ratio)
{
    // Rounds to the nearest whole number: 333 at a ratio of 1.5 is 499.5, which becomes 500.
    return static_cast<int>(std::lround(value * ratio));
}

bool IsSideArea(std::uint32_t area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

bool IsDockArea(std::uint32_t area)
{
    return IsSideArea(area) || area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

} // namespace

std::string CWindowStateMgr::GetStateName(std::size_t index)
{
    // State ids count down from -1, written as 32-bit hexadecimal numbers.
    char name[16];
    // Index 0 gives "0xffffffff" and index 2 gives "0xfffffffd"; the ten characters and the
    // terminator fit in the buffer.
    std::snprintf(name, sizeof name, "0x%08x", static_cast<unsigned>(0xFFFFFFFFu - index));
    return name;
}

void CWindowStateMgr::Initialize(QMainWindow* frame, std::vector<QDockWidget*> panes)
{
    m_frame = frame;
    m_panes = std::move(panes);
}

bool CWindowStateMgr::Restore(const CRegKey& settingsKey)
{
    if (!m_frame)
        return false;
    CRegKey mainKey;
    WindowPlacement placement;
    ULONG size = sizeof placement;
    // A placement counts only when exactly 44 bytes come back and the record's own length field
    // agrees.
    const bool stored = settingsKey.IsOpen() &&
                        mainKey.Open(settingsKey, kMainWindowKey, KEY_READ) == ERROR_SUCCESS &&
                        mainKey.QueryBinaryValue(kPlacement, &placement, &size) == ERROR_SUCCESS &&
                        size == sizeof placement && placement.length == sizeof placement;
    if (!stored) {
        m_frame->show();
        return false;
    }

    // The ratio of the screen now to the screen then.
    double rx = 1.0, ry = 1.0;
    CRegKey general;
    DWORD cx = 0, cy = 0;
    const QSize screen = ScreenSize();
    if (general.Open(settingsKey, kGeneralKey, KEY_READ) == ERROR_SUCCESS &&
        general.QueryDWORDValue(kScreenWidth, cx) == ERROR_SUCCESS &&
        general.QueryDWORDValue(kScreenHeight, cy) == ERROR_SUCCESS && cx > 0 && cy > 0 && screen.isValid()) {
        // Example: a stored width of 1920 with a screen now 3840 wide gives rx = 2.0. A stored
        // width of 100 would give 38.4, which is clamped to 4.0.
        rx = std::clamp(static_cast<double>(screen.width()) / cx, kMinScale, kMaxScale);
        ry = std::clamp(static_cast<double>(screen.height()) / cy, kMinScale, kMaxScale);
    }

    // The frame's place first, while it is hidden.
    const QRect normal(QPoint(placement.left, placement.top),
                       QPoint(placement.right - 1, placement.bottom - 1));
    if (normal.width() > 0 && normal.height() > 0)
        m_frame->setGeometry(FitInto(normal, AvailableArea(m_frame)));

    // Then the panes: their arrangement, then each one's own place.
    std::vector<uint8_t> state;
    ULONG stateSize = 0;
    bool arranged = false;
    // The first query passes no buffer and only learns the size; the second reads the blob.
    // restoreState's answer decides whether the pane records must also do the docking.
    if (mainKey.QueryBinaryValue(kDockState, nullptr, &stateSize) == ERROR_SUCCESS && stateSize > 0) {
        state.resize(stateSize);
        if (mainKey.QueryBinaryValue(kDockState, state.data(), &stateSize) == ERROR_SUCCESS)
            arranged = m_frame->restoreState(
                QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(stateSize)));
    }
    CRegKey panesKey;
    const bool havePanes = panesKey.Open(mainKey, GetStateName(0), KEY_READ) == ERROR_SUCCESS;
    struct Sized {
        QDockWidget* pane;
        int width, height;
        bool side;
    };
    std::vector<Sized> sizes;
    for (std::size_t i = 0; havePanes && i < m_panes.size(); ++i) {
        QDockWidget* pane = m_panes[i];
        PanePlacement p;
        ULONG psize = sizeof p;
        if (!pane || panesKey.QueryBinaryValue(GetStateName(i), &p, &psize) != ERROR_SUCCESS ||
            psize != sizeof p || p.length != sizeof p)
            continue;
        // Only when the saved arrangement could not be applied do the pane records set floating,
        // dock area and visibility. An area that is none of the four sides leaves the pane's
        // docking as it was.
        if (!arranged) {
            if (p.floating) {
                pane->setFloating(true);
            } else if (IsDockArea(p.area)) {
                pane->setFloating(false);
                m_frame->addDockWidget(static_cast<Qt::DockWidgetArea>(p.area), pane);
            }
            pane->setVisible(p.visible != 0);
        }
        // Floating places are applied at once, scaled and fitted. Docked sizes are only collected,
        // because they can be given only after the frame has been laid out.
        if (p.floating && p.floatWidth > 0 && p.floatHeight > 0) {
            const QRect rect(Scale(p.floatX, rx), Scale(p.floatY, ry), Scale(p.floatWidth, rx),
                             Scale(p.floatHeight, ry));
            pane->setGeometry(FitInto(rect, AvailableArea(m_frame)));
        } else if (!p.floating && IsDockArea(p.area) && p.width > 0 && p.height > 0) {
            sizes.push_back({pane, Scale(p.width, rx), Scale(p.height, ry), IsSideArea(p.area)});
        }
    }

    if (placement.showCmd == SW_SHOWMAXIMIZED)
        m_frame->showMaximized();
    else
        m_frame->show();

    // Docked sizes take effect once the frame has its size: given then, when
    // the screen changed or the arrangement could not be taken.
    if (!sizes.empty() && (!arranged || rx != 1.0 || ry != 1.0)) {
        // The zero-delay timer runs after the show has gone through the event loop. The QPointer
        // skips the sizing if the frame is gone by then.
        QPointer<QMainWindow> frame = m_frame;
        QTimer::singleShot(0, m_frame, [frame, sizes] {
            if (!frame)
                return;
            QList<QDockWidget*> sidePanes, otherPanes;
            QList<int> widths, heights;
            for (const Sized& s : sizes) {
                // Panes hidden or floating by then are skipped. Side panes get their widths in one
                // horizontal resize. Then every visible docked pane, side ones included, gets its
                // height in one vertical resize.
                if (!s.pane->isVisible() || s.pane->isFloating())
                    continue;
                if (s.side) {
                    sidePanes.push_back(s.pane);
                    widths.push_back(s.width);
                }
            }
            if (!sidePanes.isEmpty())
                frame->resizeDocks(sidePanes, widths, Qt::Horizontal);
            for (const Sized& s : sizes) {
                if (s.pane->isVisible() && !s.pane->isFloating()) {
                    otherPanes.push_back(s.pane);
                    heights.push_back(s.height);
                }
            }
            if (!otherPanes.isEmpty())
                frame->resizeDocks(otherPanes, heights, Qt::Vertical);
        });
    }
    return true;
}

bool CWindowStateMgr::Store(CRegKey& settingsKey)
{
    if (!m_frame || !settingsKey.IsOpen())
        return false;
    // ok gathers every write's result, so one failed value makes Store answer false while the rest
    // are still written. Failing to create the main key or the panes key ends it at once.
    bool ok = true;
    CRegKey general;
    const QSize screen = ScreenSize();
    if (general.Create(settingsKey, kGeneralKey) == ERROR_SUCCESS) {
        ok &= general.SetDWORDValue(kScreenWidth, static_cast<DWORD>(std::max(0, screen.width()))) ==
              ERROR_SUCCESS;
        ok &= general.SetDWORDValue(kScreenHeight, static_cast<DWORD>(std::max(0, screen.height()))) ==
              ERROR_SUCCESS;
    } else {
        ok = false;
    }

    // A frame closed minimized comes back in its normal state.
    const Qt::WindowStates states = m_frame->windowState();
    WindowPlacement placement;
    placement.flags = (states & Qt::WindowMaximized) ? WPF_RESTORETOMAXIMIZED : 0;
    placement.showCmd = ((states & Qt::WindowMaximized) && !(states & Qt::WindowMinimized)) ? SW_SHOWMAXIMIZED
                                                                                            : SW_SHOWNORMAL;
    // The normal geometry is the place the frame goes back to from maximized; when Qt reports
    // none, the current geometry is used.
    QRect normal = m_frame->normalGeometry();
    if (!normal.isValid())
        normal = m_frame->geometry();
    placement.left = normal.left();
    placement.top = normal.top();
    // Right and bottom are stored as exclusive edges (left plus width), which Restore undoes by
    // taking one off.
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();

    CRegKey mainKey;
    if (mainKey.Create(settingsKey, kMainWindowKey) != ERROR_SUCCESS)
        return false;
    ok &= mainKey.SetBinaryValue(kPlacement, &placement, sizeof placement) == ERROR_SUCCESS;
    const QByteArray state = m_frame->saveState();
    ok &= mainKey.SetBinaryValue(kDockState, state.constData(), static_cast<ULONG>(state.size())) ==
          ERROR_SUCCESS;

    CRegKey panesKey;
    if (panesKey.Create(mainKey, GetStateName(0)) != ERROR_SUCCESS)
        return false;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const QDockWidget* pane = m_panes[i];
        if (!pane)
            continue;
        PanePlacement p;
        // A pane that is not docked in this frame records NoDockWidgetArea, which Restore's
        // IsDockArea rejects.
        p.area = static_cast<std::uint32_t>(m_frame->dockWidgetArea(const_cast<QDockWidget*>(pane)));
        p.floating = pane->isFloating() ? 1 : 0;
        p.visible = pane->isVisibleTo(m_frame) ? 1 : 0;
        p.width = pane->width();
        p.height = pane->height();
        // For a docked pane the floating fields keep their zero defaults, so Restore skips a
        // floating place for it.
        if (pane->isFloating()) {
            const QRect g = pane->geometry();
            p.floatX = g.x();
            p.floatY = g.y();
            p.floatWidth = g.width();
            p.floatHeight = g.height();
        }
        ok &= panesKey.SetBinaryValue(GetStateName(i), &p, sizeof p) == ERROR_SUCCESS;
    }
    return ok;
}

// A visible mark of the keyboard focus where the style draws none: a frame in
// the highlight colour inside the focused view, or around the menu bar's item
// while the keyboard works the menu bar. Like the style's own focus
// rectangles it shows once the keyboard has been used in the window, so a
// window worked with the mouse looks as it always did.
#pragma once

#include <QColor>

class QAbstractScrollArea;
class QKeyEvent;
class QPainter;
class QRect;
class QWidget;

// Width of the frame in pixels.
constexpr int kFocusFrameWidth = 2;

// The widget has the focus and its window shows where the focus is.
bool ShowsKeyboardFocus(const QWidget* widget);
// A key other than a lone modifier was pressed in the widget: from now on its
// window shows where the focus is (as a focus moved by Tab turns on).
void NoteKeyboardUse(QWidget* widget, const QKeyEvent* event);
// A frame kFocusFrameWidth pixels wide along the inside of rect.
void DrawFocusFrame(QPainter& painter, const QRect& rect, const QColor& color);
// For the end of a view's paint event: the frame along the inside of its
// viewport while the view shows its focus.
void PaintViewFocusFrame(QAbstractScrollArea* view);
// For the view's scrollContentsBy: a scroll moves the pixels drawn before,
// the frame with them, so the whole viewport is drawn again while it shows.
void UpdateViewFocusFrameAfterScroll(QAbstractScrollArea* view);

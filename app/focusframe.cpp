/*
 * Turns on the focus frame and draws it. NoteKeyboardUse sets the window's WA_KeyboardFocusChange
 * attribute on the first key that is not a lone modifier. ShowsKeyboardFocus tests that attribute
 * together with the widget's focus. The paint and scroll helpers draw or redraw a view's viewport
 * only while that holds.
 */
#include "app/focusframe.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include "app/palettecolors.h"

bool ShowsKeyboardFocus(const QWidget* widget)
{
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void NoteKeyboardUse(QWidget* widget, const QKeyEvent* event)
{
    // Lone modifiers are skipped, so Ctrl or Shift held with a mouse click leaves the frame off.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return;
    default:
        break;
    }
    QWidget* window = widget->window();
    if (window->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    // A scroll area draws in its viewport, so the viewport is the one updated.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(widget))
        view->viewport()->update();
    else
        widget->update();
}

void DrawFocusFrame(QPainter& painter, const QRect& rect, const QColor& color)
{
    // w is capped at half of each side so the opposite bands never overlap. For example, a rect 3
    // pixels high gives w = 1.
    const int w = std::min({kFocusFrameWidth, rect.width() / 2, rect.height() / 2});
    if (w <= 0)
        return;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), w), color);
    painter.fillRect(QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w), color);
    // The side bands start below the top band and end above the bottom band, so each corner is
    // filled only once.
    painter.fillRect(QRect(rect.left(), rect.top() + w, w, rect.height() - 2 * w), color);
    painter.fillRect(QRect(rect.right() - w + 1, rect.top() + w, w, rect.height() - 2 * w), color);
}

void PaintViewFocusFrame(QAbstractScrollArea* view)
{
    if (!ShowsKeyboardFocus(view))
        return;
    QWidget* viewport = view->viewport();
    const QPalette& palette = viewport->palette();
    QPainter painter(viewport);
    DrawFocusFrame(painter, viewport->rect(),
                   FocusFrameColor(palette, palette.color(QPalette::Base), palette.color(QPalette::Text)));
}

void UpdateViewFocusFrameAfterScroll(QAbstractScrollArea* view)
{
    if (ShowsKeyboardFocus(view))
        view->viewport()->update();
}

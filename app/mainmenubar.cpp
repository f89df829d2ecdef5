#include "app/mainmenubar.h"

#include <QMenu>
#include <QPainter>

#include "app/focusframe.h"
#include "app/palettecolors.h"

void CMainMenuBar::paintEvent(QPaintEvent* event)
{
    QMenuBar::paintEvent(event);
    // The menu bar takes the focus only while the keyboard works it.
    QAction* action = activeAction();
    if (!hasFocus() || !action)
        return;
    // An open menu's item is marked by the style.
    if (const QMenu* menu = action->menu(); menu && menu->isVisible())
        return;
    const QPalette& pal = palette();
    QPainter painter(this);
    DrawFocusFrame(painter, actionGeometry(action),
                   FocusFrameColor(pal, pal.color(QPalette::Window), pal.color(QPalette::WindowText)));
}

/*
 * Shows help pages in their own top-level QTextBrowser window and describes that window to screen
 * readers as a read-only, multi-line document with a caret and one selection. The accessible class
 * reads and moves the browser's own text cursor. Every offset it takes is clamped to [0,
 * characterCount()], and -2 and -1 stand for the caret and the end. Line, word and sentence ranges
 * come from Qt's boundary helper, run on a scratch cursor. ShowSource loads a page, shows and
 * raises the window and gives the text the focus, and Escape closes it.
 */
#include "app/helpwindow.h"

#include <algorithm>
#include <utility>

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include "app/accessibility.h"
#include "app/readabletext.h"
#include "res/resource.h"
#include "res/stringtable.h"

namespace {

// A read-only document with its text, caret and selection.
class CHelpWindowAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CHelpWindowAccessible(CHelpWindow* window) : QAccessibleWidget(window, QAccessible::Document) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the text interface is answered by this class; every other interface request goes to
        // the widget's default.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        // The whole plain text is the document's value; every other text kind (name, description)
        // comes from the widget.
        if (type == QAccessible::Value)
            return Edit()->toPlainText();
        return QAccessibleWidget::text(type);
    }

    // ---- Selection and caret
    void selection(int index, int* start, int* end) const override
    {
        const QTextCursor cursor = Edit()->textCursor();
        *start = *end = 0;
        // There is at most one selection, at index 0; any other index, or no selection, reports
        // the empty range 0..0.
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = Edit()->textCursor();
        cursor.clearSelection();
        Edit()->setTextCursor(cursor);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = Edit()->textCursor();
        // Setting the anchor first and then moving with KeepAnchor keeps the direction: start
        // above end gives a backward selection with the caret at end.
        cursor.setPosition(Bound(start));
        cursor.setPosition(Bound(end), QTextCursor::KeepAnchor);
        Edit()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = Edit()->textCursor();
        cursor.setPosition(Bound(position));
        Edit()->setTextCursor(cursor);
    }

    // ---- Text
    QString text(int start, int end) const override
    {
        start = Bound(start);
        end = Bound(end);
        // A reversed or empty range, even after clamping, gives an empty string rather than a
        // negative length to mid().
        return start < end ? Edit()->toPlainText().mid(start, end - start) : QString();
    }
    // QTextDocument counts the final paragraph separator, so one is taken off: text "ab" has a
    // document count of 3 and reports 2; an empty document's 1 becomes 0.
    int characterCount() const override { return std::max(0, Edit()->document()->characterCount() - 1); }

    // Lines are the lines as laid out, words and sentences as the text runs.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        *start = *end = -1;
        const int count = characterCount();
        offset = Offset(offset);
        // Offsets are checked after -2 and -1 are resolved, so other negative values and offsets
        // past the end answer empty with start and end at -1.
        if (offset < 0 || offset > count)
            return QString();
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = count;
            return text(0, count);
        }
        const auto [first, last] = Boundaries(offset, type);
        *start = first;
        *end = last;
        return text(first, last);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override
    {
        *start = *end = -1;
        offset = Offset(offset);
        if (offset < 0 || offset > characterCount() || type == QAccessible::NoBoundary)
            return QString();
        // Start of the unit that holds offset; at 0 there is nothing before it.
        const int at = Boundaries(offset, type).first;
        if (at <= 0)
            return QString();
        // The unit before is the one holding the character just before that start. Its end is cut
        // at that start, so the two ranges never overlap.
        const auto [first, last] = Boundaries(at - 1, type);
        *start = first;
        *end = std::min(last, at);
        return text(*start, *end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override
    {
        *start = *end = -1;
        const int count = characterCount();
        offset = Offset(offset);
        if (offset < 0 || offset > count || type == QAccessible::NoBoundary)
            return QString();
        // End of the unit that holds offset; the next unit is looked up from there.
        int at = Boundaries(offset, type).second;
        if (at <= offset) // the boundary stops short of a line's break
            at = offset + 1;
        // A next unit that would begin at or past the end of the text means there is none.
        if (at >= count)
            return QString();
        const auto [first, last] = Boundaries(at, type);
        *start = std::max(first, at);
        *end = last;
        return text(*start, *end);
    }

    // ---- Geometry
    QRect characterRect(int offset) const override
    {
        const QTextBlock block = Edit()->document()->findBlock(Bound(offset));
        const QTextLayout* layout = block.layout();
        if (!block.isValid() || !layout)
            return QRect();
        // Position inside the block, which is what the block's layout and its lines count in.
        const int inBlock = Bound(offset) - block.position();
        const QTextLine line = layout->lineForTextPosition(inBlock);
        if (!line.isValid())
            return QRect();
        const qreal x = line.cursorToX(inBlock);
        // The width runs to the next cursor position. The block's last position (its separator)
        // gets a width of 1. min and abs keep the rectangle right-side up when the next position
        // lies to the left, as in right-to-left text.
        const qreal next = inBlock < block.length() - 1 ? line.cursorToX(inBlock + 1) : x + 1;
        // Lines lie in their layout, the layout in the document, the document
        // scrolled in the viewport.
        const QPointF at = layout->position() + QPointF(std::min(x, next), line.y());
        // Layout positions are document coordinates, so the scroll offsets are subtracted before
        // mapping from the viewport to the screen.
        const QPoint scroll(Edit()->horizontalScrollBar()->value(), Edit()->verticalScrollBar()->value());
        const QRect local = QRectF(at, QSizeF(std::max<qreal>(1, std::abs(next - x)), line.height()))
                                .toAlignedRect()
                                .translated(-scroll);
        return QRect(Edit()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = Edit()->viewport()->mapFromGlobal(point);
        // A point outside the visible viewport has no offset (-1), even if text lies there after
        // scrolling.
        if (!Edit()->viewport()->rect().contains(local))
            return -1;
        return Edit()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int start, int end) override
    {
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(Bound(start));
        const QRect first = Edit()->cursorRect(cursor);
        cursor.setPosition(Bound(end));
        const QRect last = Edit()->cursorRect(cursor);
        QScrollBar* bar = Edit()->verticalScrollBar();
        const int height = Edit()->viewport()->height();
        // cursorRect is in viewport coordinates. The view scrolls only when the start is above the
        // viewport or the end below it, and then it puts the start at the top. Example:
        // first.top() of -40 moves the bar up by 40.
        if (first.top() < 0 || last.bottom() > height)
            bar->setValue(bar->value() + first.top());
    }
    QString attributes(int offset, int* start, int* end) const override
    {
        // No attributes: the whole text is one run.
        *start = 0;
        *end = characterCount();
        (void)offset;
        return QString();
    }

private:
    // The accessible is made only for a CHelpWindow, so the widget is cast back to it.
    CHelpWindow* Edit() const { return static_cast<CHelpWindow*>(widget()); }
    int Bound(int offset) const { return std::clamp(offset, 0, characterCount()); }
    // -2 is the caret, -1 the end of the text.
    int Offset(int offset) const
    {
        if (offset == -2)
            return cursorPosition();
        if (offset == -1)
            return characterCount();
        // Any other value, negative ones included, passes through for the callers' range checks.
        return offset;
    }
    std::pair<int, int> Boundaries(int offset, QAccessible::TextBoundaryType type) const
    {
        // A fresh cursor on the document, so finding boundaries never moves the user's caret or
        // selection.
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(Bound(offset));
        const auto [first, last] = QAccessible::qAccessibleTextBoundaryHelper(cursor, type);
        // The helper's ends are clamped as well, because they may fall on the final paragraph
        // separator, which characterCount leaves out.
        return {Bound(first), Bound(last)};
    }
};

} // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QTextBrowser(parent)
{
    // Registered before anything else so that screen readers see the window through
    // MakeHelpWindowAccessible.
    InstallAccessibleFactory();
    // Qt::Window makes the browser a top-level window of its own although it has a parent.
    setWindowFlags(Qt::Window);
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(LoadResQString(IDS_HELP_TITLE));
    // External links are handed to the system's browser instead of being loaded into this window.
    setOpenExternalLinks(true);
    resize(720, 560);
}

void CHelpWindow::ShowSource(const QUrl& url)
{
    setSource(url, QTextDocument::HtmlResource);
    show();
    // Made readable once shown: before, the caret at the start would keep the
    // page from scrolling to its anchor.
    if (!m_readable) {
        MakeKeyboardReadable(this);
        m_readable = true;
    }
    raise();
    activateWindow();
    // A window of text alone: the text has the focus (Qt gives a new window
    // none of its own, and a screen reader would hear nothing).
    setFocus(Qt::ActiveWindowFocusReason);
}

void CHelpWindow::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Only a bare Escape (the keypad flag allowed) closes; Escape with any other modifier, and all
    // other keys, go to the browser.
    if (event->key() == Qt::Key_Escape && (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier)) {
        close();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

QAccessibleInterface* MakeHelpWindowAccessible(CHelpWindow* window)
{
    // A new interface on every call; the pointer is handed to the caller.
    return new CHelpWindowAccessible(window);
}

#include "app/readabletext.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/accessibility.h"
#include "app/focusframe.h"

namespace {

// Draws the caret of its text while the window shows the keyboard focus.
template <class Text>
class CCaretShower : public QObject {
public:
    explicit CCaretShower(Text* text) : QObject(text), m_text(text), m_width(text->cursorWidth())
    {
        text->setCursorWidth(0);
        text->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_text)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            NoteKeyboardUse(m_text, static_cast<QKeyEvent*>(event));
            Update();
            break;
        case QEvent::FocusIn: {
            Update();
            // Qt announces the text as it takes the focus; the hook hears it too.
            QAccessibleEvent focus(m_text, QAccessible::Focus);
            MirrorAccessibleEvent(&focus);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void Update()
    {
        const int width = ShowsKeyboardFocus(m_text) ? m_width : 0;
        if (m_text->cursorWidth() != width)
            m_text->setCursorWidth(width);
    }

    Text* m_text;
    int m_width;
};

template <class Text>
void MakeReadable(Text* text)
{
    if (!text)
        return;
    // Keyboard selection brings the caret; editing stays off.
    Qt::TextInteractionFlags flags = text->textInteractionFlags();
    flags.setFlag(Qt::TextEditable, false);
    text->setTextInteractionFlags(flags | Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    new CCaretShower<Text>(text);
    // Qt tells screen readers of every move of the caret; the hook hears it too.
    QObject::connect(text, &Text::cursorPositionChanged, text, [text] {
        QAccessibleTextCursorEvent moved(text, text->textCursor().position());
        MirrorAccessibleEvent(&moved);
    });
}

} // namespace

void MakeKeyboardReadable(QPlainTextEdit* text)
{
    MakeReadable(text);
}

void MakeKeyboardReadable(QTextEdit* text)
{
    MakeReadable(text);
}

// The help window: the help file's HTML in a window of its own. Screen
// readers see a document that the keyboard reads with a caret; it takes the
// focus when it opens and Escape closes it.
#pragma once

#include <QTextBrowser>

class QAccessibleInterface;
class QUrl;

class CHelpWindow : public QTextBrowser {
    Q_OBJECT

public:
    explicit CHelpWindow(QWidget* parent);

    // Shows the page (and its anchor) in front, with the focus.
    void ShowSource(const QUrl& url);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_readable = false;
};

// The document as screen readers see it.
QAccessibleInterface* MakeHelpWindowAccessible(CHelpWindow* window);

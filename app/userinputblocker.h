// Swallows the user's input for as long as it exists, so that nothing the
// user does can start new work while the program waits inside a step. The
// event loop's ExcludeUserInputEvents holds back input that arrives from the
// window system; this also catches input that is delivered directly, and
// lets one window (the progress dialog, whose Close stops the work) through.
#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

class CUserInputBlocker : public QObject {
public:
    explicit CUserInputBlocker(QWidget* allowed = nullptr);
    ~CUserInputBlocker() override;
    CUserInputBlocker(const CUserInputBlocker&) = delete;
    CUserInputBlocker& operator=(const CUserInputBlocker&) = delete;

    static bool IsUserInput(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsAllowed(QObject* receiver) const;

    QPointer<QWidget> m_allowed;
};

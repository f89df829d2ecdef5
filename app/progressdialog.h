// The modeless window in which a batch shows its progress: a status line with
// the file being processed, a progress bar and a read-only log. It stays open
// after the batch until the user closes it; closing it tells the owner first
// (WM_USER_PROGRESS_CLOSED), which stops a running batch, and only then does
// the window go. The object lives on; the next Create makes a new window.
#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

class CProgressDialog {
public:
    static constexpr int kResourceId = 204;
    static constexpr int kCloseId = 2; // IDCANCEL
    static constexpr int kProgressId = 1010;
    static constexpr int kStatusId = 1011;
    static constexpr int kLogId = 1077;

    CProgressDialog();
    ~CProgressDialog();
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // The owner's handler of WM_USER_PROGRESS_CLOSED.
    void SetClosedHandler(std::function<void()> handler) { m_closedHandler = std::move(handler); }

    // Makes the (hidden) window owned by owner; without the log it is shorter
    // by the log's height. Answers the window, null when there already is one.
    QDialog* Create(QWidget* owner, bool showLog = true);
    bool IsWindow() const { return !m_window.isNull(); }
    QDialog* GetWindow() const { return m_window.data(); }

    // The operations do nothing while there is no window.
    void Show();
    void SetRange(int lower, int upper);
    void StepIt();
    void SetStatusText(const std::string& text);
    void AppendText(const std::string& text);
    void AppendNewLine();
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Close, Enter, Escape and the caption's close box: the owner is told and
    // waited for, then the window goes.
    void OnCloseCmd();

    // What the window shows (tests).
    QString GetLogText() const;
    QString GetStatusText() const;
    int GetPosition() const;
    int GetMinimum() const;
    int GetMaximum() const;

private:
    friend class CProgressWindow;

    QPointer<QDialog> m_window;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_close = nullptr;
    int m_lower = 0; // the range as set; the bar's own is never empty
    int m_upper = 0;
    bool m_showLog = true;
    bool m_closing = false;
    std::function<void()> m_closedHandler;
};

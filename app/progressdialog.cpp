#include "app/progressdialog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/readabletext.h"
#include "res/resource.h"
#include "res/stringtable.h"

namespace {

QString IdName(int id)
{
    return QStringLiteral("idc_%1").arg(id);
}

} // namespace

// The window of dialog resource 204. Every way of closing it (Enter, Escape,
// the Close button, the caption's close box) ends in OnCloseCmd.
class CProgressWindow : public QDialog {
public:
    CProgressWindow(CProgressDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}

    void accept() override { m_owner->OnCloseCmd(); }
    void reject() override { m_owner->OnCloseCmd(); }

private:
    CProgressDialog* m_owner;
};

CProgressDialog::CProgressDialog() = default;

CProgressDialog::~CProgressDialog()
{
    delete m_window.data();
}

QDialog* CProgressDialog::Create(QWidget* owner, bool showLog)
{
    if (m_window)
        return nullptr;
    m_showLog = showLog;
    m_closing = false;
    auto* window = new CProgressWindow(this, owner);
    window->setObjectName(QStringLiteral("CProgressDialog"));
    window->setWindowTitle(LoadResQString(IDS_PROGRESS_CAPTION));
    window->setModal(false);
    window->setSizeGripEnabled(false);

    // Dialog units of the template (240 x 180) through the dialog font.
    const QFontMetrics metrics(window->font());
    const auto unitsX = [&](int units) { return units * metrics.averageCharWidth() / 4; };
    const auto unitsY = [&](int units) { return units * metrics.height() / 8; };

    m_status = new QLabel(window);
    m_status->setObjectName(IdName(kStatusId));
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_status->setMinimumHeight(unitsY(19));
    m_status->setTextFormat(Qt::PlainText);

    m_progress = new QProgressBar(window);
    m_progress->setObjectName(IdName(kProgressId));
    m_progress->setTextVisible(false);
    m_lower = 0;
    m_upper = 100;
    m_progress->setRange(m_lower, m_upper);
    m_progress->setValue(0);
    m_progress->setFixedHeight(unitsY(14));
    m_progress->setAccessibleName(QStringLiteral("Progress"));

    m_log = new QPlainTextEdit(window);
    m_log->setObjectName(IdName(kLogId));
    m_log->setReadOnly(true);
    m_log->setUndoRedoEnabled(false);
    // The keys move a caret through the log, so each line can be read out.
    MakeKeyboardReadable(m_log);
    // A long line (a path with its reason) wraps at the log's width, so that
    // all of it is read without scrolling sideways; a long word wraps anywhere.
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_log->setMinimumHeight(unitsY(114));
    m_log->setAccessibleName(QStringLiteral("Log"));

    m_close = new QPushButton(LoadResQString(IDS_PROGRESS_CLOSE), window);
    m_close->setObjectName(IdName(kCloseId));
    m_close->setDefault(true);
    m_close->setFixedWidth(unitsX(50));
    QObject::connect(m_close, &QPushButton::clicked, window, [this] { OnCloseCmd(); });

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(unitsX(4), unitsY(3), unitsX(4), unitsY(4));
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_log, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    QSize size(unitsX(240), unitsY(180));
    if (!m_showLog) {
        // Shorter by the log's height; the Close button right below the bar.
        m_log->hide();
        size.setHeight(size.height() - unitsY(114) - layout->spacing());
    }
    window->resize(size);
    m_window = window;
    return window;
}

void CProgressDialog::Show()
{
    if (!m_window)
        return;
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void CProgressDialog::SetRange(int lower, int upper)
{
    if (!m_window)
        return;
    // The position stays within the new range; it is never set anew.
    const int position = m_progress->value() < m_progress->minimum() ? lower : m_progress->value();
    m_lower = lower;
    m_upper = std::max(lower, upper);
    // An empty range (a batch without rows) would turn the bar into a busy
    // indicator that runs on after the batch: it shows an empty bar instead.
    m_progress->setRange(m_lower, m_upper > m_lower ? m_upper : m_lower + 1);
    m_progress->setValue(std::clamp(position, m_lower, m_upper));
}

void CProgressDialog::StepIt()
{
    if (!m_window)
        return;
    // Past the end the bar starts over, as the progress control does.
    int next = m_progress->value() + 1;
    if (next > m_upper)
        next = m_lower + (next - m_upper - 1);
    m_progress->setValue(next);
}

void CProgressDialog::SetStatusText(const std::string& text)
{
    if (m_window)
        m_status->setText(QString::fromStdString(text));
}

void CProgressDialog::AppendText(const std::string& text)
{
    if (!m_window)
        return;
    QTextCursor cursor = m_log->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromStdString(text));
    m_log->setTextCursor(cursor);
    m_log->ensureCursorVisible();
}

void CProgressDialog::AppendNewLine()
{
    AppendText("\n");
}

void CProgressDialog::AppendFormat(const char* format, ...)
{
    if (!m_window || !format)
        return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        AppendText(std::string(buffer.data(), static_cast<std::size_t>(length)));
    }
    va_end(again);
}

void CProgressDialog::OnCloseCmd()
{
    if (!m_window || m_closing)
        return;
    m_closing = true;
    // The owner stops a running batch and waits for it; its end still writes
    // into this window's log.
    if (m_closedHandler)
        m_closedHandler();
    if (QDialog* window = m_window.data()) {
        m_window = nullptr;
        window->hide();
        window->deleteLater();
    }
    m_status = nullptr;
    m_progress = nullptr;
    m_log = nullptr;
    m_close = nullptr;
    m_closing = false;
}

QString CProgressDialog::GetLogText() const
{
    return m_window ? m_log->toPlainText() : QString();
}

QString CProgressDialog::GetStatusText() const
{
    return m_window ? m_status->text() : QString();
}

int CProgressDialog::GetPosition() const
{
    return m_window ? m_progress->value() : 0;
}

int CProgressDialog::GetMinimum() const
{
    return m_window ? m_lower : 0;
}

int CProgressDialog::GetMaximum() const
{
    return m_window ? m_upper : 0;
}

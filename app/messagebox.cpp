/*
 * Sends every message box through one function that either hands the request to a test hook or
 * shows a modal QMessageBox built from the shell-style MB_* flags, and maps the clicked button
 * back to an ID* answer. The hook lives in a function-local static that AppMessageBox reads and
 * SetMessageBoxHook swaps. ErrorBoxReporter wraps AppMessageBox for callers that have only a text.
 */
#include "app/messagebox.h"

#include <utility>

#include <QMessageBox>
#include <QPointer>

#include "res/resource.h"
#include "res/stringtable.h"

namespace {

MessageBoxHook& CurrentMessageBoxHook()
{
    // Built on first use and empty until a hook is set; an empty std::function tests false, so the
    // real box is shown.
    static MessageBoxHook hook;
    return hook;
}

} // namespace

int AppMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    const MessageBoxRequest request{
        owner, text, caption.isEmpty() ? LoadResQString(IDS_MESSAGEBOX_CAPTION) : caption, type};
    // The hook gets the caption after the default has been filled in.
    if (const MessageBoxHook& hook = CurrentMessageBoxHook())
        return hook(request);

    QMessageBox box(owner);
    box.setWindowTitle(request.caption);
    box.setText(text);
    // The high nibble picks the icon and the low one the buttons: MB_ICONERROR | MB_YESNO (0x14)
    // gives Critical with Yes and No. Any other nibble gives no icon, or Ok alone.
    switch (type & 0xF0u) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (type & 0x0Fu) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    // Any other result, Cancel included, answers IDCANCEL.
    default:
        return IDCANCEL;
    }
}

std::function<void(const std::string& text)> ErrorBoxReporter(QWidget* owner)
{
    // The QPointer turns null once the owner is destroyed, so later reports show a box without an
    // owner.
    return [owner = QPointer<QWidget>(owner)](const std::string& text) {
        AppMessageBox(owner.data(), QString::fromStdString(text), QString(), MB_ICONERROR);
    };
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(CurrentMessageBoxHook(), std::move(hook));
}

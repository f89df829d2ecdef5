// Every message box of the program goes through AppMessageBox, so that tests
// can answer it in place of the user.
#pragma once

#include <functional>
#include <string>

#include <QString>

class QWidget;

// Buttons and icons (MB_*), the shell's values.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

// Answers (ID*).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest {
    QWidget* owner;
    QString text;
    QString caption; // the default caption when none was given
    unsigned type;
};

// Shows a modal message box; an empty caption gives the default "Error".
int AppMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type);

// A reporter for layers that show no windows themselves: each report becomes
// an error box over the owner (while it lives).
std::function<void(const std::string& text)> ErrorBoxReporter(QWidget* owner);

using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
// Tests answer message boxes through a hook; returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

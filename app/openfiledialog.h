// The open-file dialog of the import commands, with a hook through which tests
// choose the file in place of the user.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QString>

class QWidget;

struct OpenFileDialogRequest {
    QWidget* owner = nullptr;
    // Pairs of a filter's text and its pattern ("XML Files (*.xml)", "*.xml").
    std::vector<std::pair<QString, QString>> filters;
    QString defaultExtension; // without the dot; also the kind of file (GetFileDialogFolder)
    // Where the dialog opens. Given by the caller as a wish; the folder chosen
    // last for the same kind wins (GetFileDialogFolder), and the hook sees the
    // folder the dialog opens in.
    QString folder;
};

// Runs the dialog modally over the owner for an existing file; the chosen
// path (its folder is remembered for the kind), or an empty text when the
// user cancelled.
QString RunOpenFileDialog(const OpenFileDialogRequest& request);

using OpenFileDialogHook = std::function<QString(const OpenFileDialogRequest&)>;
// Returns the previous hook.
OpenFileDialogHook SetOpenFileDialogHook(OpenFileDialogHook hook);

/*
 * Runs the open-file dialog for an existing file, or a test hook in its place, between a lookup
 * and a store of the folder remembered for each kind of file. RunOpenFileDialog puts the
 * remembered folder into a copy of the request, and RunDialog either calls the hook held in a
 * function-local static or builds a QFileDialog from that copy. The chosen path then goes back to
 * be remembered.
 */
#include "app/openfiledialog.h"

#include <QFileDialog>
#include <QStringList>

#include "app/editing/dialogtemplate.h"
#include "app/editing/filedialog.h"

namespace {

OpenFileDialogHook& CurrentOpenFileDialogHook()
{
    static OpenFileDialogHook hook;
    return hook;
}

QString RunDialog(const OpenFileDialogRequest& request)
{
    if (const OpenFileDialogHook& hook = CurrentOpenFileDialogHook())
        return hook(request);
    QFileDialog dialog(GetDialogOwner(request.owner), QString(), request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& [text, pattern] : request.filters) {
        // Qt takes the patterns from the text's parentheses: they are there already.
        filters << (text.contains(pattern) ? text : text + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(request.defaultExtension);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    // A cancelled dialog and an empty selection both give an empty text.
    return files.isEmpty() ? QString() : files.front();
}

} // namespace

QString RunOpenFileDialog(const OpenFileDialogRequest& request)
{
    // The hook sees the folder after the remembered one has replaced the caller's wish.
    OpenFileDialogRequest shown = request;
    shown.folder = GetFileDialogFolder(request.defaultExtension, request.folder);
    const QString path = RunDialog(shown);
    RememberFileDialogFolder(request.defaultExtension, path);
    return path;
}

OpenFileDialogHook SetOpenFileDialogHook(OpenFileDialogHook hook)
{
    return std::exchange(CurrentOpenFileDialogHook(), std::move(hook));
}

#include "app/openfiledialog.h"

#include <QFileDialog>
#include <QStringList>

#include "app/editing/dialogtemplate.h"

namespace {

OpenFileDialogHook& Hook()
{
    static OpenFileDialogHook hook;
    return hook;
}

} // namespace

QString RunOpenFileDialog(const OpenFileDialogRequest& request)
{
    if (const OpenFileDialogHook& hook = Hook())
        return hook(request);
    QFileDialog dialog(GetDialogOwner(request.owner));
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
    return files.isEmpty() ? QString() : files.front();
}

OpenFileDialogHook SetOpenFileDialogHook(OpenFileDialogHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

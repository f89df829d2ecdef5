/*
 * Builds the context menu of one path and carries out its commands. QueryContextMenu adds up to
 * four actions, each with an id counted up from first. TrackPopupMenu shows the menu and answers
 * the chosen id. The caller passes that id minus first to InvokeCommand, which opens, reveals,
 * copies or trashes the stored path. One hook, shared by every caller, can answer in place of the
 * popup.
 */
#include "app/platform/shellmenu.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

#include "app/platform/errortext.h"
#include "app/platform/trash.h"
#include "imilib/imiconvert.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

TrackPopupMenuHook& PopupHook()
{
    // Empty until SetTrackPopupMenuHook installs one.
    static TrackPopupMenuHook hook;
    return hook;
}

QString DecodePath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ParentFolder(const std::string& path)
{
    const std::string folder = GetPathFolder(path);
    // A trailing slash is dropped unless the folder is just "/", and an empty folder becomes "/".
    if (folder.size() > 1 && folder.back() == '/')
        return folder.substr(0, folder.size() - 1);
    return folder.empty() ? std::string("/") : folder;
}

// Texts in Verb order: entry verb labels the action whose id is first + verb.
constexpr int kVerbTexts[CShellContextMenu::VERB_COUNT] = {
    IDS_SHELL_OPEN,
    IDS_SHELL_OPEN_FOLDER,
    IDS_SHELL_TRASH,
    IDS_SHELL_COPY_PATH,
};

} // namespace

CShellContextMenu::CShellContextMenu(std::string path, FailureReport reportFailure)
    : m_path(std::move(path)), m_reportFailure(std::move(reportFailure))
{}

HRESULT CShellContextMenu::QueryContextMenu(QMenu* menu, unsigned index, unsigned first, unsigned last,
                                            unsigned)
{
    if (!menu || last < first)
        return E_INVALIDARG;
    const unsigned room = last - first + 1;
    // Only as many verbs as there are ids: first 100 and last 101 give room 2, so only Open and
    // Open containing folder are added.
    const unsigned count = room < VERB_COUNT ? room : static_cast<unsigned>(VERB_COUNT);
    const QList<QAction*> existing = menu->actions();
    // An index past the end gives a null anchor, so the actions are appended.
    QAction* before = index < static_cast<unsigned>(existing.size()) ? existing[index] : nullptr;
    for (unsigned verb = 0; verb < count; ++verb) {
        auto* action = new QAction(LoadResQString(kVerbTexts[verb]), menu);
        action->setData(static_cast<int>(first + verb));
        menu->insertAction(before, action);
    }
    return MakeSuccessCode(static_cast<int>(count));
}

HRESULT CShellContextMenu::InvokeCommand(unsigned verb)
{
    switch (verb) {
    case VERB_OPEN:
        return OpenPathWithProgram(m_path) ? S_OK : E_FAIL;
    case VERB_OPEN_FOLDER:
        return OpenPathWithProgram(ParentFolder(m_path)) ? S_OK : E_FAIL;
    case VERB_COPY_PATH:
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(DecodePath(m_path));
            return S_OK;
        }
        return E_FAIL;
    case VERB_TRASH: {
        const HRESULT hr = Platform::MoveToTrash(m_path);
        if (Failed(hr)) {
            std::string text = LoadResString(IDS_SHELL_TRASH_FAILED);
            // The first %s gets the path and the second the error text. The second search starts
            // after the inserted path, so a %s inside the path is not taken for it.
            const std::size_t first = text.find("%s");
            if (first != std::string::npos) {
                text.replace(first, 2, m_path);
                const std::size_t second = text.find("%s", first + m_path.size());
                if (second != std::string::npos)
                    text.replace(second, 2, GetErrorText(static_cast<std::uint32_t>(hr)));
            }
            if (m_reportFailure)
                m_reportFailure(text);
        }
        return hr;
    }
    default:
        return E_INVALIDARG;
    }
}

int TrackPopupMenu(QMenu* menu, const QPoint& screenPoint)
{
    if (!menu)
        return 0;
    // A set hook answers instead, and the menu is never shown.
    if (const TrackPopupMenuHook& hook = PopupHook())
        return hook(menu, screenPoint);
    QAction* chosen = menu->exec(screenPoint);
    // An action with id 0 cannot be told apart from no choice.
    return chosen ? chosen->data().toInt() : 0;
}

TrackPopupMenuHook SetTrackPopupMenuHook(TrackPopupMenuHook hook)
{
    return std::exchange(PopupHook(), std::move(hook));
}

bool OpenPathWithProgram(const std::string& path)
{
    if (path.empty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(DecodePath(path)));
}

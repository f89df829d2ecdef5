/*
 * Writes the registry's tag texts to an XML tags file, reads hand-edited titles and descriptions
 * back from it, and chooses which file to read and which to write. SaveTagsFile walks the registry
 * nodes and writes one tag element for each, holding its hexadecimal id, path name, title and
 * description, plus flag text for tag nodes. LoadTagsFile reads those elements back and sets
 * titles and descriptions on the nodes their ids find. The two share m_keptTagsFiles: a file that
 * LoadTagsFile could not read, or whose root is not "tags", is recorded there and SaveTagsFile
 * then refuses to overwrite it, so the load must run before the save.
 */
#include "imilib/tagsfile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QStandardPaths>

#include "imilib/imiconvert.h"
#include "imilib/imiinit.h"
#include "imilib/imixml.h"
#include "imilib/tagsregistryserver.h"

namespace IMILib {

namespace {

constexpr const char* kTagsRoot = "tags";
constexpr const char* kTag = "tag";

std::string IdText(ImiTagId id)
{
    char text[16];
    // Eight zero-padded hexadecimal digits after "0x": id 0x01020003 gives "0x01020003", ten
    // characters plus the terminator, which fits the 16-byte buffer.
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(id));
    return text;
}

// "0x" (lower-case x) and hexadecimal digits; what follows the digits is ignored.
bool ParseIdText(const std::string& text, ImiTagId& id)
{
    // from_chars in base 16 takes either letter case: "0x1A2b" gives 0x1a2b, while "0X10" and "0x"
    // are refused, and "0x100000000" is refused as wider than 32 bits.
    if (text.size() < 3 || text[0] != '0' || text[1] != 'x')
        return false;
    std::uint64_t value = 0;
    const char* first = text.data() + 2;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value, 16);
    if (ec != std::errc() || end == first || value > 0xFFFFFFFFu)
        return false;
    id = static_cast<ImiTagId>(value);
    return true;
}

// One spelling per file, so that "a/../b.tags" and "b.tags" are the same file.
std::string SamePathKey(const std::string& path)
{
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and normalises the rest, so the
    // file itself need not exist; on an error the path is kept as given, and two spellings of it
    // may then compare unequal.
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    // Any error, such as a missing file or a missing permission, counts as absent; a folder or
    // another file that is not regular also counts as absent.
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

bool CTagsRegistryServer::SaveTagsFile(const std::string& path) const
{
    if (path.empty() || !m_root)
        return false;
    // The lookup uses the same normalised key that LoadTagsFile stored, so a kept file is
    // recognised under any spelling of its path.
    if (std::find(m_keptTagsFiles.begin(), m_keptTagsFiles.end(), SamePathKey(path)) !=
        m_keptTagsFiles.end()) {
        ImiLogMessage(ImiLogLevel::Warning, "tags",
                      path + " could not be read at start-up and is left as it is");
        return false;
    }
    CImiXmlDoc doc;
    if (Failed(ImiXmlNewDocument(doc, kTagsRoot)))
        return false;
    xmlNodePtr root = doc.GetRoot();
    // Any failed XML step returns before ImiXmlSaveFile runs, so a save that fails half way leaves
    // the file on disk as it was.
    for (CTagsRegNodeIterator it(m_root, IMI_RUNTIME_CLASS(CTagsRegNode)); it.IsValid(); it.MoveNext()) {
        const CImiRef<CTagsRegNode> node = it.GetCurrent();
        const std::string nodePath = GetNodePath(node);
        xmlNodePtr tag = ImiXmlAddElement(root, kTag);
        // The id is worked out from the node's path through GetIdByPath and is not stored on the
        // node; the name element holds that path, which LoadTagsFile does not read back.
        if (!tag || !ImiXmlSetAttribute(tag, "id", IdText(GetIdByPath(nodePath))) ||
            !ImiXmlAddTextElement(tag, "name", nodePath) ||
            !ImiXmlAddTextElement(tag, "title", node->GetTitle()) ||
            !ImiXmlAddTextElement(tag, "description", node->GetDescription()))
            return false;
        if (node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeTag))) {
            const auto* t = static_cast<const CTagsRegNodeTag*>(node.Get());
            if (!ImiXmlAddTextElement(tag, "flag", TagFlagsToText(t->GetFlags())))
                return false;
        }
    }
    // The user's data folder may not exist yet.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Errors from create_directories are ignored here; the only result reported is that of the
    // save below.
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    return Succeeded(ImiXmlSaveFile(doc, path));
}

bool CTagsRegistryServer::LoadTagsFile(const std::string& path)
{
    CImiXmlDoc doc;
    const HRESULT hr = ImiXmlReadFile(path, doc);
    if (Failed(hr)) {
        // A file that is there but unreadable may hold titles typed by hand:
        // it must not be replaced by the registry's texts at close.
        if (hr != HResultFromErrno(ENOENT) && hr != HResultFromErrno(ENOTDIR))
            m_keptTagsFiles.push_back(SamePathKey(path));
        return false;
    }
    xmlNodePtr root = doc.GetRoot();
    if (!root || ImiXmlGetName(root) != kTagsRoot) {
        // Not our file: nothing to take from it, and nothing to overwrite it with.
        m_keptTagsFiles.push_back(SamePathKey(path));
        return true;
    }
    // Mended by hand since it was last read: ours to write again.
    std::erase(m_keptTagsFiles, SamePathKey(path));
    // A duplicate title or description element overrides the one before it, and an empty or
    // missing description still replaces the node's own.
    for (xmlNodePtr entry : ImiXmlChildElements(root, kTag)) {
        std::string idText;
        ImiTagId id = 0;
        if (!ImiXmlGetAttribute(entry, "id", idText) || !ParseIdText(idText, id))
            continue;
        std::string title;
        std::string description;
        for (xmlNodePtr child : ImiXmlChildElements(entry)) {
            const std::string name = ImiXmlGetName(child);
            if (name == "title")
                title = ImiXmlGetText(child);
            else if (name == "description")
                description = ImiXmlGetText(child);
        }
        // An entry whose title is empty leaves its node untouched.
        if (title.empty())
            continue;
        // Only tag-level ids find nodes: families and groups keep their texts.
        const CImiRef<CTagsRegNode> node = FindNodeByIds(
            {static_cast<int>(id >> 24), static_cast<int>((id >> 16) & 0xFF), static_cast<int>(id & 0xFFFF)});
        if (!node)
            continue;
        // The texts may have been typed by hand, so they are made valid UTF-8 before they reach
        // the node.
        node->SetTitle(ToValidUtf8(title));
        node->SetDescription(ToValidUtf8(description));
    }
    return true;
}

TagsFileLocation GetTagsFileLocation(const std::string& executablePath, const std::string& dataFolder)
{
    const std::string userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    // Both paths stay empty, and SaveTagsFile refuses an empty path, so nothing is written.
    if (userFolder.empty())
        return {};
    const std::string name = GetPathFileName(executablePath) + ".tags";
    const std::string user = userFolder + "/Vantorne/Orvella/" + name;
    if (FileExists(user))
        return {user, user};
    if (!dataFolder.empty() && FileExists(dataFolder + "/" + name))
        return {dataFolder + "/" + name, user};
    // This path is the full executable path with ".tags" appended, not a file in its folder:
    // "/opt/app/viewer" gives "/opt/app/viewer.tags".
    if (FileExists(executablePath + ".tags"))
        return {executablePath + ".tags", user};
    // When no file exists anywhere, the user's file is named for both paths, so the first save
    // creates it.
    return {user, user};
}

} // namespace IMILib

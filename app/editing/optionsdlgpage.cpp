/*
 * Implements the page base's button wiring and the TagLists helpers, which keep an available list
 * of one group's tags and a chosen list of tags in step. Every item keeps its tag id in
 * Qt::UserRole: AddItem writes it, and ItemId, FindId and Ids read it back. FillGroups and
 * TagsOfGroup turn registry containers into group ids and back again. FillAvailable fills the
 * available list and then marks the chosen ids as its selection, and Synchronise carries the
 * user's selection back into the chosen list. Bulk changes run under CListUpdate, so the widget
 * neither repaints nor sends signals part way through.
 */
#include "app/editing/optionsdlgpage.h"

#include <unordered_map>
#include <unordered_set>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "imilib/tagsregistry.h"
#include "imilib/tagsregnode.h"

using namespace IMILib;

COptionsDlgPage::COptionsDlgPage(int resourceId) : CDlgPage(resourceId) {}

COptionsDlgPage::~COptionsDlgPage() = default;

void COptionsDlgPage::ConnectButtons(std::initializer_list<int> ids)
{
    for (int id : ids) {
        // qobject_cast gives null for an id with no control or with a control that is not a
        // button, so such ids are skipped. The lambda captures id by value, so each button reports
        // its own id.
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }
}

// ---- Tag lists ---------------------------------------------------------------------------------

namespace TagLists {

namespace {

// The list's items without the redraw and the selection notices in between.
class CListUpdate {
public:
    // Members start in declaration order, so the blocker is already active and the earlier updates
    // state is saved before the body turns updates off. The destructor restores the saved state,
    // not true, so a nested update leaves the outer one's setting as it was.
    explicit CListUpdate(QListWidget* list) : m_list(list), m_block(list), m_updates(list->updatesEnabled())
    {
        m_list->setUpdatesEnabled(false);
    }
    ~CListUpdate() { m_list->setUpdatesEnabled(m_updates); }
    CListUpdate(const CListUpdate&) = delete;
    CListUpdate& operator=(const CListUpdate&) = delete;

private:
    QListWidget* m_list;
    QSignalBlocker m_block;
    bool m_updates;
};

std::unordered_set<std::uint32_t> IdSet(const QListWidget* list)
{
    const std::vector<std::uint32_t> ids = Ids(list);
    return std::unordered_set<std::uint32_t>(ids.begin(), ids.end());
}

} // namespace

std::uint32_t ItemId(const QListWidget* list, int row)
{
    const QListWidgetItem* item = list ? list->item(row) : nullptr;
    // A null list or a row out of range gives 0, which is the same as the "All" group id.
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

void AddItem(QListWidget* list, const CTagsRegistry* registry, std::uint32_t id, int row)
{
    if (!list)
        return;
    // Without a registry the item still carries its id, with an empty title.
    auto* item =
        new QListWidgetItem(QString::fromStdString(registry ? registry->GetTagTitle(id) : std::string()));
    item->setData(Qt::UserRole, id);
    // Every row outside 0..count is appended, so the default -1 and a row past the end both go to
    // the end.
    if (row < 0 || row > list->count())
        list->addItem(item);
    else
        list->insertItem(row, item);
}

int FindId(const QListWidget* list, std::uint32_t id)
{
    for (int row = 0; list && row < list->count(); ++row) {
        if (ItemId(list, row) == id)
            return row;
    }
    return -1;
}

std::vector<std::uint32_t> Ids(const QListWidget* list)
{
    std::vector<std::uint32_t> ids;
    for (int row = 0; list && row < list->count(); ++row)
        ids.push_back(ItemId(list, row));
    return ids;
}

void FillGroups(QComboBox* groups, const CTagsRegistry* registry, const std::set<std::string>* offered)
{
    if (!groups)
        return;
    const QSignalBlocker block(groups);
    groups->clear();
    // The blocker keeps clear, addItem and setCurrentIndex from sending index-change signals.
    // "All" stores 0, which TagsOfGroup reads as the registry root.
    groups->addItem(QStringLiteral("All"), 0u);
    groups->setCurrentIndex(0);
    if (!registry)
        return;
    for (CTagsRegNodeIterator it(registry->GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNodeContainer)); it.IsValid();
         it.MoveNext()) {
        const std::string path = registry->GetNodePath(it.GetCurrent().Get());
        // A container is listed only when its exact path is in the offered set.
        if (offered && offered->count(path) == 0)
            continue;
        groups->addItem(QString::fromStdString(path), static_cast<unsigned>(registry->GetIdByPath(path)));
    }
}

std::uint32_t SelectedGroup(const QComboBox* groups)
{
    return groups && groups->currentIndex() >= 0 ? groups->currentData().toUInt() : 0;
}

std::vector<std::uint32_t> TagsOfGroup(const CTagsRegistry* registry, std::uint32_t group)
{
    std::vector<std::uint32_t> ids;
    if (!registry)
        return ids;
    CImiRef<CTagsRegNode> start;
    // Decoding the group id: 0 starts at the root, 0x0203 looks up {2, 3}, and 2 looks up {2}.
    if (group == 0)
        start = registry->GetRoot();
    else if (group & 0xFF00)
        start = registry->FindNodeByIds({static_cast<int>(group >> 8), static_cast<int>(group & 0xFF)});
    else
        start = registry->FindNodeByIds({static_cast<int>(group)});
    const CImiRef<CTagsRegNodeContainer> container = ImiDynamicCast<CTagsRegNodeContainer>(start.Get());
    // A group that is not found, or that is not a container, gives no tags.
    if (!container)
        return ids;
    for (CTagsRegNodeIterator it(container, IMI_RUNTIME_CLASS(CTagsRegNodeTag)); it.IsValid(); it.MoveNext())
        ids.push_back(registry->GetIdByPath(registry->GetNodePath(it.GetCurrent().Get())));
    return ids;
}

void FillAvailable(QListWidget* available, const QListWidget* chosen, const CTagsRegistry* registry,
                   std::uint32_t group)
{
    if (!available)
        return;
    {
        // The scope ends this update, which restores repainting, before MatchSelection opens its
        // own.
        const CListUpdate update(available);
        available->clear();
        for (std::uint32_t id : TagsOfGroup(registry, group))
            AddItem(available, registry, id);
    }
    MatchSelection(available, chosen);
}

void MatchSelection(QListWidget* available, const QListWidget* chosen)
{
    if (!available)
        return;
    // The set is built once, so each row is checked in constant time. A null chosen list gives an
    // empty set, so every item is deselected.
    const std::unordered_set<std::uint32_t> ids = IdSet(chosen);
    const CListUpdate update(available);
    for (int row = 0; row < available->count(); ++row) {
        QListWidgetItem* item = available->item(row);
        item->setSelected(ids.count(item->data(Qt::UserRole).toUInt()) != 0);
    }
}

void SelectAll(QListWidget* available, bool select)
{
    if (!available)
        return;
    const CListUpdate update(available);
    for (int row = 0; row < available->count(); ++row)
        available->item(row)->setSelected(select);
}

void Synchronise(const QListWidget* available, QListWidget* chosen, const CTagsRegistry* registry,
                 std::uint32_t keep)
{
    if (!available || !chosen)
        return;
    // Item by item, a removal takes the first occurrence of its id and an
    // append goes to the end. Worked out on counts first, then applied: a
    // long chosen list (a loaded template) is read once per change of
    // selection, not once per available tag.
    std::unordered_map<std::uint32_t, int> present;
    // Occurrences are counted because the chosen list may hold one id more than once.
    for (int row = 0; row < chosen->count(); ++row)
        ++present[ItemId(chosen, row)];
    std::unordered_map<std::uint32_t, int> removals;
    std::vector<std::uint32_t> appended;
    for (int row = 0; row < available->count(); ++row) {
        const QListWidgetItem* item = available->item(row);
        const std::uint32_t id = item->data(Qt::UserRole).toUInt();
        const auto it = present.find(id);
        // The running count decides. With id 7 shown twice and both selected, and 7 not chosen,
        // the first row appends 7 and the second sees it as chosen and does nothing.
        const bool isChosen = it != present.end() && it->second > 0;
        if (!isChosen && item->isSelected()) {
            appended.push_back(id);
            ++present[id];
        } else if (isChosen && !item->isSelected() && !(keep != 0 && id == keep)) {
            ++removals[id];
            --it->second;
        }
    }
    // Returning here leaves the chosen widget untouched when nothing changed.
    if (removals.empty() && appended.empty())
        return;

    const CListUpdate update(chosen);
    if (!removals.empty()) {
        // The rows of the first occurrences, found top down, taken out bottom up.
        std::vector<int> rows;
        // Marks the rows of the first N occurrences of each id, where N is that id's removal
        // count.
        for (int row = 0; row < chosen->count(); ++row) {
            const auto it = removals.find(ItemId(chosen, row));
            if (it != removals.end() && it->second > 0) {
                --it->second;
                rows.push_back(row);
            }
        }
        // Removing bottom up keeps the indexes of the rows still to go valid. takeItem gives the
        // item to the caller, so it is deleted here.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            delete chosen->takeItem(*row);
    }
    for (std::uint32_t id : appended) {
        // An id appended and removed again within this change goes from the end part.
        const auto it = removals.find(id);
        // Whatever count is left after the removal pass found no row in the chosen list, so it
        // cancels one append of that id instead.
        if (it != removals.end() && it->second > 0) {
            --it->second;
            continue;
        }
        AddItem(chosen, registry, id);
    }
}

} // namespace TagLists

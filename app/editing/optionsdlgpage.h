// The base of the options dialog's pages: a modeless child dialog built from
// its control table, with data exchange, that writes its frame member back
// only when the options dialog's OK commits it. Also the tag lists that the
// columns and export pages share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "app/editing/dialogdata.h"
#include "app/editing/dialogtemplate.h"

class QComboBox;
class QGridLayout;
class QListWidget;

namespace IMILib {
class CTagsRegistry;
}

class COptionsDlgPage : public CDlgPage, public CWinDataExchange {
    Q_OBJECT
public:
    explicit COptionsDlgPage(int resourceId);
    ~COptionsDlgPage() override;

    // Called by the options dialog's OK, in tab order; a commit cannot refuse.
    virtual bool Commit() = 0;
    // A button or a shortcut of the page (BN_CLICKED, or WM_COMMAND with the id).
    virtual void OnCommand(int id) { (void)id; }

    QWidget* GetExchangeWindow() const override { return const_cast<COptionsDlgPage*>(this); }

protected:
    // The push buttons with these ids call OnCommand with their id when clicked.
    void ConnectButtons(std::initializer_list<int> ids);
};

// Tag lists: every item's text is a tag's title, its data word (Qt::UserRole)
// the tag's packed id; the group lists' items carry group ids (0 for "All").
namespace TagLists {

std::uint32_t ItemId(const QListWidget* list, int row);
// Inserts the tag's title with the id at row (at the end when row is -1).
void AddItem(QListWidget* list, const IMILib::CTagsRegistry* registry, std::uint32_t id, int row = -1);
// Row of the first item with that id; -1 when there is none.
int FindId(const QListWidget* list, std::uint32_t id);
std::vector<std::uint32_t> Ids(const QListWidget* list);

// The group list: "All" (0), then every container of the registry in its
// depth-first order whose path is among the offered ones (all when null), each with
// its path and GetIdByPath of the path. "All" is selected.
void FillGroups(QComboBox* groups, const IMILib::CTagsRegistry* registry,
                const std::set<std::string>* offered = nullptr);
// The data word of the selected group; 0 when none is selected.
std::uint32_t SelectedGroup(const QComboBox* groups);

// The tags below a group: the registry's root for 0, the group container for a
// group-level id (bits in 0xFF00), else the family container; in depth-first
// order, each id GetIdByPath of the tag's path.
std::vector<std::uint32_t> TagsOfGroup(const IMILib::CTagsRegistry* registry, std::uint32_t group);

// Fills the available list with the group's tags and selects every one whose
// id the chosen list holds; no selection notice is sent.
void FillAvailable(QListWidget* available, const QListWidget* chosen, const IMILib::CTagsRegistry* registry,
                   std::uint32_t group);
// Selects exactly the available items whose ids the chosen list holds; no
// selection notice is sent.
void MatchSelection(QListWidget* available, const QListWidget* chosen);
// Selects or deselects every available item; no selection notice is sent.
void SelectAll(QListWidget* available, bool select);
// Makes the chosen list follow the available list's selection, item by item
// in order: a selected tag not yet chosen is appended, a chosen tag not
// selected is removed (except the kept one, when not 0). Chosen tags that the
// available list does not show are left alone.
void Synchronise(const QListWidget* available, QListWidget* chosen, const IMILib::CTagsRegistry* registry,
                 std::uint32_t keep = 0);

} // namespace TagLists

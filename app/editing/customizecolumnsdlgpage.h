// The options page "Customize columns": which tags the file list shows as
// columns, in which order. It works on the frame's option column ids.
#pragma once

#include <cstdint>
#include <vector>

#include <QObject>

#include "app/editing/optionsdlgpage.h"

class QComboBox;
class QListWidget;

// The chosen list's keyboard: with Shift or Ctrl held, Up, Down and Delete are
// the page's Move Up, Move Down and Delete. Focus with nothing selected
// selects the first item.
class CSelectedListBox : public QObject {
    Q_OBJECT
public:
    explicit CSelectedListBox(COptionsDlgPage* page) : QObject(page), m_page(page) {}
    // Watches the list from now on; false without a list.
    bool SubclassWindow(QListWidget* list);
    QListWidget* GetList() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    COptionsDlgPage* m_page;
    QListWidget* m_list = nullptr;
};

class CCustomizeColumnsDlgPage : public COptionsDlgPage {
    Q_OBJECT
public:
    // ids: the frame's option column ids (not owned).
    explicit CCustomizeColumnsDlgPage(std::vector<std::uint32_t>* ids);
    ~CCustomizeColumnsDlgPage() override;

    // The option column ids become the chosen list's ids in list order.
    bool Commit() override;
    void OnCommand(int id) override;

    QListWidget* GetChosenList() const { return m_chosen.GetList(); }

    // The default columns, in order.
    static std::vector<std::uint32_t> GetDefaultColumnIds();

protected:
    void BuildControls(QGridLayout* grid) override;
    void OnInitDialog() override;

private:
    void FillAvailable(std::uint32_t group);
    void FillChosen();
    void Synchronise();
    void MoveChosen(int by);
    void DeleteChosen();
    void SetDefault();

    std::vector<std::uint32_t>* m_ids; // not owned
    QListWidget* m_available = nullptr;
    CSelectedListBox m_chosen;
    QComboBox* m_groups = nullptr;
};

// The tab control that hosts modeless dialog pages (edit and options dialogs):
// a strip of tabs over a container window that shows one page at a time.
#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

class QTabBar;

// The page container: a plain child window covering the tab control's display
// area. Pages are added hidden; the selected one fills the container.
class CDlgContainerImpl : public QWidget {
    Q_OBJECT
public:
    explicit CDlgContainerImpl(QWidget* parent = nullptr);

    // Appends a page (hidden, made a child of the container); a null page is
    // kept as an empty entry that shows nothing. Answers the page's index.
    int AddPage(QWidget* page);
    // Shows the page at index. False for an index out of range or when the
    // selection was vetoed; true when it is (or already was) the current one.
    bool SelectPage(int index);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    QWidget* GetPage(int index) const;
    int GetCurSel() const { return m_currentIndex; }
    QWidget* GetCurrentPage() const { return m_currentPage; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Before the selection changes; a receiver sets *veto to keep the current page.
    void SelChanging(bool* veto);
    void SelChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void LayoutCurrentPage();

    std::vector<QPointer<QWidget>> m_pages;
    QPointer<QWidget> m_currentPage;
    int m_currentIndex = -1;
};

// The container the tab control holds.
class CDlgContainerCtrl : public CDlgContainerImpl {
    Q_OBJECT
public:
    explicit CDlgContainerCtrl(QWidget* parent = nullptr);
};

// The tab strip over its display area with the container in it.
class CDialogTabImpl : public QWidget {
    Q_OBJECT
public:
    explicit CDialogTabImpl(QWidget* parent = nullptr);

    // Takes the place, the layout cell and the object name of a control of the
    // dialog (the dialog's tab control placeholder). False when there is none.
    bool SubclassWindow(QWidget* placeholder);

    // Inserts a tab with the title at index and appends the page to the
    // container. False when the tab could not be inserted.
    bool AddPage(int index, const QString& title, QWidget* page);
    // Selects the tab and shows its page; answers the previous selection, -1
    // when there was none or the index is out of range.
    int SelectPage(int index);
    int GetCurSel() const;
    int GetItemCount() const;

    CDlgContainerCtrl* GetContainer() const { return m_container; }

signals:
    // The selection changed (by the user or by SelectPage).
    void SelChange(int index);

private:
    void OnSelChange();

    QTabBar* m_tabBar = nullptr;
    CDlgContainerCtrl* m_container = nullptr;
};

// The tab control the dialogs hold.
class CDialogTabCtrl : public CDialogTabImpl {
    Q_OBJECT
public:
    explicit CDialogTabCtrl(QWidget* parent = nullptr);
};

/*
 * Builds the tabbed page host: a tab bar stacked over a framed display area that holds a
 * CDlgContainerCtrl, which shows one page at a time. A change of the tab bar's current index, made
 * by the user or through CDialogTabImpl::SelectPage, reaches OnSelChange. OnSelChange emits
 * SelChange and then asks the container to select the page with the same index. The container
 * emits SelChanging so a receiver may veto; otherwise it lays out and shows the new page, moves
 * the focus into it when the focus was inside, hides the old page and emits SelChanged. The
 * container's size hints come from its largest page.
 */
#include "app/editing/dialogtabctrl.h"

#include <algorithm>

#include <QApplication>
#include <QFocusEvent>
#include <QLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/accessibleevent.h"
#include "app/editing/dialogtemplate.h"

namespace {

// The tab control's display area: the frame the style draws under the tabs.
class CDisplayArea : public QWidget {
public:
    // The tab bar is only read while painting, so the frame matches the tabs' shape and size.
    CDisplayArea(QWidget* parent, QTabBar* tabBar) : QWidget(parent), m_tabBar(tabBar) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionTabWidgetFrame option;
        option.initFrom(this);
        option.shape = m_tabBar->shape();
        option.tabBarSize = m_tabBar->sizeHint();
        option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
    }

private:
    QTabBar* m_tabBar;
};

} // namespace

// ---- CDlgContainerImpl, CDlgContainerCtrl -----------------------------------------------------

CDlgContainerImpl::CDlgContainerImpl(QWidget* parent) : QWidget(parent)
{
    // The container is never reached by Tab; focusInEvent passes any focus it does get to the
    // current page.
    setFocusPolicy(Qt::NoFocus);
}

CDlgContainerCtrl::CDlgContainerCtrl(QWidget* parent) : CDlgContainerImpl(parent)
{
    setObjectName(QStringLiteral("CDlgContainerCtrl"));
}

int CDlgContainerImpl::AddPage(QWidget* page)
{
    if (page) {
        page->setParent(this);
        // Hiding every added page keeps all but the selected one out of view.
        page->hide();
    }
    // A null page still takes an index; selecting it shows nothing.
    m_pages.emplace_back(page);
    // The size hints grow with the pages, so the layouts are told to ask again.
    updateGeometry();
    return GetPageCount() - 1;
}

QWidget* CDlgContainerImpl::GetPage(int index) const
{
    // A page deleted since it was added reads as null through its QPointer.
    return (index >= 0 && index < GetPageCount()) ? m_pages[static_cast<std::size_t>(index)].data() : nullptr;
}

bool CDlgContainerImpl::SelectPage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    // Reselecting the current page neither asks for a veto nor emits SelChanged.
    if (index == m_currentIndex)
        return true;
    bool veto = false;
    emit SelChanging(&veto);
    if (veto)
        return false;

    // Read before the pages change, since showing and hiding them can move the focus.
    QWidget* focus = QApplication::focusWidget();
    const bool focusInside = focus && isAncestorOf(focus);
    QPointer<QWidget> old = m_currentPage;
    // An index of -1 means no page was selected before.
    const bool hadPage = m_currentIndex >= 0;
    m_currentIndex = index;
    m_currentPage = m_pages[static_cast<std::size_t>(index)];

    if (m_currentPage) {
        LayoutCurrentPage();
        m_currentPage->show();
    }
    if (!hadPage) {
        // The first page takes the focus only when the container has it.
        if (focusInside || hasFocus()) {
            if (QWidget* first = FirstTabStop(m_currentPage))
                first->setFocus(Qt::TabFocusReason);
        }
    } else if (focusInside && m_currentPage) {
        if (QWidget* first = FirstTabStop(m_currentPage))
            first->setFocus(Qt::TabFocusReason);
        else
            m_currentPage->setFocus(Qt::TabFocusReason);
    }
    // Hidden once the focus has left it: a page hidden with the focus in it
    // hands the focus on to the next control itself, and a screen reader would
    // hear of that control too.
    if (old && old != m_currentPage)
        old->hide();
    emit SelChanged(index);
    return true;
}

void CDlgContainerImpl::LayoutCurrentPage()
{
    // The page covers the whole container; this runs on each resize and on each selection.
    if (m_currentPage)
        m_currentPage->setGeometry(rect());
}

void CDlgContainerImpl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutCurrentPage();
}

void CDlgContainerImpl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Forwarded with the same reason; FirstTabStop gives null for a null page.
    if (QWidget* first = FirstTabStop(m_currentPage))
        first->setFocus(event->reason());
}

QSize CDlgContainerImpl::sizeHint() const
{
    QSize size(0, 0);
    // Each dimension is the largest over all pages: pages of 200x100 and 150x180 give 200x180.
    // Deleted pages add nothing.
    for (const QPointer<QWidget>& page : m_pages) {
        if (page)
            size = size.expandedTo(page->sizeHint());
    }
    return size;
}

QSize CDlgContainerImpl::minimumSizeHint() const
{
    QSize size(0, 0);
    for (const QPointer<QWidget>& page : m_pages) {
        if (page)
            size = size.expandedTo(page->minimumSizeHint());
    }
    return size;
}

// ---- CDialogTabImpl, CDialogTabCtrl --------------------------------------------------------------

CDialogTabCtrl::CDialogTabCtrl(QWidget* parent) : CDialogTabImpl(parent)
{
    setObjectName(QStringLiteral("CDialogTabCtrl"));
}

CDialogTabImpl::CDialogTabImpl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("tabs"));
    // The display area draws the frame, so the tab bar draws no base line of its own and its tabs
    // keep their natural widths.
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_tabBar);
    // The display area: the container inside a frame.
    auto* frame = new CDisplayArea(this, m_tabBar);
    frame->setObjectName(QStringLiteral("displayArea"));
    auto* frameLayout = new QVBoxLayout(frame);
    // The container sits inside the frame, inset on every side by the style's left layout margin.
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this);
    frameLayout->setContentsMargins(margin, margin, margin, margin);
    m_container = new CDlgContainerCtrl(frame);
    frameLayout->addWidget(m_container);
    // A stretch of 1 gives all extra height to the display area.
    layout->addWidget(frame, 1);
    // Every currentChanged from the tab bar runs OnSelChange; AddPage and SelectPage block the
    // signal to decide when that happens.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this] { OnSelChange(); });
}

bool CDialogTabImpl::SubclassWindow(QWidget* placeholder)
{
    QWidget* parent = placeholder ? placeholder->parentWidget() : nullptr;
    if (!parent)
        return false;
    // WA_WState_ExplicitShowHide tells a placeholder hidden by a hide() call from one that has
    // merely not been shown yet, so only the first keeps the tab control hidden.
    const bool hidden = placeholder->isHidden() && placeholder->testAttribute(Qt::WA_WState_ExplicitShowHide);
    setParent(parent);
    // With the placeholder's object name, FindDlgItem finds the tab control by the placeholder's
    // id.
    setObjectName(placeholder->objectName());
    bool placed = false;
    if (QLayout* layout = parent->layout()) {
        QLayoutItem* old = layout->replaceWidget(placeholder, this);
        placed = old != nullptr;
        delete old; // the placeholder's layout item, not the placeholder
    }
    // Without a layout cell, the tab control takes the placeholder's geometry.
    if (!placed)
        setGeometry(placeholder->geometry());
    if (hidden)
        hide();
    else if (parent->isVisible())
        show();
    delete placeholder;
    return true;
}

bool CDialogTabImpl::AddPage(int index, const QString& title, QWidget* page)
{
    // A screen reader names the page by its tab.
    if (page && page->accessibleName().isEmpty())
        page->setAccessibleName(title);
    // The page is appended to the container whatever the index, while the tab is inserted at the
    // index clamped to 0 to count; OnSelChange hands the tab's index to the container unchanged.
    m_container->AddPage(page);
    const QSignalBlocker block(m_tabBar);
    const int count = m_tabBar->count();
    const int inserted = m_tabBar->insertTab(std::clamp(index, 0, count), title);
    // The first tab selects itself without a notice: the page shows once selected.
    return inserted >= 0 && m_tabBar->count() == count + 1;
}

int CDialogTabImpl::SelectPage(int index)
{
    if (index < 0 || index >= m_tabBar->count())
        return -1;
    const int previous = m_tabBar->currentIndex();
    {
        const QSignalBlocker block(m_tabBar);
        // Blocked so no currentChanged arrives; OnSelChange is called directly instead, so it runs
        // once even when the index is already current.
        m_tabBar->setCurrentIndex(index);
    }
    OnSelChange();
    return previous;
}

int CDialogTabImpl::GetCurSel() const
{
    return m_tabBar->currentIndex();
}

int CDialogTabImpl::GetItemCount() const
{
    return m_tabBar->count();
}

void CDialogTabImpl::OnSelChange()
{
    const int index = m_tabBar->currentIndex();
    // A screen reader names the tab list after its current tab; Qt tells it
    // of the new tab, not of the list's new name.
    if (AccessibleEventsHeard()) {
        QAccessibleEvent event(m_tabBar, QAccessible::NameChanged);
        SendAccessibleEvent(event);
    }
    emit SelChange(index);
    // The container is told after SelChange is emitted, so the receivers of SelChange run before
    // SelChanging and before the page switches.
    m_container->SelectPage(index);
}

// The property pane's strip of tabs drawn as flat buttons: the selected tab is
// a framed button in the palette's base colour (white in a light theme; a
// lighter one in a dark theme, below), the others are plain text on the
// button face.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Notification codes of the strip, kept for tracing; each is a signal or a handler.
enum TabCtrlNotifyCode : int {
    TCN_SELCHANGE = -551,   // signal selChange
    TCN_SELCHANGING = -552, // handler SetSelChangingHandler
};

// One tab: its text and the caller's data word.
class CCustomTabItem {
public:
    CCustomTabItem(QString text, std::intptr_t data) : m_text(std::move(text)), m_data(data) {}

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    std::intptr_t GetData() const { return m_data; }
    void SetData(std::intptr_t data) { m_data = data; }

private:
    QString m_text;
    std::intptr_t m_data = 0;
};

// The selected tab's background and text. A light theme keeps the classic
// white tab; in a dark one the tab stands out from the strip by at least
// kSelectedTabContrast, and its text reads on it by kTabTextContrast.
constexpr double kSelectedTabContrast = 3.0;
constexpr double kTabTextContrast = 4.5;
struct SelectedTabColors {
    QColor back;
    QColor text;
};
SelectedTabColors GetSelectedTabColors(const QPalette& palette);

class CDotNetButtonTabCtrl : public QWidget {
    Q_OBJECT
public:
    // Answers true to keep the current tab (TCN_SELCHANGING's cancel).
    using SelChangingHandler = std::function<bool(int newIndex)>;

    explicit CDotNetButtonTabCtrl(QWidget* parent = nullptr);
    ~CDotNetButtonTabCtrl() override;

    static std::unique_ptr<CCustomTabItem> CreateNewItem(const QString& text, std::intptr_t data)
    {
        return std::make_unique<CCustomTabItem>(text, data);
    }
    // Appends the item; answers its index (-1 for no item). The first item
    // of an empty strip is selected, with notifications, whatever select says.
    int AddItem(std::unique_ptr<CCustomTabItem> item, bool select);
    void DeleteAllItems();

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const CCustomTabItem* GetItem(int index) const;
    // -1 when no tab is selected.
    int GetCurSel() const { return m_curSel; }
    // Selects a tab with notifications (changing, then change), also when it
    // is selected already; false for a bad index or a veto.
    bool SetCurSel(int index);

    void SetSelChangingHandler(SelChangingHandler handler) { m_selChanging = std::move(handler); }

    // The tab's rectangle; empty for a bad index.
    QRect GetItemRect(int index) const;
    // The text as the tab shows it: cut with "…" only when the strip is too
    // narrow for the whole texts.
    QString GetShownText(int index) const;
    int HitTest(const QPoint& pos) const;

    QSize sizeHint() const override;
    // As wide as every tab's whole text needs.
    QSize minimumSizeHint() const override;

signals:
    // The selection changed (or a selection was confirmed).
    void selChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int TextWidth(int index) const;
    int TabWidth(int index) const;    // with its full padding
    int MinTabWidth(int index) const; // the least that shows the whole text
    QString ShownText(const QString& text, const QRect& tab) const;
    std::vector<QRect> Layout() const;

    std::vector<std::unique_ptr<CCustomTabItem>> m_items;
    int m_curSel = -1;
    SelChangingHandler m_selChanging;
};

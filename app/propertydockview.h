// The property pane: a strip of tabs (one per tag family, or "Custom"), the
// property list, the selected row's name and description and the button that
// opens the edit dialog. The pane only displays: the frame fills it and answers
// the notifications of its controls.
#pragma once

#include <cstdint>

#include <QPointer>
#include <QWidget>

#include "app/resourcelessdlg.h"
#include "app/settingstypes.h"

class QLabel;
class QPushButton;
class CDotNetButtonTabCtrl;
class CPropertyListCtrl;

// The pane's dialog, built from a template written in code.
class CPropertyListDialog : public CResourcelessDlg {
    Q_OBJECT
public:
    // options: the frame's (not owned); the toggle starts checked when
    // ShowSelectedTagsOnly is set.
    explicit CPropertyListDialog(const AppOptions* options, QWidget* parent = nullptr);
    ~CPropertyListDialog() override;

    // Appends a tab with the text and the data word and selects it (with
    // notifications) when asked; answers its index.
    int AddTab(const QString& text, std::intptr_t data, bool select);
    // Selects the tab with notifications.
    void SelectTab(int index);
    // Empties the list; the name and description of its selected row go with it.
    void ClearRows();
    // Empties the list (ClearRows) and removes every tab; repaints the strip when asked.
    void Clear(bool redraw);
    // Drawing of the tab strip and the list off and on again.
    void BeginUpdate();
    void EndUpdate();
    void EnableEdit(bool enable);
    void SetNameText(const QString& text);
    void SetDescriptionText(const QString& text);
    QString GetNameText() const;
    QString GetDescriptionText() const;

    CPropertyListCtrl* GetPropertyList() const { return m_list; }
    CDotNetButtonTabCtrl* GetTabCtrl() const { return m_tabs; }
    QPushButton* GetEditButton() const { return m_editButton; }
    QPushButton* GetToggleButton() const { return m_toggleButton; }

    // Never narrower than the tab strip needs to show every tab's text whole
    // (a layout stored on a larger screen, or at another scale, may ask for less).
    QSize minimumSizeHint() const override;

protected:
    void WriteTemplate() override;
    bool OnInitDialog() override;
    bool event(QEvent* event) override;

private:
    const AppOptions* m_options;
    QLabel* m_name = nullptr;           // 10004, in the bold font
    QLabel* m_descriptionBox = nullptr; // 10003
    QLabel* m_description = nullptr;    // 10005
    CPropertyListCtrl* m_list = nullptr;
    QPushButton* m_editButton = nullptr;   // 10007
    QPushButton* m_toggleButton = nullptr; // 10008
    CDotNetButtonTabCtrl* m_tabs = nullptr;
};

// The docking pane's window: the dialog over its whole client area.
class CPropertyDockView : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyDockView(const AppOptions* options, QWidget* parent = nullptr);
    ~CPropertyDockView() override;

    // Null when the dialog could not be created (the pane then stays empty).
    CPropertyListDialog* GetDialog() const { return m_dialog; }

    // The Tab key among the pane's controls (tab strip, list, edit button),
    // for the control that has the focus; back is Shift+Tab. True when the
    // key was handled here; otherwise the frame moves the focus on.
    bool PreTranslateTab(bool back);

    // The dialog's.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointer<CPropertyListDialog> m_dialog;
};

// The frame's menu bar. When Alt gives it the keyboard, the style marks the
// item the arrow keys are on only once its menu is open; this menu bar frames
// that item meanwhile, so the user sees where the keyboard is.
#pragma once

#include <QMenuBar>

class CMainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit CMainMenuBar(QWidget* parent = nullptr) : QMenuBar(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

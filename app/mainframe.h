#pragma once

#include <QMainWindow>

#include "imilib/tagsregistry.h"

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);

private:
    // The application's tag registry, built before any other member needs it.
    IMILib::CTagsRegistry m_tagsRegistry;
};

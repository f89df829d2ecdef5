// The program's compiled-in resources (res/resources.qrc). They live in a
// static library, whose registration the linker would otherwise drop: call
// this before the first resource path is opened.
#pragma once

#include <QIcon>

void InitAppResources();

// The program's icon in every size it comes in (the installed theme icons
// are the same pictures).
QIcon GetAppIcon();

// The program's compiled-in resources (res/resources.qrc). They live in a
// static library, whose registration the linker would otherwise drop: call
// this before the first resource path is opened.
#pragma once

void InitAppResources();

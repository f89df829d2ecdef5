// Colours of the program's own drawing that the palette has no role for, made
// from roles it has, so that they follow a light or a dark theme alike.
#pragma once

#include <QColor>

// from, moved towards to by amount (0: from, 1: to).
QColor BlendColors(const QColor& from, const QColor& to, double amount);

// The relative luminance of a colour and the contrast ratio of two colours
// (1 to 21), as the Web Content Accessibility Guidelines define them.
double RelativeLuminance(const QColor& color);
double ContrastRatio(const QColor& a, const QColor& b);

// Colours of the program's own drawing that the palette has no role for, made
// from roles it has, so that they follow a light or a dark theme alike.
#pragma once

#include <QColor>
#include <QPalette>

// from, moved towards to by amount (0: from, 1: to).
QColor BlendColors(const QColor& from, const QColor& to, double amount);

// The relative luminance of a colour and the contrast ratio of two colours
// (1 to 21), as the Web Content Accessibility Guidelines define them.
double RelativeLuminance(const QColor& color);
double ContrastRatio(const QColor& a, const QColor& b);

// A dark theme: light text on a darker background.
bool IsDarkScheme(const QColor& background, const QColor& text);

// color itself when it has at least ratio against background; otherwise color
// moved the least way towards white or black (whichever stands out more from
// the background) that reaches the ratio, or that end when none does.
QColor ColorWithContrast(const QColor& color, const QColor& background, double ratio);

// The colour of the frame that shows which control has the keyboard focus,
// drawn on background: the highlight colour, or the text colour where the
// highlight would not stand out from the background by 3:1.
QColor FocusFrameColor(const QPalette& palette, const QColor& background, const QColor& text);

// The small glyphs of the edit pages, drawn in code: the strip of four 16 x 16
// glyphs (date, note, check list, coordinates) and the strip of two 16 x 10
// glyphs (revert, clear).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The whole strip of a glyph bitmap (IDB_GLYPHS or IDB_REVERT_GLYPHS); a null
// pixmap for other ids. face, when valid, is the colour of the buttons that
// show the glyphs: the revert and clear glyphs then keep a contrast of 4.5:1
// against it.
QPixmap LoadGlyphStrip(int bitmapId, const QColor& face = QColor());
// One glyph of a strip as an icon; a null icon when the strip or index does not exist.
QIcon GetGlyphIcon(int bitmapId, int index, const QColor& face = QColor());

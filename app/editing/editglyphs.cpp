/*
 * Draws the program's small button glyphs in code: each bitmap id maps to a list of draw
 * functions, and LoadGlyphStrip paints them left to right into one transparent strip, 16 pixels
 * per glyph. GetGlyphIcon cuts one cell out of that strip. The face colour matters only to the
 * revert and clear glyphs, which adjust their line colours to it; the others ignore it.
 */
#include "app/editing/editglyphs.h"

#include <vector>

#include <QPainter>
#include <QPainterPath>

#include "app/palettecolors.h"
#include "res/resource.h"

namespace {

constexpr int kGlyphWidth = 16;

void DrawCalendar(QPainter& p, int x, const QColor&)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(x + 1, 2, 13, 12);
    p.fillRect(x + 2, 3, 12, 3, QColor(200, 40, 40));
    p.setPen(QColor(90, 90, 90));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            p.drawPoint(x + 3 + c * 3, 8 + r * 2);
    }
    p.setPen(QColor(60, 60, 60));
    p.drawLine(x + 4, 1, x + 4, 3);
    p.drawLine(x + 11, 1, x + 11, 3);
}

void DrawNote(QPainter& p, int x, const QColor&)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(255, 250, 200));
    p.drawRect(x + 2, 1, 11, 14);
    for (int y = 4; y <= 12; y += 3)
        p.drawLine(x + 4, y, x + 11, y);
}

void DrawCheckList(QPainter& p, int x, const QColor&)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(x + 1, 1, 13, 14);
    for (int y = 4; y <= 12; y += 4)
        p.drawLine(x + 7, y, x + 12, y);
    QPen check(QColor(220, 0, 0), 2);
    p.setPen(check);
    p.drawPolyline(QPolygon({QPoint(x + 2, 7), QPoint(x + 4, 10), QPoint(x + 8, 3)}));
}

void DrawCoordinates(QPainter& p, int x, const QColor&)
{
    // Antialiasing is on for the round globe and off again at the end, so the one-pixel red
    // crosshair stays sharp.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QColor(20, 70, 150));
    p.setBrush(QColor(170, 210, 250));
    p.drawEllipse(QRectF(x + 1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(x + 5, 1.5, 6, 13));
    p.drawLine(QPointF(x + 1.5, 8), QPointF(x + 14.5, 8));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(200, 0, 0));
    p.drawLine(x + 8, 0, x + 8, 15);
    p.drawLine(x, 8, x + 15, 8);
}

// The revert and clear glyphs are lines on the button's face: on a dark face
// their colours are lightened until they stand out (a light face keeps them).
constexpr double kGlyphContrast = 4.5;

// An invalid face, such as a default QColor, keeps the colour as drawn; a valid one goes to
// ColorWithContrast with kGlyphContrast.
QColor OnFace(const QColor& color, const QColor& face)
{
    return face.isValid() ? ColorWithContrast(color, face, kGlyphContrast) : color;
}

void DrawRevert(QPainter& p, int x, const QColor& face)
{
    const QColor green = OnFace(QColor(30, 90, 30), face);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath arc;
    arc.moveTo(x + 4, 4);
    arc.lineTo(x + 10, 4);
    arc.cubicTo(x + 15, 4, x + 15, 9, x + 10, 9);
    arc.lineTo(x + 6, 9);
    p.setPen(QPen(green, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawPolygon(QPolygonF({QPointF(x + 1, 4), QPointF(x + 5, 0.5), QPointF(x + 5, 7.5)}));
}

void DrawClear(QPainter& p, int x, const QColor& face)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(OnFace(QColor(180, 0, 0), face), 1.6));
    p.drawLine(QPointF(x + 4, 1), QPointF(x + 12, 9));
    p.drawLine(QPointF(x + 12, 1), QPointF(x + 4, 9));
}

} // namespace

QPixmap LoadGlyphStrip(int bitmapId, const QColor& face)
{
    using Draw = void (*)(QPainter&, int, const QColor&);
    int height = 0;
    std::vector<Draw> glyphs;
    if (bitmapId == IDB_GLYPHS) {
        height = 16;
        glyphs = {DrawCalendar, DrawNote, DrawCheckList, DrawCoordinates};
    } else if (bitmapId == IDB_REVERT_GLYPHS) {
        height = 10;
        glyphs = {DrawRevert, DrawClear};
    } else {
        return QPixmap();
    }
    // For example, IDB_GLYPHS gives a 64 by 16 strip and IDB_REVERT_GLYPHS a 32 by 10 one.
    QPixmap strip(kGlyphWidth * static_cast<int>(glyphs.size()), height);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (Draw draw : glyphs) {
        // The clip keeps each glyph inside its own 16-pixel cell. save and restore undo the pen,
        // brush and render hints a draw function sets before the next one runs.
        painter.save();
        painter.setClipRect(x, 0, kGlyphWidth, height);
        draw(painter, x, face);
        painter.restore();
        x += kGlyphWidth;
    }
    return strip;
}

QIcon GetGlyphIcon(int bitmapId, int index, const QColor& face)
{
    // The whole strip is drawn again on every call.
    const QPixmap strip = LoadGlyphStrip(bitmapId, face);
    // The index must name a whole cell: in the four-glyph strip, index 3 ends at 64 and fits,
    // while index 4 would end at 80 and gives a null icon.
    if (strip.isNull() || index < 0 || (index + 1) * kGlyphWidth > strip.width())
        return QIcon();
    return QIcon(strip.copy(index * kGlyphWidth, 0, kGlyphWidth, strip.height()));
}

// The preview pane: one picture, the EXIF thumbnail of the file shown in the
// property pane or a small picture made from the file itself, drawn at its own
// size in the middle or stretched to the pane (option FitThumbnail). A
// double-click asks the frame to open the selected file with its program.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include "app/settingstypes.h"

class QImage;

namespace IMILib {
class CImiImage;
}

class CImagePreviewDockView : public QWidget {
    Q_OBJECT
public:
    // options: the frame's (not owned); FitThumbnail is read at every paint.
    explicit CImagePreviewDockView(const AppOptions* options, QWidget* parent = nullptr);
    ~CImagePreviewDockView() override;

    // Replaces the picture (a null pixmap: none) and repaints the whole pane.
    void SetBitmap(const QPixmap& bitmap);
    const QPixmap& GetBitmap() const { return m_bitmap; }
    // The picture's size; (1, 1) without one.
    QSize GetBitmapSize() const { return m_bitmapSize; }

    // Where the picture is drawn in a client area of the given size: stretched
    // into it with the aspect kept, or at its own size in the middle (it may
    // stand out over the edges then).
    static QRect GetDrawRect(QSize client, QSize bitmap, bool fit);

signals:
    // WM_USER_OPENSELECTED: the frame opens the selected file (queued).
    void openSelectedRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const AppOptions* m_options;
    QPixmap m_bitmap;
    QSize m_bitmapSize{1, 1};
};

// A picture of the whole image fitted into CImiThumbnail::kBoxSize square with
// its aspect kept, resampled bicubically; the image's file must be open. A
// big picture is decoded at a reduced size first, so that a photo of many
// megapixels is never decoded whole. False when the file does not decode.
bool MakeNonExifPreview(const IMILib::CImiImage& image, QImage& preview);

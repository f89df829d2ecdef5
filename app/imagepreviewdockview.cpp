#include "app/imagepreviewdockview.h"

#include <algorithm>
#include <limits>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "imilib/imiimage.h"
#include "imilib/imithumbnail.h"

using namespace IMILib;

CImagePreviewDockView::CImagePreviewDockView(const AppOptions* options, QWidget* parent)
    : QWidget(parent), m_options(options)
{
    setObjectName(QStringLiteral("CImagePreviewDockViewContent"));
    // The pane paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::ArrowCursor);
}

CImagePreviewDockView::~CImagePreviewDockView() = default;

void CImagePreviewDockView::SetBitmap(const QPixmap& bitmap)
{
    m_bitmap = bitmap;
    m_bitmapSize = m_bitmap.isNull() ? QSize(1, 1) : m_bitmap.size();
    update();
}

QRect CImagePreviewDockView::GetDrawRect(QSize client, QSize bitmap, bool fit)
{
    const int W = client.width();
    const int H = client.height();
    const int mx = W / 2;
    const int my = H / 2;
    const int bw = bitmap.width();
    const int bh = bitmap.height();
    if (bw <= 0 || bh <= 0)
        return QRect();
    if (!fit)
        return QRect(mx - bw / 2, my - bh / 2, bw, bh);
    if (W <= 0 || H <= 0)
        return QRect();
    const double a = static_cast<double>(bw) / bh;
    if (a > static_cast<double>(W) / H) {
        const int h = static_cast<int>(W / a);
        return QRect(0, my - h / 2, W, h);
    }
    const int w = static_cast<int>(H * a);
    return QRect(mx - w / 2, 0, w, H);
}

void CImagePreviewDockView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (m_bitmap.isNull())
        return;
    const bool fit = m_options && m_options->FitThumbnail;
    const QRect target = GetDrawRect(size(), m_bitmapSize, fit);
    if (target.isEmpty())
        return;
    if (fit)
        painter.drawPixmap(target, m_bitmap);
    else
        painter.drawPixmap(target.topLeft(), m_bitmap);
}

void CImagePreviewDockView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void CImagePreviewDockView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit openSelectedRequested();
    QWidget::mouseDoubleClickEvent(event);
}

// ---- The picture of a file without EXIF thumbnail ---------------------------------------------

namespace {

// A photo is decoded at no more than this box before it is resampled: enough
// for a good bicubic reduction, far less than the whole picture.
constexpr int kDecodeBox = 4 * CImiThumbnail::kBoxSize;

// The size the file's picture declares, read from its header by the first of
// the readers that the image layer decodes with (BMP, JPEG, TIFF); invalid when
// none takes it.
QSize ProbePictureSize(const CImiImage& image)
{
    const CImiMemFileIo& io = image.GetIo();
    if (!io.IsOpen() || !io.GetData() || io.GetSize() == 0 ||
        io.GetSize() > static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max()))
        return QSize();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(io.GetData()),
                                               static_cast<qsizetype>(io.GetSize()));
    for (const char* format : {"bmp", "jpeg", "tiff"}) {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return QSize();
        QImageReader reader(&buffer, format);
        reader.setDecideFormatFromContent(false);
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(false);
        if (!reader.canRead())
            continue;
        const QSize size = reader.size();
        if (size.isValid() && !size.isEmpty())
            return size;
        return QSize(); // the reader takes the file but names no size
    }
    return QSize();
}

} // namespace

bool MakeNonExifPreview(const CImiImage& image, QImage& preview)
{
    const QSize declared = ProbePictureSize(image);
    QSize decodeSize;
    if (declared.isValid() && std::max(declared.width(), declared.height()) > kDecodeBox)
        decodeSize = CImiThumbnail::FitSize(declared, kDecodeBox);
    QImage picture;
    if (image.DecodeImage(picture, decodeSize) < 0 || picture.isNull())
        return false;
    // The fitted size follows the picture's own proportions, not those of the
    // reduced decode.
    const QSize fitted = CImiThumbnail::FitSize(declared.isValid() ? declared : picture.size());
    if (fitted.isEmpty())
        return false;
    CImiRef<CImiThumbnail> thumbnail(new CImiThumbnailCompressed());
    if (!thumbnail->ResampleFrom(picture, fitted.width(), fitted.height()))
        return false;
    preview = thumbnail->GetImage();
    return !preview.isNull();
}

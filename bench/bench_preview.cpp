// "orvella-bench preview [width height]": the preview pane's picture of a photo
// without EXIF thumbnail (default 8000 x 6000, 48 megapixels): made from a
// reduced decode, against the decode of the whole picture; time and peak memory.
#include <chrono>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/imagepreviewdockview.h"
#include "bench/bench.h"
#include "imilib/imiimage.h"
#include "imilib/imithumbnail.h"

using namespace IMILib;

namespace {

int RunPreview(int argc, char** argv)
{
    int width = 0;
    int height = 0;
    if (!ReadPictureSize("preview", argc, argv, width, height))
        return 2;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    {
        QImage picture;
        if (!MakePatternPicture("preview", width, height, picture))
            return 1;
        std::vector<std::uint8_t> jpeg;
        QFile file(path);
        // A write shorter than the JPEG counts as a failure, just like a failed encode or open.
        if (!ImiEncodeJpeg(picture, 90, jpeg) || !file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size())) !=
                static_cast<qint64>(jpeg.size())) {
            std::fprintf(stderr, "preview: cannot write the photo\n");
            return 1;
        }
    }
    // The peak is a high-water mark that already includes the pattern picture made above, so each
    // later rise counts only memory beyond that peak.
    const long baseKb = PeakRssKb();

    CImiRef<CImiImage> image(new CImiImage());
    if (image->Open(path.toStdString()) < 0) {
        std::fprintf(stderr, "preview: cannot open the photo\n");
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    QImage preview;
    // The preview is measured before the whole decode, so the larger decode's high-water mark
    // cannot hide the preview's rise.
    const bool made = MakeNonExifPreview(*image, preview);
    const double previewMs = MsSince(start);
    const long previewKb = PeakRssKb();

    start = std::chrono::steady_clock::now();
    QImage whole;
    const bool decoded = image->DecodeImage(whole) >= 0;
    const double wholeMs = MsSince(start);
    // The printed rise is over the peak after the preview: for example, 200000 KiB after the
    // preview and 390000 KiB here prints +190000.
    const long wholeKb = PeakRssKb();

    std::printf("photo %dx%d\n", width, height);
    std::printf("preview picture   %8.1f ms -> %dx%d, peak RSS %ld KiB (+%ld) %s\n", previewMs,
                preview.width(), preview.height(), previewKb, previewKb - baseKb, made ? "" : "(failed)");
    std::printf("whole decode      %8.1f ms, peak RSS %ld KiB (+%ld) %s\n", wholeMs, wholeKb,
                wholeKb - previewKb, decoded ? "" : "(failed)");
    // Both lines are printed even after a failure, but the exit code is 1 if either picture
    // failed.
    return made && decoded ? 0 : 1;
}

const BenchRegistrar kPreviewBench(
    {"preview", "[width height] the preview pane's picture of a big photo without thumbnail", &RunPreview});

} // namespace

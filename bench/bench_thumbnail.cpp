// "orvella-bench thumbnail [width height]": how long a new EXIF thumbnail takes
// from a whole picture (default 8000 x 6000, 48 megapixels): the full decode of
// its JPEG, a decode shrunk by the reader, and the bicubic fit into the box.
#include <chrono>
#include <cstdio>
#include <vector>

#include <QImage>

#include "bench/bench.h"
#include "imilib/imithumbnail.h"

using namespace IMILib;

namespace {

int RunThumbnail(int argc, char** argv)
{
    int width = 0;
    int height = 0;
    // A bad size argument returns 2, as a usage error does. Failures after this point return 1.
    if (!ReadPictureSize("thumbnail", argc, argv, width, height))
        return 2;
    QImage picture;
    if (!MakePatternPicture("thumbnail", width, height, picture))
        return 1;
    std::vector<std::uint8_t> jpeg;
    // Quality 90. Every later decode starts from this one JPEG.
    if (!ImiEncodeJpeg(picture, 90, jpeg)) {
        std::fprintf(stderr, "thumbnail: cannot encode\n");
        return 1;
    }

    auto start = std::chrono::steady_clock::now();
    QImage decoded;
    const bool full = ImiDecodePicture(jpeg.data(), jpeg.size(), IMI_PICTURE_JPEG, decoded);
    const double fullMs = MsSince(start);

    start = std::chrono::steady_clock::now();
    QImage shrunk;
    // A quarter of each side, at least 1 pixel, so a tiny picture such as 3 × 2 still asks for a 1
    // × 1 decode rather than 0 × 0.
    const QSize quarter(width / 4 > 0 ? width / 4 : 1, height / 4 > 0 ? height / 4 : 1);
    const bool scaled = ImiDecodePicture(jpeg.data(), jpeg.size(), IMI_PICTURE_JPEG, shrunk, quarter);
    const double scaledMs = MsSince(start);

    start = std::chrono::steady_clock::now();
    CImiRef<CImiThumbnail> thumb(new CImiThumbnailCompressed());
    // If the full decode failed, the generated picture is fitted instead, so this step is still
    // timed.
    const bool fitted = thumb->ResampleToFit(full ? decoded : picture);
    const double fitMs = MsSince(start);

    start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> encoded;
    // Encodes the fitted thumbnail, so it runs only after ResampleToFit.
    const bool encodedOk = thumb->Encode(encoded);
    const double encodeMs = MsSince(start);

    std::printf("picture %dx%d, JPEG %zu bytes\n", width, height, jpeg.size());
    std::printf("decode full        %8.1f ms %s\n", fullMs, full ? "" : "(failed)");
    std::printf("decode at 1/4 size %8.1f ms %s\n", scaledMs, scaled ? "" : "(failed)");
    std::printf("bicubic fit        %8.1f ms -> %dx%d %s\n", fitMs, thumb->GetWidth(), thumb->GetHeight(),
                fitted ? "" : "(failed)");
    std::printf("encode thumbnail   %8.1f ms, %zu bytes %s\n", encodeMs, encoded.size(),
                encodedOk ? "" : "(failed)");
    std::printf("peak RSS %ld KiB\n", PeakRssKb());
    // Exits with 0 only if all four steps succeeded.
    return full && scaled && fitted && encodedOk ? 0 : 1;
}

const BenchRegistrar kThumbnailBench({"thumbnail",
                                      "[width height] decode a big JPEG and fit a new EXIF thumbnail",
                                      &RunThumbnail});

} // namespace

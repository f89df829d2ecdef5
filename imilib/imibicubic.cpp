#include "imilib/imibicubic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace IMILib {

namespace {

// Cubic convolution kernel with a = -0.5 (Catmull-Rom): interpolates (1 at 0,
// 0 at the other whole numbers) and keeps a linear ramp linear.
float Cubic(float x)
{
    constexpr float a = -0.5f;
    x = std::fabs(x);
    if (x < 1.0f)
        return ((a + 2.0f) * x - (a + 3.0f)) * x * x + 1.0f;
    if (x < 2.0f)
        return ((a * x - 5.0f * a) * x + 8.0f * a) * x - 4.0f * a;
    return 0.0f;
}

// The source pixels that make one output pixel along one axis, with their weights.
struct AxisTaps {
    std::vector<int> first;  // first source index per output index
    std::vector<int> count;  // number of taps per output index
    std::vector<int> offset; // start of its weights in weights
    std::vector<float> weights;
};

AxisTaps MakeTaps(int sourceLength, int targetLength)
{
    AxisTaps taps;
    taps.first.resize(static_cast<size_t>(targetLength));
    taps.count.resize(static_cast<size_t>(targetLength));
    taps.offset.resize(static_cast<size_t>(targetLength));

    const double scale = static_cast<double>(targetLength) / sourceLength;
    // Shrinking widens the kernel over all the source pixels that an output
    // pixel covers; enlarging keeps it at its own width.
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = 2.0 * stretch;
    std::vector<float> local;
    for (int i = 0; i < targetLength; ++i) {
        const double center = (i + 0.5) / scale - 0.5;
        const int lo = static_cast<int>(std::floor(center - support)) + 1;
        const int hi = static_cast<int>(std::floor(center + support));
        const int first = std::clamp(lo, 0, sourceLength - 1);
        const int last = std::clamp(hi, 0, sourceLength - 1);
        local.assign(static_cast<size_t>(last - first + 1), 0.0f);
        // Taps beyond the edges repeat the edge pixel.
        for (int j = lo; j <= hi; ++j) {
            const int k = std::clamp(j, 0, sourceLength - 1) - first;
            local[static_cast<size_t>(k)] += Cubic(static_cast<float>((j - center) / stretch));
        }
        float sum = 0.0f;
        for (float w : local)
            sum += w;
        if (std::fabs(sum) < 1e-6f) {
            // Cannot happen with this kernel; take the nearest pixel rather than divide by ~0.
            local.assign(local.size(), 0.0f);
            local[static_cast<size_t>(std::clamp(static_cast<int>(std::lround(center)), first, last) -
                                      first)] = 1.0f;
            sum = 1.0f;
        }
        taps.first[static_cast<size_t>(i)] = first;
        taps.count[static_cast<size_t>(i)] = static_cast<int>(local.size());
        taps.offset[static_cast<size_t>(i)] = static_cast<int>(taps.weights.size());
        for (float w : local)
            taps.weights.push_back(w / sum);
    }
    return taps;
}

std::uint8_t ToByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5f), 0.0f, 255.0f));
}

bool Resample(const QImage& source, int width, int height, QImage& result)
{
    const bool grey = source.format() == QImage::Format_Grayscale8;
    const bool alpha = !grey && source.hasAlphaChannel();
    const QImage::Format format = grey ? QImage::Format_Grayscale8
                                       : (alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Premultiplied, so that transparent pixels do not bleed their colour.
    const QImage src = source.format() == format ? source : source.convertToFormat(format);
    if (src.isNull())
        return false;

    const int srcW = src.width();
    const int srcH = src.height();
    const int channels = grey ? 1 : 4;
    const AxisTaps horizontal = MakeTaps(srcW, width);
    const AxisTaps vertical = MakeTaps(srcH, height);

    // Horizontal pass: every source row, to the target width.
    const size_t rowFloats = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<float> rows(rowFloats * static_cast<size_t>(srcH));
    for (int y = 0; y < srcH; ++y) {
        float* out = rows.data() + rowFloats * static_cast<size_t>(y);
        const uchar* line = src.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const size_t ux = static_cast<size_t>(x);
            const int first = horizontal.first[ux];
            const float* w = horizontal.weights.data() + horizontal.offset[ux];
            const int n = horizontal.count[ux];
            if (grey) {
                float acc = 0.0f;
                for (int k = 0; k < n; ++k)
                    acc += w[k] * line[first + k];
                out[ux] = acc;
            } else {
                const auto* px = reinterpret_cast<const QRgb*>(line) + first;
                float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
                for (int k = 0; k < n; ++k) {
                    const QRgb p = px[k];
                    a += w[k] * static_cast<float>(qAlpha(p));
                    r += w[k] * static_cast<float>(qRed(p));
                    g += w[k] * static_cast<float>(qGreen(p));
                    b += w[k] * static_cast<float>(qBlue(p));
                }
                float* o = out + ux * 4;
                o[0] = a;
                o[1] = r;
                o[2] = g;
                o[3] = b;
            }
        }
    }

    QImage target(width, height, format);
    if (target.isNull())
        return false;
    std::vector<float> acc(rowFloats);
    for (int y = 0; y < height; ++y) {
        const size_t uy = static_cast<size_t>(y);
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = vertical.weights.data() + vertical.offset[uy];
        for (int k = 0; k < vertical.count[uy]; ++k) {
            const float* in = rows.data() + rowFloats * static_cast<size_t>(vertical.first[uy] + k);
            const float wk = w[k];
            for (size_t i = 0; i < rowFloats; ++i)
                acc[i] += wk * in[i];
        }
        uchar* line = target.scanLine(y);
        if (grey) {
            for (int x = 0; x < width; ++x)
                line[x] = ToByte(acc[static_cast<size_t>(x)]);
            continue;
        }
        auto* px = reinterpret_cast<QRgb*>(line);
        for (int x = 0; x < width; ++x) {
            const float* v = acc.data() + static_cast<size_t>(x) * 4;
            const std::uint8_t a = alpha ? ToByte(v[0]) : 255;
            // Overshoot may push a colour above its alpha: not a valid premultiplied pixel.
            const auto colour = [&](float c) { return std::min(ToByte(c), a); };
            px[x] = qRgba(colour(v[1]), colour(v[2]), colour(v[3]), a);
        }
    }
    result = target;
    return true;
}

} // namespace

bool ImiResampleBicubic(const QImage& source, int width, int height, QImage& result)
{
    if (source.isNull() || width < 1 || height < 1 || width > IMI_RESAMPLE_MAX_SIDE ||
        height > IMI_RESAMPLE_MAX_SIDE)
        return false;
    try {
        return Resample(source, width, height, result);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace IMILib

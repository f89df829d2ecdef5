// Bicubic resampling of pictures (Qt's smooth scaling is bilinear/box, not bicubic).
#pragma once

#include <QImage>

namespace IMILib {

// Largest width or height that the resampler makes.
constexpr int IMI_RESAMPLE_MAX_SIDE = 32767;

// Resamples source to width x height with the cubic convolution kernel
// (a = -0.5). When shrinking, the kernel is widened by the reduction factor so
// that every source pixel contributes and fine patterns do not alias. The
// result is RGB32, ARGB32 premultiplied (source with alpha) or Grayscale8
// (grey source). False for an empty source or a size outside 1..32767.
bool ImiResampleBicubic(const QImage& source, int width, int height, QImage& result);

} // namespace IMILib

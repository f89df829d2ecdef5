/*
 * Colour arithmetic for drawing colours made from palette roles: channel-wise blending, WCAG
 * luminance and contrast ratio, and, on top of these, a search that moves a colour towards white
 * or black until it stands out enough, and the choice of the focus frame's colour.
 */
#include "app/palettecolors.h"

#include <algorithm>
#include <cmath>

QColor BlendColors(const QColor& from, const QColor& to, double amount)
{
    const double t = std::clamp(amount, 0.0, 1.0);
    // Each channel is rounded: mix(0, 255) at t = 0.5 gives lround(127.5) = 128.
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

double RelativeLuminance(const QColor& color)
{
    const auto linear = [](double c) {
        // Turns a 0 to 1 sRGB channel into linear light; below 0.04045 the curve is a straight
        // line.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 keeps black against black from dividing by zero; white against black gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkScheme(const QColor& background, const QColor& text)
{
    return RelativeLuminance(background) < RelativeLuminance(text);
}

QColor ColorWithContrast(const QColor& color, const QColor& background, double ratio)
{
    if (ContrastRatio(color, background) >= ratio)
        return color;
    const QColor white(255, 255, 255, color.alpha());
    const QColor black(0, 0, 0, color.alpha());
    const QColor end = ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
    // Steps of 1/64 are finer than a channel's rounding makes a difference.
    constexpr int kSteps = 64;
    // i runs from 1 to 63, so the first candidate that reaches the ratio is the least moved; if
    // none does, the end colour itself is returned.
    for (int i = 1; i < kSteps; ++i) {
        const QColor candidate = BlendColors(color, end, static_cast<double>(i) / kSteps);
        if (ContrastRatio(candidate, background) >= ratio)
            return candidate;
    }
    return end;
}

QColor FocusFrameColor(const QPalette& palette, const QColor& background, const QColor& text)
{
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    return ContrastRatio(highlight, background) >= 3.0 ? highlight : text;
}

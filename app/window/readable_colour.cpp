#include "readable_colour.h"

#include <algorithm>
#include <cmath>

namespace zuv::app {
namespace {

// Halving the range of lightness this often leaves less than one step of an
// 8-bit channel.
constexpr int SEARCH_STEPS = 12;

double linear(float channel) {
    return channel <= 0.04045F ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

// As it will be painted: 8 bits a channel.
QColor with_lightness(float hue, float saturation, double lightness) {
    return QColor(QColor::fromHslF(hue, saturation, static_cast<float>(lightness)).rgb());
}

}  // namespace

double contrast_ratio(const QColor& first, const QColor& second) {
    const double one = luminance(first);
    const double other = luminance(second);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

QColor readable_on(const QColor& colour, const QColor& background) {
    if (contrast_ratio(colour, background) >= READABLE_CONTRAST) {
        return colour;
    }
    // Black or white reaches at least 4.58:1 on any background, and the
    // contrast grows steadily on the way there.
    const bool darken =
        contrast_ratio(Qt::black, background) >= contrast_ratio(Qt::white, background);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    colour.toHsl().getHslF(&hue, &saturation, &lightness);
    double failing = lightness;
    double passing = darken ? 0.0 : 1.0;
    for (int step = 0; step < SEARCH_STEPS; ++step) {
        const double middle = (failing + passing) / 2;
        if (contrast_ratio(with_lightness(hue, saturation, middle), background) >=
            READABLE_CONTRAST) {
            passing = middle;
        } else {
            failing = middle;
        }
    }
    return with_lightness(hue, saturation, passing);
}

}  // namespace zuv::app

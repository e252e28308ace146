// Colours picked against the background they are drawn on, so that coloured
// text stays readable on any palette, light, dark or high-contrast.
#pragma once

#include <QColor>

namespace zuv::app {

// WCAG's floor for normal text.
constexpr double READABLE_CONTRAST = 4.5;

// The contrast ratio of two colours by WCAG's relative luminance: 1 for the
// same colour, 21 for black on white.
double contrast_ratio(const QColor& first, const QColor& second);

// `colour` when it reaches READABLE_CONTRAST on `background`; otherwise the
// same hue and saturation made darker or lighter, whichever the background
// leaves more room for, just enough to reach it.
QColor readable_on(const QColor& colour, const QColor& background);

}  // namespace zuv::app

/*
 * Picks text colours by luminance and contrast ratio. Luminance linearises each sRGB channel and
 * weighs the three, and contrast compares two luminances. textColour and disabledTextColour each
 * judge a candidate by its worst contrast over all the given backgrounds. The two palette setters
 * write those picks into the active, inactive and disabled groups.
 */
#include "ui/readablecolours.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace readable {

namespace {

double channel(int value)
{
    // Channel 255 gives c = 1 and so 1; 10 or less (c about 0.039) takes the straight-line part.
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double worstContrast(const QColor& text, std::initializer_list<QColor> backgrounds)
{
    // Starts at the largest double so any background lowers it; an empty list leaves it there.
    double worst = std::numeric_limits<double>::max();
    for (const QColor& b : backgrounds)
        worst = std::min(worst, contrast(text, b));
    return worst;
}

} // namespace

double luminance(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black on white gives (1 + 0.05) / (0 + 0.05) = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColour(std::initializer_list<QColor> backgrounds)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // A tie goes to black; with no backgrounds both sides are the largest double, so black.
    return worstContrast(black, backgrounds) >= worstContrast(white, backgrounds) ? black : white;
}

QColor disabledTextColour(std::initializer_list<QColor> backgrounds)
{
    // From the background's side towards the enabled text colour: the first
    // grey that reads well enough is the palest one that does.
    const bool dark = textColour(backgrounds) == QColor(Qt::black);
    QColor best;
    double bestContrast = -1.0;
    for (int step = 0; step <= 255; ++step) {
        // Black text means light backgrounds, so the scan starts at white and darkens; white text
        // scans upwards from black.
        const int v = dark ? 255 - step : step;
        const QColor grey(v, v, v);
        bool onTextSide = true;
        for (const QColor& b : backgrounds)
            onTextSide = onTextSide &&
                         (dark ? luminance(grey) <= luminance(b) : luminance(grey) >= luminance(b));
        const double c = worstContrast(grey, backgrounds);
        if (onTextSide && c >= kDisabledContrast)
            return grey;
        // bestContrast starts at -1 and every contrast is at least 1, so the first step always
        // sets best.
        if (c > bestContrast)
            best = grey, bestContrast = c;
    }
    return best;
}

void setFieldColours(QPalette& palette, const QColor& background)
{
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Button, background);
    const QColor text = textColour({background});
    const QColor disabled = disabledTextColour({background});
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, text);
        palette.setColor(QPalette::Inactive, role, text);
        palette.setColor(QPalette::Disabled, role, disabled);
    }
}

void setWindowTextColours(QPalette& palette, std::initializer_list<QColor> backgrounds)
{
    const QColor text = textColour(backgrounds);
    const QColor disabled = disabledTextColour(backgrounds);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, text);
        palette.setColor(QPalette::Inactive, role, text);
        palette.setColor(QPalette::Disabled, role, disabled);
    }
}

} // namespace readable

/*
 * Turns a fill layer's descriptor into FillSettings and paints that fill one row at a time.
 * readFillSettings converts colour objects in four colour models to 0..255 RGB through readColor
 * and sorts the stops by location. It sets a kind only once every value it needs is usable, so a
 * caller needs to test only kind. fillRow maps each pixel of a row to a position t in 0..1 and
 * looks up colour and opacity with stopsAt. It expects a kind other than None and at least one
 * colour stop, which readFillSettings provides whenever it sets a kind.
 */
#include "psdreader/fill.h"

#include <algorithm>
#include <cmath>

namespace lamelo {

namespace {

// A descriptor colour as 0..255 red, green and blue; false when its model
// is not one of these.
bool readColor(const DescValue* color, double rgb[3])
{
    // Null when the descriptor holds no colour item; the caller then leaves the fill at kind None
    // or drops that stop.
    if (!color)
        return false;
    if (color->text == "RGBC") {
        // RGB colours carry either 0..1 float components or 0..255 ones, and whether redFloat is
        // present decides which set is read.
        if (color->get("redFloat")) {
            rgb[0] = color->numberOr("redFloat", 0) * 255.0;
            rgb[1] = color->numberOr("greenFloat", 0) * 255.0;
            rgb[2] = color->numberOr("blueFloat", 0) * 255.0;
        } else {
            rgb[0] = color->numberOr("Rd  ", 0);
            rgb[1] = color->numberOr("Grn ", 0);
            rgb[2] = color->numberOr("Bl  ", 0);
        }
    } else if (color->text == "Grsc") {
        // Gray is stored as an ink percentage, so 0 is white: 25 gives 255 × 0.75 = 191.25.
        rgb[0] = rgb[1] = rgb[2] = 255.0 * (1.0 - color->numberOr("Gry ", 0) / 100.0);
    } else if (color->text == "CMYC") {
        // A plain formula with no profile: C 20 and K 50 give red 255 × 0.8 × 0.5 = 102.
        const double k = 1.0 - color->numberOr("Blck", 0) / 100.0;
        rgb[0] = 255.0 * (1.0 - color->numberOr("Cyn ", 0) / 100.0) * k;
        rgb[1] = 255.0 * (1.0 - color->numberOr("Mgnt", 0) / 100.0) * k;
        rgb[2] = 255.0 * (1.0 - color->numberOr("Ylw ", 0) / 100.0) * k;
    } else if (color->text == "HSBC") {
        // The hue is wrapped into 0..360 even when negative, then divided into six sectors of 60
        // degrees: −30 becomes 330, h 5.5, sector 5, f 0.5.
        const double h = std::fmod(std::fmod(color->numberOr("H   ", 0), 360.0) + 360.0, 360.0) / 60.0;
        const double sat = color->numberOr("Strt", 0) / 100.0, v = color->numberOr("Brgh", 0) / 100.0 * 255.0;
        const double f = h - std::floor(h);
        const double p = v * (1 - sat), q = v * (1 - sat * f), t = v * (1 - sat * (1 - f));
        const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        // The clamp keeps the row index within the six rows of the table.
        const int i = std::clamp(int(h), 0, 5);
        std::copy(table[i], table[i] + 3, rgb);
    } else {
        return false;
    }
    // Components outside 0..255, such as a percentage above 100, end up clamped into range, and
    // NaN or infinite ones become 0.
    for (int c = 0; c < 3; ++c)
        rgb[c] = std::clamp(std::isfinite(rgb[c]) ? rgb[c] : 0.0, 0.0, 255.0);
    return true;
}

// Value of stops at t, interpolated linearly, held beyond the ends.
void stopsAt(const std::vector<FillStop>& stops, double t, int channels, double* out)
{
    // Needs at least one stop. With stops at 0.2 and 0.8, t 0.1 takes the first value, t 0.5 the
    // midpoint, and t 0.9 falls through to the last value.
    if (t <= stops.front().location) {
        std::copy(stops.front().value, stops.front().value + channels, out);
        return;
    }
    for (size_t i = 1; i < stops.size(); ++i) {
        const FillStop& a = stops[i - 1];
        const FillStop& b = stops[i];
        if (t <= b.location) {
            const double span = b.location - a.location;
            // Two stops at the same location give a hard edge, because the later stop's value is
            // used there.
            const double f = span > 0 ? (t - a.location) / span : 1.0;
            for (int c = 0; c < channels; ++c)
                out[c] = a.value[c] + (b.value[c] - a.value[c]) * f;
            return;
        }
    }
    std::copy(stops.back().value, stops.back().value + channels, out);
}

} // namespace

FillSettings readFillSettings(const DescValue& d, bool gradient)
{
    FillSettings fill;
    if (!gradient) {
        // A solid fill is a single colour stop at 0, and an unreadable colour leaves the settings
        // at kind None.
        FillStop stop{0, {0, 0, 0}};
        if (readColor(d.get("Clr "), stop.value)) {
            fill.colors.push_back(stop);
            fill.kind = FillSettings::Kind::Solid;
        }
        return fill;
    }
    const DescValue* type = d.get("Type");
    const DescValue* grad = d.get("Grad");
    if (!type || !grad || (type->text != "Lnr " && type->text != "Rdl "))
        return fill; // angle, reflected, diamond and noise gradients are not drawn
    if (const DescValue* colors = grad->get("Clrs")) {
        for (const DescValue& s : colors->list) {
            // Locations are stored on a 0..4096 scale, so 2048 becomes 0.5.
            FillStop stop{s.numberOr("Lctn", 0) / 4096.0, {0, 0, 0}};
            if (readColor(s.get("Clr "), stop.value))
                fill.colors.push_back(stop);
        }
    }
    // Opacity stops use only value[0], a percentage turned into 0..1 and clamped; a stop without
    // Opct counts as fully opaque.
    if (const DescValue* opacities = grad->get("Trns")) {
        for (const DescValue& s : opacities->list)
            fill.opacities.push_back({s.numberOr("Lctn", 0) / 4096.0, {std::clamp(s.numberOr("Opct", 100) / 100.0, 0.0, 1.0), 0, 0}});
    }
    // A gradient needs a colour stop; with none, the kind stays None.
    if (fill.colors.empty())
        return fill;
    auto byLocation = [](const FillStop& a, const FillStop& b) { return a.location < b.location; };
    // stable_sort keeps stops that share a location in file order, which decides the hard edge
    // stopsAt draws there.
    std::stable_sort(fill.colors.begin(), fill.colors.end(), byLocation);
    std::stable_sort(fill.opacities.begin(), fill.opacities.end(), byLocation);
    fill.angle = d.numberOr("Angl", 0);
    // The scale is a percentage, so 150 becomes 1.5. A scale that is not positive or not finite,
    // or an angle that is not finite, leaves the kind None rather than dividing by it in fillRow.
    fill.scale = d.numberOr("Scl ", 100) / 100.0;
    fill.reverse = d.numberOr("Rvrs", 0) != 0;
    if (!std::isfinite(fill.angle) || !std::isfinite(fill.scale) || fill.scale <= 0)
        return fill;
    // The kind is set last, so every earlier return leaves it None.
    fill.kind = type->text == "Lnr " ? FillSettings::Kind::Linear : FillSettings::Kind::Radial;
    return fill;
}

void fillRow(const FillSettings& fill, int32_t width, int32_t height, int32_t y, uint8_t* bgra)
{
    double rgb[3] = {0, 0, 0};
    if (fill.kind == FillSettings::Kind::Solid) {
        // A solid fill reads its single stop and writes that colour, fully opaque, to every pixel.
        stopsAt(fill.colors, 0, 3, rgb);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = bgra + 4 * size_t(x);
            p[0] = uint8_t(std::lround(rgb[2]));
            p[1] = uint8_t(std::lround(rgb[1]));
            p[2] = uint8_t(std::lround(rgb[0]));
            p[3] = 255;
        }
        return;
    }
    // Sample positions run from -side/scale to side/scale over the
    // rectangle, end pixels included, the scale being a mix of width and
    // height by the angle.
    const double ratio = std::fmod(std::fmod(fill.angle, 90.0) + 90.0, 90.0);
    // ratio is the angle folded into 0..90 degrees; it weights width at 0 degrees and height at
    // 90: width 200, height 100, angle 45 and scale 1 give 150.
    const double scale = fill.scale * ((90.0 - ratio) / 90.0 * width + ratio / 90.0 * height);
    auto coordinate = [&](int32_t i, int32_t side) {
        const double extent = side / scale;
        // With width 200, angle 0 and scale 1, extent is 1, so x 0 maps to −1 and x 199 to 1; a
        // side of 1 gives only −extent.
        return side > 1 ? -extent + 2.0 * extent * i / (side - 1) : -extent;
    };
    // The angle is counter-clockwise while Y grows downward, so the sine term is subtracted below.
    const double theta = std::fmod(fill.angle, 360.0) * 3.14159265358979323846 / 180.0;
    const double Y = coordinate(y, height);
    for (int32_t x = 0; x < width; ++x) {
        const double X = coordinate(x, width);
        // Linear maps the projection's range −1..1 onto 0..1: at angle 0, X −1 gives t 0 and X 1
        // gives t 1. Radial uses the distance from the rectangle's centre.
        double t = fill.kind == FillSettings::Kind::Linear ? 0.5 * (std::cos(theta) * X - std::sin(theta) * Y + 1.0)
                                                           : std::sqrt(X * X + Y * Y);
        // Clamping before the reversal keeps the reversed t within 0..1 as well.
        t = std::clamp(t, 0.0, 1.0);
        if (fill.reverse)
            t = 1.0 - t;
        stopsAt(fill.colors, t, 3, rgb);
        double opacity = 1.0;
        // Without opacity stops the gradient is fully opaque.
        if (!fill.opacities.empty())
            stopsAt(fill.opacities, t, 1, &opacity);
        uint8_t* p = bgra + 4 * size_t(x);
        p[0] = uint8_t(std::lround(rgb[2]));
        p[1] = uint8_t(std::lround(rgb[1]));
        p[2] = uint8_t(std::lround(rgb[0]));
        // Opacity is rounded to a byte, so 0.5 gives 128.
        p[3] = uint8_t(std::lround(opacity * 255.0));
    }
}

} // namespace lamelo

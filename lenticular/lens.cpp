/*
 * Maps lens geometry onto printer dots: for each position it finds which frame strips fall under
 * the pixel and in what shares. stripEdge and boxShares measure how much of each strip a pixel
 * covers; LensTable normalises those shares into integer taps summing to kWeightOne, or picks one
 * frame when nearest is set. Frames run in reverse across a lens, so phase 0 shows the last frame.
 * registrationLine uses the same phases to shade the first half of each lens.
 */
#include "lenticular/lens.h"

#include <algorithm>
#include <cmath>

namespace lenticular {

bool LensSettings::isValid() const
{
    // The isfinite tests reject NaN and infinity, which the > 0 tests alone would let through for
    // infinity.
    return std::isfinite(lpi) && std::isfinite(dpi) && std::isfinite(phase) && lpi > 0 && dpi > 0 && frames >= 1;
}

double lpiOf(float stored)
{
    // Rounds the float to 7 significant digits through text, so a value stored as 60.1f reads back
    // as 60.1 and not 60.09999847….
    return QString::number(double(stored), 'g', 7).toDouble();
}

double lensPhase(const LensSettings& lens, double x)
{
    // Taken at the pixel's centre (x + 0.5), as a fraction of one lens. Example: lpi 50, dpi 600,
    // x = 5 gives 5.5 × 50 / 600 = 0.458.
    const double v = ((x + 0.5) * lens.lpi) / lens.dpi + lens.phase;
    return v - std::floor(v);
}

int frameAtPhase(double phase, int frames)
{
    // The clamp catches phase × frames rounding up to frames. Example: 12 frames at phase 0.458
    // gives strip 5, which is frame 6.
    const int strip = std::clamp(int(std::floor(phase * frames)), 0, frames - 1);
    return frames - 1 - strip;
}

QString pitchQuestion(const LensSettings& lens)
{
    const double pitch = lens.pitch();
    // Returns empty, so no question is asked, when the pitch is not below the frame count; this
    // includes a NaN pitch.
    if (!(pitch < lens.frames))
        return {};
    return QString::asprintf("每条光栅只有 %.1f 个打印点，少于 %d 帧，图像会模糊。是否继续？", pitch, lens.frames);
}

namespace {

// Strip boundaries in units of one strip (a lens is N of them): the left
// edge of position x. Written so that whole-number pitches land exactly on
// whole strips.
double stripEdge(const LensSettings& lens, double x)
{
    // Example: lpi 50, dpi 600, 12 frames give x × 50 × 12 / 600 = x, so each pixel spans exactly
    // one strip.
    return (x * lens.lpi * lens.frames) / lens.dpi + lens.phase * lens.frames;
}

int frameOfStrip(double strip, int frames)
{
    // C++'s % keeps the sign, so a negative strip is shifted into 0…frames − 1. Example: strip −1
    // with 12 frames maps to 11, which is frame 0.
    const long long s = (long long)(std::floor(strip)) % frames;
    return frames - 1 - int(s < 0 ? s + frames : s);
}

// Shares of the frames under [a, b), in strips, into weights (length N).
void boxShares(double a, double b, int frames, std::vector<double>& weights)
{
    std::fill(weights.begin(), weights.end(), 0.0);
    // Whole lenses inside the pixel give every frame the same share.
    const double whole = std::floor((b - a) / frames);
    // Example: a = 0, b = 30, 12 frames: whole is 2, so every frame gets 2, b drops to 6, and
    // strips 0…5 then add 1 each.
    if (whole > 0) {
        for (double& w : weights)
            w = whole;
        b -= whole * frames;
    }
    for (double m = std::floor(a); m < b; m += 1.0) {
        const double overlap = std::min(b, m + 1.0) - std::max(a, m);
        if (overlap > 0)
            weights[size_t(frameOfStrip(m, frames))] += overlap;
    }
}

} // namespace

LensTable::LensTable(const LensSettings& lens, int positions)
    : m_frames(lens.frames)
{
    if (!lens.isValid() || positions <= 0)
        return;
    m_start.reserve(size_t(positions) + 1);
    m_taps.reserve(size_t(positions) * 2);
    std::vector<double> shares(size_t(lens.frames));
    std::vector<LensTap> taps;
    for (int x = 0; x < positions; ++x) {
        if (lens.nearest) {
            // Nearest sampling: a single tap carrying the full weight.
            m_taps.push_back({frameAtPhase(lensPhase(lens, x), lens.frames), kWeightOne});
            m_start.push_back(uint32_t(m_taps.size()));
            continue;
        }
        const double a = stripEdge(lens, x), b = stripEdge(lens, x + 1.0);
        boxShares(a, b, lens.frames, shares);
        double total = 0;
        for (double s : shares)
            total += s;
        taps.clear();
        uint32_t sum = 0;
        for (int k = 0; k < lens.frames; ++k) {
            // Shares become integer weights in 1/256; any that round to 0 are dropped.
            const uint32_t w = total > 0 ? uint32_t(std::lround(shares[size_t(k)] / total * kWeightOne)) : 0;
            if (w == 0)
                continue;
            taps.push_back({k, w});
            sum += w;
        }
        if (taps.empty()) {
            // When every share rounded away, it falls back to the nearest frame so that the
            // position is never empty.
            taps.push_back({frameAtPhase(lensPhase(lens, x), lens.frames), kWeightOne});
        } else if (sum != kWeightOne) {
            // Rounding is settled on the largest share, so one flat colour stays that colour.
            auto largest = std::max_element(taps.begin(), taps.end(),
                                            [](const LensTap& l, const LensTap& r) { return l.weight < r.weight; });
            // Example: three equal shares round to 85 each, summing to 255, so the first of the
            // largest taps becomes 86.
            largest->weight = uint32_t(int64_t(largest->weight) + int64_t(kWeightOne) - int64_t(sum));
        }
        m_taps.insert(m_taps.end(), taps.begin(), taps.end());
        m_start.push_back(uint32_t(m_taps.size()));
    }
}

std::vector<uint32_t> registrationLine(const LensSettings& lens, int positions)
{
    std::vector<uint32_t> out(size_t(std::max(0, positions)), 0);
    if (!lens.isValid())
        return out;
    // Dark length from lens 0's start up to u, in lens widths.
    auto dark = [](double u) {
        const double whole = std::floor(u);
        return whole * 0.5 + std::min(u - whole, 0.5);
    };
    for (int x = 0; x < positions; ++x) {
        double cover;
        if (lens.nearest) {
            cover = lensPhase(lens, x) < 0.5 ? 1.0 : 0.0;
        } else {
            const double a = (x * lens.lpi) / lens.dpi + lens.phase, b = ((x + 1.0) * lens.lpi) / lens.dpi + lens.phase;
            // Example: a = 0.25, b = 0.75 gives a dark length of 0.5 − 0.25 = 0.25 over a width of
            // 0.5, so cover is 0.5, or 128.
            cover = (dark(b) - dark(a)) / (b - a);
        }
        out[size_t(x)] = uint32_t(std::lround(std::clamp(cover, 0.0, 1.0) * kWeightOne));
    }
    return out;
}

} // namespace lenticular

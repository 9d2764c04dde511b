#pragma once
// Where the viewpoints go under a lenticular sheet. Lenses of `lpi` lines
// per inch over `dpi` device pixels per inch give a pitch of dpi / lpi
// pixels, usually fractional. Across each lens the N frames lie in strips
// of equal width, laid right to left: frame 0, the left view, under the
// right edge of every lens, because a lens shows the eye on its left the
// strip on its right. Horizontal lenses count positions from the top and
// lay the frames bottom to top in the same way.

#include <QString>

#include <cstdint>
#include <vector>

namespace lenticular {

struct LensSettings {
    double lpi = 0;           // lenses per inch, kept exactly (60.12 stays 60.12)
    double dpi = 0;           // output pixels per inch
    int frames = 15;          // N
    double phase = 0;         // offset in lens widths, added to every position's lens phase
    bool horizontal = false;  // lenses run left to right; frames change from row to row
    // Each pixel takes the one frame under its centre instead of a mix of
    // the frames under its width. Sharper edges, but fractional pitches band.
    bool nearest = false;

    double pitch() const { return dpi / lpi; }   // pixels per lens
    bool isValid() const;
};

// The LPI a 32-bit value holds as the user typed it: projects and the
// print dialog keep the LPI as a float, where 60.12 reads 60.1199989; the
// nearest decimal of seven digits gives 60.12 back, exactly.
double lpiOf(float stored);

// The phase of position x (a column, or a row with horizontal lenses,
// counted from the picture's edge): frac((x + ½)·lpi / dpi + phase), in [0, 1).
double lensPhase(const LensSettings& lens, double x);
// The frame under a lens phase: N − 1 − floor(phase × N).
int frameAtPhase(double phase, int frames);

// The question to ask before a print whose lenses get fewer pixels than
// frames; empty when the pitch is large enough.
QString pitchQuestion(const LensSettings& lens);

// Shares are counted in 1/256: finer than any print shows, and what lets
// the mixing add four 8-bit channels at once in one 64-bit word.
constexpr uint32_t kWeightOne = 1u << 8;

// One frame's share of one output position.
struct LensTap {
    int frame;
    uint32_t weight;   // in 1/256; the taps of one position sum to exactly 256
};

// The frames every position takes and how much of each: the part of the
// pixel's width that lies on each frame's strip (a box filter), so that a
// fractional pitch gives no beat between pixels and lenses.
class LensTable {
public:
    LensTable() = default;
    LensTable(const LensSettings& lens, int positions);

    int positions() const { return int(m_start.size()) - 1; }
    int frames() const { return m_frames; }
    const LensTap* begin(int x) const { return m_taps.data() + m_start[size_t(x)]; }
    const LensTap* end(int x) const { return m_taps.data() + m_start[size_t(x) + 1]; }
    int count(int x) const { return int(m_start[size_t(x) + 1] - m_start[size_t(x)]); }

private:
    int m_frames = 0;
    std::vector<uint32_t> m_start{0};
    std::vector<LensTap> m_taps;
};

// How dark the registration line is at each position, 0 … 256 (black):
// one line per lens over the first half of its phase, weighed by coverage
// like the picture itself, so the lines sit exactly where the lenses are.
std::vector<uint32_t> registrationLine(const LensSettings& lens, int positions);

} // namespace lenticular

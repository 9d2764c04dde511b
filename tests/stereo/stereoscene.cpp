/*
 * Renders synthetic stereo pairs with known disparity for the depth tests. The objects and ground
 * builders lay out surfaces on a 640 × 480 plan, and the scaled helper fits them to the size asked
 * for. The render function then samples each pixel through sample, which picks the nearest
 * covering surface and colours it with the seeded noise texture. The left view also records its
 * true disparity at each pixel centre. Output depends only on the scene, so every run gives the
 * same pair.
 */
#include "tests/stereo/stereoscene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace scene {

namespace {

uint32_t hash(uint32_t a, uint32_t b, uint32_t c)
{
    // Mixes a seed and two lattice coordinates into one 32-bit value. Equal inputs always give
    // equal output, which keeps each texture fixed from run to run.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Smooth value noise, two octaves, 0 … 1.
double noiseAt(uint32_t seed, double x, double y, double grain)
{
    double sum = 0, weight = 0, g = grain, w = 1;
    // Three octaves run here. The grain shrinks by 0.45 and the weight by 0.6 each time, so the
    // weights are 1, 0.6 and 0.36. Dividing by their sum of 1.96 keeps the result within 0 … 1.
    for (int octave = 0; octave < 3; ++octave, g *= 0.45, w *= 0.6) {
        const double u = x / g, v = y / g;
        const int i = int(std::floor(u)), j = int(std::floor(v));
        const double fu = u - i, fv = v - j;
        // Adding the octave to the seed gives each octave its own lattice. The low 16 bits divided
        // by 65535 give a corner value in 0 … 1.
        auto at = [&](int a, int b) { return (hash(seed + uint32_t(octave), uint32_t(a), uint32_t(b)) & 0xFFFF) / 65535.0; };
        // Smoothstep weights blend the four lattice corners without creases. For example, fu = 0.5
        // gives s = 0.5, and fu = 0.25 gives s ≈ 0.16.
        const double s = fu * fu * (3 - 2 * fu), t = fv * fv * (3 - 2 * fv);
        const double top = at(i, j) + (at(i + 1, j) - at(i, j)) * s;
        const double bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * s;
        sum += w * (top + (bottom - top) * t);
        weight += w;
    }
    return sum / weight;
}

struct Colour {
    double r, g, b;
};

Colour textureAt(const Surface& s, double x, double y)
{
    const double n1 = noiseAt(s.seed, x, y, s.grain), n2 = noiseAt(s.seed + 17, x, y, s.grain * 1.7);
    // The seed sets each surface's base tone in 40 … 189; seed 3 gives 40 + 159 % 150 = 49.
    // Channels may fall outside 0 … 255 and are clamped only in render.
    const double base = 40 + (s.seed * 53 % 150);
    return {base + 120 * (n1 - 0.5) + 60, base * 0.8 + 110 * (n2 - 0.5) + 50, 200 - base * 0.6 + 90 * (n1 - n2)};
}

double disparityOf(const Surface& s, double x, double y, double cx, double cy)
{
    return s.disparity + s.perX * (x - cx) + s.perY * (y - cy);
}

bool covers(const Surface& s, double x, double y)
{
    // An empty box stands for a surface that fills the whole view, such as a back wall.
    if (s.box.isEmpty())
        return true;
    if (!s.ellipse)
        return s.box.contains(x, y);
    const QPointF c = s.box.center();
    const double u = (x - c.x()) / (s.box.width() / 2), v = (y - c.y()) / (s.box.height() / 2);
    return u * u + v * v <= 1;
}

// What the view sees at (x, y): the nearest surface over that point, its
// colour and its disparity. right: the point is in the right view, so the
// surface point is where x + disparity lands in the left view.
bool sample(const Scene& scene, double x, double y, bool right, Colour* colour, double* disparity)
{
    const double cx = scene.width * 0.5, cy = scene.height * 0.5;
    bool found = false;
    for (const Surface& s : scene.surfaces) {
        double xl = x;
        if (right)
            xl = (x + s.disparity - s.perX * cx + s.perY * (y - cy)) / (1 - s.perX);
        if (!covers(s, xl, y))
            continue;
        const double d = disparityOf(s, xl, y, cx, cy);
        // The nearest surface is the one with the larger disparity. On a tie, the earlier surface
        // in the list is kept.
        if (found && d <= *disparity)
            continue;
        found = true;
        *disparity = d;
        *colour = textureAt(s, xl, y);
    }
    // When no surface covers the point, the colour and disparity stay as the caller set them. In
    // render that is black and zero.
    return found;
}

} // namespace

Pair render(const Scene& scene)
{
    Pair out;
    out.left = QImage(scene.width, scene.height, QImage::Format_ARGB32);
    out.right = QImage(scene.width, scene.height, QImage::Format_ARGB32);
    out.truth.assign(size_t(scene.width) * size_t(scene.height), 0.0f);
    // The generator is seeded from the surface count and width. The noise is drawn per channel,
    // left view first, so the same scene always gets the same noise.
    std::mt19937 random(scene.surfaces.size() * 7919u + uint32_t(scene.width));
    std::normal_distribution<double> noise(0.0, scene.noise);
    // The samples are spread only across the pixel, at x + 1/6, 1/2 and 5/6. Rows are not blurred.
    constexpr int kSub = 3;   // samples across each pixel, as a lens blurs an edge
    for (int view = 0; view < 2; ++view) {
        QImage& image = view ? out.right : out.left;
        // The right view is 4% darker plus 4 levels lighter, so the matcher cannot rely on equal
        // brightness.
        const double gain = view ? 0.96 : 1.0, lift = view ? 4.0 : 0.0;
        for (int y = 0; y < scene.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < scene.width; ++x) {
                double r = 0, g = 0, b = 0;
                for (int k = 0; k < kSub; ++k) {
                    Colour c{0, 0, 0};
                    double d = 0;
                    sample(scene, x + (k + 0.5) / kSub, y + 0.5, view == 1, &c, &d);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
                auto level = [&](double v) { return std::clamp(int(std::lround(v / kSub * gain + lift + noise(random))), 0, 255); };
                row[x] = qRgb(level(r), level(g), level(b));
                if (view == 0) {
                    Colour c{0, 0, 0};
                    double d = 0;
                    // The truth comes from a single sample at the pixel centre, even though the
                    // picture averages three samples.
                    sample(scene, x + 0.5, y + 0.5, false, &c, &d);
                    out.truth[size_t(y) * size_t(scene.width) + size_t(x)] = float(d);
                }
            }
        }
    }
    return out;
}

namespace {

// A scene laid out on a 640 × 480 picture with disparities for 640 pixels
// across, scaled to the size asked for and moved by offset.
Scene scaled(const QString& name, int width, int height, double offset, std::vector<Surface> layout)
{
    const double sx = width / 640.0, sy = height / 480.0;
    Scene s;
    s.name = name;
    s.width = width;
    s.height = height;
    for (Surface& f : layout) {
        // Plan disparities are scaled with the width before the offset is added. At 320 wide with
        // offset 10, a plan disparity of 40 becomes 10 + 20 = 30.
        f.disparity = offset + f.disparity * sx;
        // perX needs no change because both disparity and x scale by sx. Disparity per row must
        // also absorb the height scale.
        f.perY *= sx / sy;
        f.box = QRectF(f.box.x() * sx, f.box.y() * sy, f.box.width() * sx, f.box.height() * sy);
        f.grain *= sx;
    }
    s.surfaces = std::move(layout);
    return s;
}

} // namespace

Scene objects(const QString& name, int width, int height, double offset)
{
    // Fields in order are disparity, perX, perY, box, ellipse, seed and grain. The bench's grain
    // of 60 makes it nearly plain.
    return scaled(name, width, height, offset,
                  {
                      {0, 0.01, 0.0, QRectF(), false, 3, 7},                        // back wall, slightly turned
                      {14, 0, 0, QRectF(60, 60, 180, 150), false, 5, 5},           // boxes at three depths
                      {26, 0, 0, QRectF(380, 90, 170, 200), false, 8, 9},
                      {40, -0.03, 0, QRectF(200, 250, 220, 170), false, 11, 6},
                      {34, 0, 0, QRectF(470, 300, 130, 120), true, 13, 4},         // a round thing
                      {46, 0, 0, QRectF(330, 20, 4, 440), false, 17, 3},           // thin poles
                      {30, 0, 0, QRectF(120, 230, 3, 240), false, 19, 3},
                      {20, 0, 0, QRectF(20, 380, 260, 60), false, 23, 60},         // a plain bench
                  });
}

Scene ground(const QString& name, int width, int height, double offset)
{
    return scaled(name, width, height, offset,
                  {
                      {-20, 0, 0, QRectF(), false, 29, 12},                         // far hills
                      {2, 0, 0.09, QRectF(0, 200, 640, 280), false, 31, 5},        // the ground
                      {8, 0, 0, QRectF(90, 120, 90, 220), false, 37, 5},           // standing things
                      {22, 0, 0, QRectF(300, 160, 60, 280), true, 41, 4},
                      {30, 0.02, 0, QRectF(430, 200, 150, 250), false, 43, 7},
                      {18, 0, 0, QRectF(250, 60, 3, 330), false, 47, 3},
                  });
}

} // namespace scene

// Lamelo against two independent PSD readers, ImageMagick and psd-tools, on
// files made at test time by ImageMagick and by make_psd.py.
#include "lamelo_testing.h"

#include "psdreader/lamelo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

std::string g_dir;        // fixtures of this run
bool g_imageMagick = false; // ImageMagick fixtures were made
bool g_generated = false;   // make_psd.py fixtures were made

class Fixtures : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_dir = makeTempDir("lamelo-fixtures");
        ASSERT_FALSE(g_dir.empty());
        const std::string scripts = LAMELO_TEST_SCRIPTS;
        if (*LAMELO_CONVERT)
            g_imageMagick = run("sh " + shellQuote(scripts + "/make_fixtures.sh") + " "
                                + shellQuote(LAMELO_CONVERT) + " " + shellQuote(g_dir));
        if (*LAMELO_PYTHON)
            g_generated = run(shellQuote(LAMELO_PYTHON) + " " + shellQuote(scripts + "/make_psd.py") + " "
                              + shellQuote(g_dir));
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Fixtures);

struct Case {
    const char* file;
    bool byImageMagick;    // else written by make_psd.py
    int tolerance;         // per sample, for rounding of 16-bit and CMYK data
    bool compareImageMagick;
    // Vector masks: psd-tools' rasteriser grows outlines by about half a
    // pixel, so alpha may differ along them, but never shown against hidden
    // (the exact areas are checked by hand below).
    bool outlines = false;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.file;
}

bool isAscii(const std::string& s)
{
    for (unsigned char c : s) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

// Straight B,G,R,A against R,G,B,A; colours only count where alpha is not 0.
::testing::AssertionResult samePixels(const std::vector<uint8_t>& bgra, const std::vector<uint8_t>& rgba,
                                      int width, int tolerance, bool outlines = false)
{
    if (bgra.size() != rgba.size())
        return ::testing::AssertionFailure() << "sizes " << bgra.size() << " and " << rgba.size();
    size_t bad = 0;
    std::ostringstream first;
    for (size_t i = 0; i < bgra.size(); i += 4) {
        const int ours[4] = {bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]};
        bool differs = std::abs(ours[3] - rgba[i + 3]) > (outlines ? 160 : tolerance);
        for (int c = 0; c < 3 && rgba[i + 3] != 0; ++c)
            differs = differs || std::abs(ours[c] - rgba[i + size_t(c)]) > tolerance;
        if (differs && bad++ == 0) {
            const size_t p = i / 4;
            first << "first at (" << p % size_t(width) << "," << p / size_t(width) << "): ours " << ours[0]
                  << "," << ours[1] << "," << ours[2] << "," << ours[3] << " theirs " << int(rgba[i]) << ","
                  << int(rgba[i + 1]) << "," << int(rgba[i + 2]) << "," << int(rgba[i + 3]);
        }
    }
    if (bad)
        return ::testing::AssertionFailure() << bad << " pixels differ; " << first.str();
    return ::testing::AssertionSuccess();
}

void compare(const LameloFile& ours, const Reference& ref, const Case& c, bool psdTools)
{
    ASSERT_EQ(ours.status, 0);
    EXPECT_EQ(ours.width, ref.width);
    EXPECT_EQ(ours.height, ref.height);
    EXPECT_TRUE(samePixels(ours.merged, ref.merged, ref.width, c.tolerance)) << "merged image";
    ASSERT_EQ(ours.layers.size(), ref.layers.size());
    for (const ReferenceLayer& r : ref.layers) {
        SCOPED_TRACE("layer " + std::to_string(r.index) + " " + r.name);
        const LameloLayer& l = ours.layers.at(size_t(r.index));
        // ImageMagick writes UTF-8 into the Pascal name, which psd-tools reads
        // as Mac Roman; only there do the two readers disagree on names.
        if (!(psdTools && c.byImageMagick) || isAscii(r.name))
            EXPECT_EQ(l.name, r.name);
        if (r.placeholder) {
            EXPECT_EQ(l.width, 0);
            EXPECT_EQ(l.height, 0);
            EXPECT_FALSE(l.hasPixels);
            continue;
        }
        EXPECT_EQ(l.left, r.left);
        EXPECT_EQ(l.top, r.top);
        EXPECT_EQ(l.width, r.width);
        EXPECT_EQ(l.height, r.height);
        EXPECT_EQ(l.hasPixels, !r.rgba.empty());
        if (!r.rgba.empty())
            EXPECT_TRUE(samePixels(l.bgra, r.rgba, r.width, c.tolerance, c.outlines));
    }
}

class Agreement : public ::testing::TestWithParam<Case> {
protected:
    std::string fixture() const { return g_dir + "/" + GetParam().file; }

    void requireFixture()
    {
        if (GetParam().byImageMagick ? !*LAMELO_CONVERT : !*LAMELO_PYTHON)
            GTEST_SKIP() << "the tool that writes this fixture is not installed";
        ASSERT_TRUE(GetParam().byImageMagick ? g_imageMagick : g_generated) << "fixture script failed";
        // Profiled fixtures embed the ICC profiles of Debian's ghostscript.
        if (!std::filesystem::exists(fixture()) && !std::filesystem::exists("/usr/share/color/icc/ghostscript"))
            GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
        ASSERT_TRUE(std::filesystem::exists(fixture()));
    }
};

class WithPsdTools : public Agreement {};
class WithImageMagick : public Agreement {};

TEST_P(WithPsdTools, SamePixels)
{
    requireFixture();
    if (!*LAMELO_PYTHON)
        GTEST_SKIP() << "psd-tools is not installed";
    const std::string out = fixture() + ".psdtools";
    ASSERT_TRUE(run(shellQuote(LAMELO_PYTHON) + " " + shellQuote(std::string(LAMELO_TEST_SCRIPTS) + "/reference_dump.py")
                    + " psdtools " + shellQuote(fixture()) + " " + shellQuote(out)));
    Reference ref;
    ASSERT_TRUE(loadReference(out, ref));
    compare(readWithLamelo(fixture()), ref, GetParam(), true);
}

TEST_P(WithImageMagick, SamePixels)
{
    requireFixture();
    if (!*LAMELO_CONVERT || !*LAMELO_PYTHON)
        GTEST_SKIP() << "ImageMagick or python3 is not installed";
    const std::string out = fixture() + ".imagemagick";
    ASSERT_TRUE(run(shellQuote(LAMELO_PYTHON) + " " + shellQuote(std::string(LAMELO_TEST_SCRIPTS) + "/reference_dump.py")
                    + " imagemagick " + shellQuote(LAMELO_CONVERT) + " " + shellQuote(fixture()) + " "
                    + shellQuote(out)));
    Reference ref;
    ASSERT_TRUE(loadReference(out, ref));
    compare(readWithLamelo(fixture()), ref, GetParam(), false);
}

const Case kCases[] = {
    Case{"rgb8_rle.psd", true, 0, true}, Case{"rgb8_raw.psd", true, 0, true},
    Case{"rgb16_rle.psd", true, 1, true}, Case{"gray8_rle.psd", true, 0, true},
    Case{"gray16_raw.psd", true, 1, true}, Case{"cmyk8_rle.psd", true, 1, false},
    Case{"zip8.psd", false, 0, true}, Case{"zip16.psd", false, 1, true},
    // ImageMagick reads no zlib data in the merged image, no Unicode
    // names, no masks and no indexed PSDs (not even its own).
    Case{"merged_zip.psd", false, 1, false},
    Case{"merged_zip_predicted.psd", false, 1, false},
    Case{"groups.psd", false, 0, false}, Case{"masks.psd", false, 0, false},
    Case{"indexed.psd", false, 0, false}, Case{"large_psb.psb", false, 0, true},
    // CMYK goes through a press profile, which ImageMagick leaves out.
    Case{"cmyk16.psd", false, 2, false},
    // Stored pixels of fill and shape layers; float, bitmap,
    // multichannel and duotone documents.
    Case{"fill_layers.psd", false, 0, false}, Case{"rgb32.psd", false, 1, false},
    Case{"rgb32_psb.psb", false, 1, false}, Case{"gray32.psd", false, 1, false},
    Case{"bitmap_raw.psd", false, 0, false}, Case{"bitmap_rle.psd", false, 0, false},
    Case{"bitmap_rle_psb.psb", false, 0, false}, Case{"multichannel.psd", false, 0, false},
    Case{"duotone.psd", false, 0, false},
    // psd-tools refuses the short layer's data and reads the rest.
    Case{"short_layer.psd", false, 1, false},
    // Masks as real files store them: pixel masks beside
    // vector masks, mask parameters, subpath operations.
    Case{"vector_masks.psd", false, 0, false, true},
    Case{"vector_operations.psd", false, 0, false, true},
    Case{"vector_and_pixel_masks.psd", false, 0, false, true},
    Case{"mask_parameters.psd", false, 0, false},
    // Merged transparency of deep and third-party files,
    // an inverted empty rectangle, nested groups.
    Case{"merged_alpha16.psd", false, 1, false}, Case{"extra_alpha.psd", false, 1, false},
    Case{"empty_fill.psd", false, 0, false}, Case{"nested_groups.psd", false, 0, false}
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.file;
    for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

// Only the files ImageMagick reads are held against it.
std::vector<Case> imageMagickCases()
{
    std::vector<Case> out;
    for (const Case& c : kCases) {
        if (c.compareImageMagick)
            out.push_back(c);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WithPsdTools, ::testing::ValuesIn(kCases), caseName);
INSTANTIATE_TEST_SUITE_P(Fixtures, WithImageMagick, ::testing::ValuesIn(imageMagickCases()), caseName);

} // namespace

namespace {

// Shown area in pixels: the alpha of all pixels added up.
double shownArea(const LameloLayer& l)
{
    double sum = 0;
    for (size_t i = 3; i < l.bgra.size(); i += 4)
        sum += l.bgra[i] / 255.0;
    return sum;
}

class Generated : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!*LAMELO_PYTHON)
            GTEST_SKIP() << "python3 with psd-tools is not installed";
        ASSERT_TRUE(g_generated) << "make_psd.py failed";
    }
    static std::string path(const char* name) { return g_dir + "/" + name; }
};

TEST_F(Generated, GroupsAndAdjustmentsAreEmptyRecords)
{
    const LameloFile f = readWithLamelo(path("groups.psd"));
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.caption, "Caption text");
    ASSERT_EQ(f.layers.size(), 5u);
    const char* names[] = {"</Layer group>", "inside", "invert", "组 1", "图层 Ünïcode 𝄞"};
    const bool pixels[] = {false, true, false, false, true};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(f.layers[i].name, names[i]);
        EXPECT_EQ(f.layers[i].hasPixels, pixels[i]);
        if (!pixels[i]) {
            EXPECT_EQ(f.layers[i].width, 0);
            EXPECT_EQ(f.layers[i].height, 0);
        }
    }
    // The adjustment layer's record spans the canvas; it still has no pixels.
    ASSERT_EQ(OpenPsd(path("groups.psd").c_str()), 0);
    std::vector<unsigned char> buf(20 * 14 * 4);
    EXPECT_EQ(GetLayerData(2, buf.data(), int32_t(buf.size())), 0);
    EXPECT_EQ(GetLayerData(2, buf.data(), 0), 0);
    ClosePsd();
}

TEST_F(Generated, EnabledUserMaskHidesPixels)
{
    const LameloFile f = readWithLamelo(path("masks.psd"));
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.layers.size(), 2u);
    auto alphaAt = [](const LameloLayer& l, int x, int y) { return int(l.bgra.at(size_t(y * l.width + x) * 4 + 3)); };
    const LameloLayer& masked = f.layers[0]; // at (4, 2); mask at (12, 4), 12 x 10, default 0
    ASSERT_TRUE(masked.hasPixels);
    EXPECT_EQ(alphaAt(masked, 5, 5), 0);   // opaque pixel left of the mask: hidden
    EXPECT_EQ(alphaAt(masked, 10, 5), 40); // opaque pixel over mask value 40
    const LameloLayer& disabled = f.layers[1]; // its mask is switched off
    EXPECT_EQ(alphaAt(disabled, 3, 3), 192);
}

TEST_F(Generated, FillAndShapeLayersComeWithTheirStoredPixels)
{
    const LameloFile f = readWithLamelo(path("fill_layers.psd"));
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.layers.size(), 4u);
    const LameloLayer& solid = f.layers[0];
    ASSERT_TRUE(solid.hasPixels);
    EXPECT_EQ(solid.width, 24);
    EXPECT_EQ((std::vector<int>{solid.bgra[0], solid.bgra[1], solid.bgra[2], solid.bgra[3]}),
              (std::vector<int>{90, 40, 200, 255}));
    EXPECT_TRUE(f.layers[1].hasPixels);
    const LameloLayer& shape = f.layers[2];
    ASSERT_TRUE(shape.hasPixels);
    EXPECT_EQ((std::vector<int>{shape.left, shape.top, shape.width, shape.height}), (std::vector<int>{7, 5, 10, 6}));
    // The adjustment layer spans the canvas but has nothing of its own.
    EXPECT_FALSE(f.layers[3].hasPixels);
    EXPECT_EQ(f.layers[3].width, 0);
}

TEST_F(Generated, VectorMasksHidePixelLayersOutsideTheirOutline)
{
    const LameloFile f = readWithLamelo(path("vector_masks.psd"));
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.layers.size(), 4u);
    auto alphaAt = [](const LameloLayer& l, int x, int y) { return int(l.bgra.at(size_t(y * l.width + x) * 4 + 3)); };
    const double triangle = 60.625; // (4.5,2) (16,3.5) (8,13) on the canvas
    const double circle = 3.14159265 * 25.0;
    const struct {
        double area;
        int insideX, insideY, outsideX, outsideY; // layer pixels, layer at (2, 1)
    } cases[] = {{triangle, 6, 4, 13, 10}, {circle, 8, 7, 1, 1}, {224.0 - triangle, 13, 10, 6, 4}, {224.0, 13, 10, 6, 4}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(f.layers[i].name);
        ASSERT_TRUE(f.layers[i].hasPixels);
        EXPECT_NEAR(shownArea(f.layers[i]), cases[i].area, 0.01 * cases[i].area);
        EXPECT_EQ(alphaAt(f.layers[i], cases[i].insideX, cases[i].insideY), 255);
        if (i < 3)
            EXPECT_EQ(alphaAt(f.layers[i], cases[i].outsideX, cases[i].outsideY), 0);
    }
    // The shape layer's pixels already are its outline: not cut again.
    const LameloFile fills = readWithLamelo(path("fill_layers.psd"));
    ASSERT_EQ(fills.status, 0);
    EXPECT_NEAR(shownArea(fills.layers[2]), 60.0, 0.001);
}

TEST_F(Generated, PixelMaskBesideAVectorMaskUsesItsOwnRectangle)
{
    const LameloFile f = readWithLamelo(path("vector_and_pixel_masks.psd"));
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.layers.size(), 2u);
    for (const LameloLayer& l : f.layers) {
        SCOPED_TRACE(l.name);
        ASSERT_TRUE(l.hasPixels);
        auto alphaAt = [&](int x, int y) { return int(l.bgra.at(size_t(y * l.width + x) * 4 + 3)); };
        // Layer at (2, 2); pixel mask at (4, 3), 6 x 5, x * 40, 0 outside.
        EXPECT_EQ(alphaAt(0, 0), 0);
        EXPECT_EQ(alphaAt(2 + 3, 1 + 2), 120);
        EXPECT_EQ(alphaAt(11, 9), 0);
    }
}

TEST_F(Generated, LabIsTakenAsD50AndShownInSrgb)
{
    // White, black, L* 50 and the sRGB primaries, as make_psd.py writes them.
    const int expected[][3] = {{255, 255, 255}, {0, 0, 0}, {119, 119, 119}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (const char* name : {"lab8.psd", "lab16_psb.psb"}) {
        SCOPED_TRACE(name);
        const LameloFile f = readWithLamelo(path(name));
        ASSERT_EQ(f.status, 0);
        ASSERT_EQ(f.width, 6);
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(x);
            // 8-bit a* comes in whole steps: green's lands where its red is
            // 10 levels off 0 on the steep start of the sRGB curve.
            if (x == 4 && std::string(name) == "lab8.psd")
                continue;
            const uint8_t* p = f.merged.data() + size_t(x) * 4;
            EXPECT_NEAR(p[2], expected[x][0], 4);
            EXPECT_NEAR(p[1], expected[x][1], 4);
            EXPECT_NEAR(p[0], expected[x][2], 4);
            EXPECT_EQ(p[3], 255);
        }
    }
}

TEST_F(Generated, VectorSubpathsMeetByTheirOperations)
{
    const LameloFile f = readWithLamelo(path("vector_operations.psd"));
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.layers.size(), 6u);
    // Areas worked out from the circles and the square of make_psd.py: two
    // circles of radius 4.5 whose centres are 4 apart overlap in a lens of
    // 2r²acos(d/2r) - (d/2)sqrt(4r² - d²) = 28.85.
    const double pi = 3.14159265358979;
    const double circle = pi * 4.5 * 4.5;
    const double lens = 2 * 4.5 * 4.5 * std::acos(4.0 / 9.0) - 2.0 * std::sqrt(81.0 - 16.0);
    const double capBeyondTheSquare = 25.0 * std::acos(0.2) - std::sqrt(24.0); // circle r 5, cut 1 above its centre
    const double expected[] = {
        2 * circle - lens,               // union: no hole where they overlap
        14.0 * 12.0 - pi * 16.0,         // square minus a circle inside it
        pi * 25.0 - capBeyondTheSquare,  // square meets a circle that leaves it at the top
        2 * circle - 2 * lens,           // exclude: the overlap is cut out
        2 * circle - lens,               // one shape of two subpaths, filled non-zero
        pi * 25.0,                       // initial fill rule 1: still the inside of the circle
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(f.layers[i].name);
        ASSERT_TRUE(f.layers[i].hasPixels);
        EXPECT_NEAR(shownArea(f.layers[i]), expected[i], 0.01 * expected[i]);
    }
}

TEST_F(Generated, GroupsVisibilityAndOpacityAreHandedOut)
{
    ASSERT_EQ(OpenPsd(path("nested_groups.psd").c_str()), 0);
    ASSERT_EQ(GetLayerCount(), 8);
    // Records run bottom up: two end markers, b, inner, a, outer, hidden top, faint.
    const int expected[8][5] = {
        {LAMELO_LAYER_GROUP_END, 1, 255, 5, 0}, {LAMELO_LAYER_GROUP_END, 1, 255, 3, 0},
        {LAMELO_LAYER_PIXELS, 1, 255, 3, 1},    {LAMELO_LAYER_GROUP, 0, 255, 5, 0},
        {LAMELO_LAYER_PIXELS, 1, 200, 5, 1},    {LAMELO_LAYER_GROUP, 1, 128, -1, 0},
        {LAMELO_LAYER_PIXELS, 0, 255, -1, 1},   {LAMELO_LAYER_PIXELS, 1, 51, -1, 1},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        int32_t kind = -9, visible = -9, opacity = -9, parent = -9, pixels = -9;
        ASSERT_EQ(GetLayerInfo(i, &kind, &visible, &opacity, &parent, &pixels), 1);
        EXPECT_EQ((std::vector<int>{kind, visible, opacity, parent, pixels}),
                  (std::vector<int>(expected[i], expected[i] + 5)));
    }
    int32_t kind = 7;
    EXPECT_EQ(GetLayerInfo(8, &kind, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(GetLayerInfo(-1, &kind, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(kind, 7);
    ClosePsd();
    EXPECT_EQ(GetLayerInfo(0, &kind, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(Generated, OneBadPartCostsOnlyItself)
{
    // An empty fill layer stored with an inverted rectangle is an empty layer.
    const LameloFile fill = readWithLamelo(path("empty_fill.psd"));
    ASSERT_EQ(fill.status, 0);
    ASSERT_EQ(fill.layers.size(), 3u);
    EXPECT_EQ((std::vector<int>{fill.layers[1].width, fill.layers[1].height}), (std::vector<int>{0, 0}));
    EXPECT_TRUE(fill.layers[0].hasPixels);
    EXPECT_TRUE(fill.layers[2].hasPixels);
    // A merged image cut short is missing; every layer is read.
    ASSERT_EQ(OpenPsd(path("merged_cut.psd").c_str()), 0);
    EXPECT_EQ(HasPsdImage(), 0);
    ClosePsd();
    const LameloFile cut = readWithLamelo(path("merged_cut.psd"));
    ASSERT_EQ(cut.layers.size(), 2u);
    EXPECT_TRUE(cut.merged.empty());
    EXPECT_TRUE(cut.layers[0].hasPixels);
    EXPECT_TRUE(cut.layers[1].hasPixels);
}

TEST_F(Generated, LengthCountingMissingPadIsTolerated)
{
    const LameloFile f = readWithLamelo(path("padded_last_block.psd"));
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.layers.size(), 1u);
    EXPECT_EQ(f.layers[0].name, "Ünïcode");
    EXPECT_TRUE(f.layers[0].hasPixels);
}

TEST_F(Generated, LayerWithShortDataLosesOnlyItsPixels)
{
    // A 16-bit file whose middle layer holds 8-bit zlib data: psd-tools
    // refuses that layer and reads the others, and so do we.
    const LameloFile f = readWithLamelo(path("short_layer.psd"));
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.layers.size(), 3u);
    EXPECT_TRUE(f.layers[0].hasPixels);
    EXPECT_FALSE(f.layers[1].hasPixels);
    EXPECT_EQ(f.layers[1].name, "short");
    EXPECT_EQ((std::vector<int>{f.layers[1].width, f.layers[1].height}), (std::vector<int>{20, 10}));
    EXPECT_TRUE(f.layers[2].hasPixels);
}

} // namespace

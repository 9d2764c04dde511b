// The C interface: its results, what it writes and what it leaves alone.
#include "lamelo_testing.h"
#include "psd_bytes.h"

#include "psdreader/lamelo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// Joined at run time from VEMO_TEST_DATA, a string the build supplies; several tests read this
// file and none writes it.
const std::string kLayers = std::string(VEMO_TEST_DATA) + "/psd/layers.psd";

// The layered test file: 64 x 48, four layers written by ImageMagick.
struct ExpectedLayer {
    const char* name;
    int32_t left, top, width, height;
};
// Listed in the index order that GetLayerSize and GetLayerName use, 0 to 3. Ball starts 10 pixels
// left of the canvas to prove that negative offsets come back signed, and the last name is
// non-ASCII so that names are checked as UTF-8.
const ExpectedLayer kExpected[] = {
    {"Sky", 0, 0, 64, 20},
    {"Ball", -10, 12, 30, 30},
    {"Grass", 20, 40, 50, 10},
    {"图层 一", 40, 5, 12, 9},
};

// Each test gets its own temporary directory, and files that file() writes there last until
// TearDown.
class Api : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = makeTempDir("lamelo-api");
        // Stops the test here, since with an empty dir_ file() would build paths at the filesystem
        // root.
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override
    {
        // Closing first means the reader holds nothing from dir_ when the directory is removed,
        // and the next test starts with nothing open.
        ClosePsd();
        std::filesystem::remove_all(dir_);
    }
    // Writes the bytes under the given name and returns the full path. Writing the same name again
    // replaces the earlier contents, which is how one name serves a whole table of cases.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir_ + "/" + name;
        writeFile(path, bytes);
        return path;
    }
    std::string dir_;
};

// With no file open, every getter must return 0 and leave its outputs as they were; the -7, the
// "untouched" text and the pixel values are sentinels preset for that.
void expectNothingOpen()
{
    int32_t w = -7, h = -7;
    EXPECT_EQ(GetPsdSize(&w, &h), 0);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(GetLayerCount(), 0);
    char name[16] = "untouched";
    EXPECT_EQ(GetLayerName(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "untouched");
    unsigned char px[4] = {1, 2, 3, 4};
    // Only the result is checked here; the pixel sentinels are not compared afterwards.
    EXPECT_EQ(GetPsdImage(px, 4), 0);
}

TEST_F(Api, ReportsCanvasLayersAndNegativeOffsets)
{
    ASSERT_EQ(OpenPsd(kLayers.c_str()), LAMELO_OK);
    int32_t w = 0, h = 0;
    // Getters return 1 on success and 0 on refusal, while OpenPsd returns a LAMELO_ status.
    EXPECT_EQ(GetPsdSize(&w, &h), 1);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // Preset to "x" so that an empty caption must actually be written as a lone terminator.
    char caption[1024] = "x";
    EXPECT_EQ(GetPsdName(caption, sizeof caption), 1);
    EXPECT_STREQ(caption, "");
    ASSERT_EQ(GetLayerCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kExpected[i].name);
        // Preset to 1, not 0, so that Sky's zero offsets show the values were written.
        int32_t left = 1, top = 1, width = 0, height = 0;
        ASSERT_EQ(GetLayerSize(i, &left, &top, &width, &height), 1);
        EXPECT_EQ(left, kExpected[i].left);
        EXPECT_EQ(top, kExpected[i].top);
        EXPECT_EQ(width, kExpected[i].width);
        EXPECT_EQ(height, kExpected[i].height);
        char name[1024];
        ASSERT_EQ(GetLayerName(i, name, sizeof name), 1);
        EXPECT_STREQ(name, kExpected[i].name);
    }
    // The ball is a radial gradient to transparent: opaque centre, clear corner.
    std::vector<unsigned char> ball(30 * 30 * 4);
    // The buffer is exactly 30 × 30 × 4 = 3600 bytes, the length GetLayerData demands for this
    // layer.
    ASSERT_EQ(GetLayerData(1, ball.data(), int32_t(ball.size())), 1);
    // There are four bytes per pixel with alpha last: (15 × 30 + 15) × 4 + 3 = 1863 is the centre
    // pixel's alpha, and byte 3 is the top-left pixel's.
    EXPECT_GT(ball[(15 * 30 + 15) * 4 + 3], 230);
    EXPECT_EQ(ball[3], 0);
    // Closing reports 1 because a file was open; expectNothingOpen then shows it really is gone.
    EXPECT_EQ(ClosePsd(), 1);
    expectNothingOpen();
}

TEST_F(Api, OpenFailures)
{
    const std::vector<uint8_t> layered = readFile(kLayers);
    // Byte offsets of each section in the sample, so that cuts and patches land on chosen fields
    // whatever the section sizes.
    const Sections s = findSections(layered);
    auto cut = [&](size_t n) { return std::vector<uint8_t>(layered.begin(), layered.begin() + long(n)); };
    // A copy of the sample with one big-endian value overwritten. The header offsets used below
    // are 4 for version, 12 channels, 14 height, 18 width, 22 depth and 24 colour mode, 26 bytes
    // in all.
    auto patched = [&](size_t at, uint16_t v) {
        std::vector<uint8_t> b = layered;
        writeBe16(b, at, v);
        return b;
    };
    auto patched32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = layered;
        writeBe32(b, at, v);
        return b;
    };
    const std::string text = "This is not a picture at all, just some words in a file.\n";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t status;
    } cases[] = {
        {"empty file", {}, LAMELO_ERR_EMPTY_FILE},
        {"text file", std::vector<uint8_t>(text.begin(), text.end()), LAMELO_ERR_HEADER},
        {"half a header", cut(13), LAMELO_ERR_HEADER},
        {"version 3", patched(4, 3), LAMELO_ERR_HEADER},
        {"no channels", patched(12, 0), LAMELO_ERR_HEADER},
        {"zero height", patched32(14, 0), LAMELO_ERR_HEADER},
        {"wider than the format allows", patched32(18, 30001), LAMELO_ERR_HEADER},
        {"64 bits per channel", patched(22, 64), LAMELO_ERR_HEADER},
        {"1 bit per channel in RGB", patched(22, 1), LAMELO_ERR_HEADER},
        {"bitmap at 8 bits", patched(24, 0), LAMELO_ERR_HEADER},
        {"unknown colour mode", patched(24, 5), LAMELO_ERR_HEADER},
        {"header only", cut(26), LAMELO_ERR_COLOR_MODE_DATA},
        {"colour mode data past the end", patched32(s.colorModeData, 0x7FFFFFFF), LAMELO_ERR_COLOR_MODE_DATA},
        {"cut in the resources", cut(s.imageResources + 6), LAMELO_ERR_IMAGE_RESOURCES},
        {"resources past the end", patched32(s.imageResources, 0x10000000), LAMELO_ERR_IMAGE_RESOURCES},
        {"resource without signature", patched32(s.imageResources + 4, 0x41424344), LAMELO_ERR_IMAGE_RESOURCES},
        {"cut in the layer records", cut(s.layerAndMask + 40), LAMELO_ERR_LAYER_INFO},
        {"cut in the layer pixels", cut(s.imageData - 30), LAMELO_ERR_LAYER_INFO},
        {"layer count beyond the data", patched(s.layerAndMask + 8, 30000), LAMELO_ERR_LAYER_INFO},
    };
    // Opening a good file first makes the first failing case also prove that a failed open drops
    // what was open.
    ASSERT_EQ(OpenPsd(kLayers.c_str()), LAMELO_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share case.psd, each write replacing the last.
        EXPECT_EQ(OpenPsd(file("case.psd", c.bytes).c_str()), c.status);
        expectNothingOpen();
    }
    // A missing file, a directory, an empty path and a null pointer all give the same status.
    EXPECT_EQ(OpenPsd((dir_ + "/missing.psd").c_str()), LAMELO_ERR_CANNOT_OPEN);
    EXPECT_EQ(OpenPsd(dir_.c_str()), LAMELO_ERR_CANNOT_OPEN);
    EXPECT_EQ(OpenPsd(""), LAMELO_ERR_CANNOT_OPEN);
    EXPECT_EQ(OpenPsd(nullptr), LAMELO_ERR_CANNOT_OPEN);
}

TEST_F(Api, DamageCostsOnlyTheDamagedPart)
{
    std::vector<uint8_t> b = readFile(kLayers);
    const Sections s = findSections(b);
    // The intact file read in full, the reference every damaged copy is compared with.
    const LameloFile whole = readWithLamelo(kLayers);
    ASSERT_EQ(whole.status, LAMELO_OK);
    ASSERT_EQ(whole.layers.size(), 4u);

    // A merged image that is missing, cut short, of an unknown compression or
    // with damaged rows: reported missing, every layer still read.
    std::vector<uint8_t> rows = b; // the first row count, doubled, overruns the row
    // s.imageData holds the two-byte compression field, so the big-endian word at +2 is the first
    // row's byte count; doubling it makes that row claim bytes belonging to the rows after it.
    writeBe16(rows, s.imageData + 2, uint16_t((rows[s.imageData + 2] << 8 | rows[s.imageData + 3]) * 2));
    std::vector<uint8_t> compression = b;
    // 7 is outside the compression values 0 to 3 that the hostile tests use.
    writeBe16(compression, s.imageData, 7);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } merged[] = {
        {"no image data", std::vector<uint8_t>(b.begin(), b.begin() + long(s.imageData))},
        {"cut in the merged image", std::vector<uint8_t>(b.begin(), b.end() - 10)},
        {"unknown merged compression", compression},
        {"damaged merged rows", rows},
    };
    for (const auto& c : merged) {
        SCOPED_TRACE(c.what);
        const std::string path = file("merged.psd", c.bytes);
        // The open still succeeds because the layers are intact.
        ASSERT_EQ(OpenPsd(path.c_str()), LAMELO_OK);
        EXPECT_EQ(HasPsdImage(), 0);
        std::vector<unsigned char> px(64 * 48 * 4, 0xAB);
        // The call is refused, and px[0] keeps its 0xAB sentinel, so nothing was written.
        EXPECT_EQ(GetPsdImage(px.data(), int32_t(px.size())), 0);
        EXPECT_EQ(px[0], 0xAB);
        const LameloFile f = readWithLamelo(path);
        ASSERT_EQ(f.layers.size(), whole.layers.size());
        for (size_t i = 0; i < whole.layers.size(); ++i)
            EXPECT_EQ(f.layers[i].bgra, whole.layers[i].bgra) << i;
    }
    // The intact file reports a merged image again, so the zeros above came from the damage and
    // not from leftover state.
    ASSERT_EQ(OpenPsd(kLayers.c_str()), LAMELO_OK);
    EXPECT_EQ(HasPsdImage(), 1);
    // Without layers the damaged merged image is all there is: refused.
    std::vector<uint8_t> flat = flatPsd(8, 8);
    flat.resize(flat.size() - 10);
    // A failed open leaves nothing open, so HasPsdImage falls to 0 as well.
    EXPECT_EQ(OpenPsd(file("flat.psd", flat).c_str()), LAMELO_ERR_IMAGE_DATA);
    EXPECT_EQ(HasPsdImage(), 0);

    // A run in the first layer's first row made longer than the row.
    std::vector<uint8_t> layer = b;
    // The first layer record starts past the section length, the layer info length and the
    // two-byte layer count.
    const size_t records = s.layerAndMask + 4 + 4 + 2;
    // Walks the four records: 16 bytes of rectangle, the channel count at +16, 6 bytes per channel
    // entry, 12 bytes of blend signature, key and flags, then a 4-byte extra-data length and that
    // many bytes. The end of the last record is where the channel pixels begin.
    const size_t channelData = [&] {
        size_t at = records; // past the four records
        for (int i = 0; i < 4; ++i) {
            const uint16_t n = uint16_t(layer[at + 16] << 8 | layer[at + 17]);
            at += 18 + n * 6 + 12;
            at += 4 + readBe32(layer, at);
        }
        return at;
    }();
    // Byte +1 is the low half of the first channel's compression field, and 1 means run-length
    // rows.
    ASSERT_EQ(layer[channelData + 1], 1) << "first layer channel is RLE";
    // After the two-byte compression field come 20 two-byte row counts, one per Sky row, so the
    // first row's data starts 2 + 40 = 42 bytes in.
    const size_t firstRow = channelData + 2 + 20 * 2; // Sky is 20 rows high
    layer[firstRow] = 0x7F;                          // a 128-byte literal in a 64-byte row
    const LameloFile damaged = readWithLamelo(file("layer.psd", layer));
    ASSERT_EQ(damaged.status, LAMELO_OK);
    ASSERT_EQ(damaged.layers.size(), whole.layers.size());
    // Only layer 0 loses its pixels; the other layers and the merged image must stay as in the
    // intact file.
    EXPECT_FALSE(damaged.layers[0].hasPixels);
    // It keeps its rectangle, so the import can name what it lost.
    EXPECT_EQ(damaged.layers[0].width, whole.layers[0].width);
    EXPECT_EQ(damaged.layers[0].height, whole.layers[0].height);
    for (size_t i = 1; i < whole.layers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(damaged.layers[i].hasPixels, whole.layers[i].hasPixels);
        EXPECT_EQ(damaged.layers[i].bgra, whole.layers[i].bgra);
    }
    EXPECT_EQ(damaged.merged, whole.merged);
}

// Counting the entries of /proc/self/fd, which needs Linux, shows whether each open leaves a
// descriptor behind.
TEST_F(Api, SecondOpenReleasesTheFirst)
{
    const std::string flat = file("flat.psd", flatPsd(3, 2));
    auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{});
    };
    ASSERT_EQ(OpenPsd(kLayers.c_str()), LAMELO_OK);
    // Taken with one file open, so the count includes whatever the reader holds for it.
    const auto before = openFiles();
    for (int i = 0; i < 20; ++i) {
        // Even passes open the flat file and odd ones the layered one, so each open replaces a
        // file of the other kind.
        ASSERT_EQ(OpenPsd(i % 2 ? kLayers.c_str() : flat.c_str()), LAMELO_OK);
        EXPECT_EQ(openFiles(), before);
    }
    ASSERT_EQ(OpenPsd(flat.c_str()), LAMELO_OK);
    int32_t w = 0, h = 0;
    // The result is not checked; w and h start at 0, so the comparisons show they were written.
    GetPsdSize(&w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(GetLayerCount(), 0);
    unsigned char px[3 * 2 * 4];
    // A flat file has no layers but still has a merged image, here 3 × 2 × 4 = 24 bytes.
    ASSERT_EQ(GetPsdImage(px, sizeof px), 1);
    // Bytes come out blue, green, red, alpha, with alpha opaque; the values are the ones flatPsd
    // writes for the first pixel.
    EXPECT_EQ(px[0], 160); // blue plane, first pixel
    EXPECT_EQ(px[1], 80);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);

    // A failed open closes what was open too.
    EXPECT_EQ(OpenPsd((dir_ + "/missing.psd").c_str()), LAMELO_ERR_CANNOT_OPEN);
    expectNothingOpen();
    // One descriptor fewer than with a file open shows that the failed open released the previous
    // file.
    EXPECT_EQ(openFiles(), before - 1);
}

TEST_F(Api, PixelBuffersMustHaveTheExactLength)
{
    ASSERT_EQ(OpenPsd(kLayers.c_str()), LAMELO_OK);
    // 64 × 20 × 4 = 5120 bytes; the 8 spare bytes filled with 0xAB catch any write past it.
    const int32_t exact = 64 * 20 * 4; // layer 0
    std::vector<unsigned char> buf(size_t(exact) + 8, 0xAB);
    // Short by one byte or by a whole pixel, long by a pixel, zero and negative: each length must
    // be refused without touching the buffer.
    for (int32_t length : {exact - 1, exact - 4, exact + 4, 0, -exact}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(GetLayerData(0, buf.data(), length), 0);
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](unsigned char c) { return c == 0xAB; }));
    }
    // An index out of range on either side, or a null buffer, is refused even with the exact
    // length.
    EXPECT_EQ(GetLayerData(-1, buf.data(), exact), 0);
    EXPECT_EQ(GetLayerData(4, buf.data(), exact), 0);
    EXPECT_EQ(GetLayerData(0, nullptr, exact), 0);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](unsigned char c) { return c == 0xAB; }));
    EXPECT_EQ(GetLayerData(0, buf.data(), exact), 1);
    // Byte 5120, just past the exact length, keeps its sentinel.
    EXPECT_EQ(buf[size_t(exact)], 0xAB) << "wrote past the length";

    std::vector<unsigned char> merged(64 * 48 * 4 + 4, 0xAB);
    // Four bytes, one pixel, short of 64 × 48 × 4 = 12288.
    EXPECT_EQ(GetPsdImage(merged.data(), 64 * 48 * 4 - 4), 0);
    EXPECT_TRUE(std::all_of(merged.begin(), merged.end(), [](unsigned char c) { return c == 0xAB; }));
    EXPECT_EQ(GetPsdImage(merged.data(), 64 * 48 * 4), 1);
    EXPECT_EQ(merged[64 * 48 * 4], 0xAB);
}

TEST_F(Api, NameBuffersNeedRoomForTheTerminator)
{
    ASSERT_EQ(OpenPsd(kLayers.c_str()), LAMELO_OK);
    // Two three-byte characters, a space and one more three-byte character make 10 bytes, so 11
    // are needed with the terminator.
    const std::string name = "图层 一"; // 10 bytes of UTF-8
    char buf[64];
    // True only when all 64 bytes still hold the 'z' fill.
    auto untouched = [&] { return std::all_of(buf, buf + sizeof buf, [](char c) { return c == 'z'; }); };
    // A size of 0x10000 has zero low bits, so it is refused like 0, while 0x10000 + 11 counts as
    // 11.
    struct Case {
        int32_t size;
        int32_t result;
    } cases[] = {
        {int32_t(name.size()), 0},
        {0, 0},
        {int32_t(name.size()) + 1, 1},
        {0x10000 + int32_t(name.size()) + 1, 1}, // only the low 16 bits count
        {0x10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::fill(buf, buf + sizeof buf, 'z');
        EXPECT_EQ(GetLayerName(3, buf, c.size), c.result);
        // On success, only the text up to the terminator is compared.
        if (c.result)
            EXPECT_EQ(std::string(buf), name);
        else
            EXPECT_TRUE(untouched());
    }
    std::fill(buf, buf + sizeof buf, 'z');
    EXPECT_EQ(GetLayerName(4, buf, sizeof buf), 0);
    EXPECT_EQ(GetLayerName(-1, buf, sizeof buf), 0);
    EXPECT_EQ(GetLayerName(0, nullptr, 100), 0);
    EXPECT_TRUE(untouched());
    // The caption: empty here, so one byte is enough and none is too little.
    EXPECT_EQ(GetPsdName(buf, 0), 0);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(GetPsdName(buf, 1), 1);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(Api, OutParametersAreCheckedAndKeptOnRefusal)
{
    ASSERT_EQ(OpenPsd(kLayers.c_str()), LAMELO_OK);
    // All four are preset to 5, so a sum of 20 afterwards shows that none of the refused calls
    // wrote any of them.
    int32_t l = 5, t = 5, w = 5, h = 5;
    EXPECT_EQ(GetLayerSize(4, &l, &t, &w, &h), 0);
    EXPECT_EQ(GetLayerSize(-1, &l, &t, &w, &h), 0);
    EXPECT_EQ(GetLayerSize(0, nullptr, &t, &w, &h), 0);
    EXPECT_EQ(l + t + w + h, 20);
    // A null width pointer refuses the whole call, and h keeps its 5.
    EXPECT_EQ(GetPsdSize(nullptr, &h), 0);
    EXPECT_EQ(h, 5);
}

} // namespace

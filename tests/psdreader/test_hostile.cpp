// Files made to hurt the reader: sizes and counts far beyond the data,
// decompression bombs, and the inputs the fuzzer once crashed on.
#include "lamelo_testing.h"
#include "psd_bytes.h"

#include "psdreader/lamelo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <zlib.h>

namespace {

// Each test writes its bytes into a fresh temporary directory; TearDown closes the reader before
// removing the directory.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override { dir_ = makeTempDir("lamelo-hostile"); }
    void TearDown() override
    {
        ClosePsd();
        std::filesystem::remove_all(dir_);
    }
    // Overwrites hostile.psd with the bytes and returns OpenPsd's status, so tests compare against
    // LAMELO_ statuses directly.
    int32_t open(const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir_ + "/hostile.psd";
        writeFile(path, bytes);
        return OpenPsd(path.c_str());
    }
    std::string dir_;
};

// A header for the given size, empty colour mode data and resources.
std::vector<uint8_t> start(uint32_t width, uint32_t height, bool large = false)
{
    // Builds a 26-byte header: signature, version 2 for the large format or 1 otherwise, six
    // reserved zeros, 3 channels, height before width, 8 bits and colour mode 3. Zero-length
    // colour mode data and resources follow, and callers append the layer section and the image
    // data.
    std::vector<uint8_t> b = {'8', 'B', 'P', 'S'};
    append16(b, large ? 2 : 1);
    b.insert(b.end(), 6, 0);
    append16(b, 3);
    append32(b, height);
    append32(b, width);
    append16(b, 8);
    append16(b, 3);
    append32(b, 0);
    append32(b, 0);
    return b;
}

TEST_F(Hostile, HugeCanvasWithoutData)
{
    // Every compression value from 0 to 3 gets the same 64 bytes, far less than three 30000 ×
    // 30000 planes, and with no layers to fall back on the open must fail.
    for (uint16_t compression : {0, 1, 2, 3}) {
        SCOPED_TRACE(compression);
        std::vector<uint8_t> b = start(30000, 30000);
        append32(b, 0); // no layers
        append16(b, compression);
        b.insert(b.end(), 64, 0x11);
        EXPECT_EQ(open(b), LAMELO_ERR_IMAGE_DATA);
    }
    // 300000 on each side in the large format, whose layer section length takes 8 bytes; only the
    // compression word follows, with no rows at all.
    std::vector<uint8_t> psb = start(300000, 300000, true);
    psb.insert(psb.end(), 8, 0); // 8-byte layer section length
    append16(psb, 1);
    EXPECT_EQ(open(psb), LAMELO_ERR_IMAGE_DATA);
}

TEST_F(Hostile, ZlibBombStopsAtThePlane)
{
    // 30000 x 30000 claimed; the stream holds 16 MiB of zeros in ~16 KiB,
    // far less than the 2.5 GiB the three planes need.
    std::vector<uint8_t> zeros(16u << 20, 0);
    // compressBound gives room for the worst case; compress2 then sets packedSize to the real
    // length, and the vector is cut to it.
    uLongf packedSize = compressBound(uLong(zeros.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), uLong(zeros.size()), 9), Z_OK);
    packed.resize(packedSize);
    std::vector<uint8_t> b = start(30000, 30000);
    append32(b, 0);
    // Compression 2 is the zlib one, so the reader has to inflate the stream and find that it ends
    // long before the planes are full.
    append16(b, 2);
    b.insert(b.end(), packed.begin(), packed.end());
    EXPECT_EQ(open(b), LAMELO_ERR_IMAGE_DATA);
}

TEST_F(Hostile, LayerFieldsBeyondTheSection)
{
    // Builds a one-layer file. The section length counts the layer info, its 4-byte length and a
    // zero global mask length. After the section comes an intact raw merged image of 8 × 8 × 3
    // bytes, so any failure comes from the record.
    auto layered = [](auto&& record) {
        std::vector<uint8_t> info;
        append16(info, 1); // one layer
        record(info);
        std::vector<uint8_t> b = start(8, 8);
        append32(b, uint32_t(info.size() + 4 + 4));
        append32(b, uint32_t(info.size()));
        b.insert(b.end(), info.begin(), info.end());
        append32(b, 0);
        append16(b, 0);
        b.insert(b.end(), 8 * 8 * 3, 0x40);
        return b;
    };
    // Writes the rectangle as top, left, bottom, right, then channel ids from 0 upward, each with
    // the same claimed length, then the 12-byte blend block.
    auto header = [](std::vector<uint8_t>& r, int32_t top, int32_t left, int32_t bottom, int32_t right,
                     uint16_t channels, uint32_t channelLength) {
        append32(r, uint32_t(top));
        append32(r, uint32_t(left));
        append32(r, uint32_t(bottom));
        append32(r, uint32_t(right));
        append16(r, channels);
        for (uint16_t c = 0; c < channels; ++c) {
            append16(r, c);
            append32(r, channelLength);
        }
        r.insert(r.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"channel longer than the file", layered([&](auto& r) {
             // Three channels, each claiming nearly 2 GiB, in a file of a few hundred bytes.
             header(r, 0, 0, 4, 4, 3, 0x7FFFFFF0);
             // 12 bytes of extra data holding three zero words.
             append32(r, 12);
             append32(r, 0);
             append32(r, 0);
             append32(r, 0);
         })},
        {"too many channels", layered([&](auto& r) {
             header(r, 0, 0, 4, 4, 57, 2);
             append32(r, 0);
         })},
        {"rectangle inverted beyond any document", layered([&](auto& r) {
             // Right minus left, INT32_MIN − INT32_MAX, does not fit in 32 bits.
             header(r, 0, INT32_MAX, 4, INT32_MIN, 0, 0);
             append32(r, 12);
             append32(r, 0);
             append32(r, 0);
             append32(r, 0);
         })},
        {"rectangle wider than any document", layered([&](auto& r) {
             // INT32_MAX − INT32_MIN is 2³² − 1, too wide for 32 bits.
             header(r, 0, INT32_MIN, 4, INT32_MAX, 0, 0);
             append32(r, 12);
             append32(r, 0);
             append32(r, 0);
             append32(r, 0);
         })},
        {"extra data past the section", layered([&](auto& r) {
             header(r, 0, 0, 4, 4, 0, 0);
             // 64 KiB of extra data is claimed with nothing after it.
             append32(r, 0x10000);
         })},
        {"tagged block past the extra data", layered([&](auto& r) {
             header(r, 0, 0, 0, 0, 0, 0);
             // The 12 zero bytes and a tagged block header of signature, key and length fill the
             // 24 bytes, and the block then claims 0x7FFFFFFF bytes.
             append32(r, 12 + 12);
             append32(r, 0);
             append32(r, 0);
             append32(r, 0);
             r.insert(r.end(), {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
             append32(r, 0x7FFFFFFF);
         })},
        {"Unicode name longer than its block", layered([&](auto& r) {
             header(r, 0, 0, 0, 0, 0, 0);
             append32(r, 12 + 16);
             append32(r, 0);
             append32(r, 0);
             append32(r, 0);
             r.insert(r.end(), {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
             append32(r, 4);
             // The 4-byte block holds only a character count of 0x40000000.
             append32(r, 0x40000000);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case must fail on the layer info, and no layers may remain visible afterwards.
        EXPECT_EQ(open(c.bytes), LAMELO_ERR_LAYER_INFO);
        EXPECT_EQ(GetLayerCount(), 0);
    }
}

// Inputs that once crashed the reader under the fuzzer. Each opens with the
// status written down for it and, when it opens, reads to the end.
TEST(Crashers, OpenAndReadEverything)
{
    const std::filesystem::path dir = std::filesystem::path(VEMO_TEST_DATA) / "psd" / "crashers";
    struct Expected {
        int32_t status;
        size_t layersWithPixels;
    };
    // Keyed by file name; each entry gives the open status and how many layers must come back with
    // pixels.
    const std::map<std::string, Expected> expected = {
        {"ub-empty-scratch-row.psd", {LAMELO_OK, 1}},
    };
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "a new crasher needs its expected status here";
        const LameloFile f = readWithLamelo(entry.path().string());
        EXPECT_EQ(f.status, it->second.status);
        size_t withPixels = 0;
        for (const LameloLayer& l : f.layers)
            withPixels += l.hasPixels ? 1 : 0;
        EXPECT_EQ(withPixels, it->second.layersWithPixels);
        ++files;
    }
    // With every file found in the map, equal counts mean that no listed crasher is missing from
    // the directory.
    EXPECT_EQ(files, int(expected.size()));
}

} // namespace

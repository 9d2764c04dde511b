/*
 * Writes a 6000 x 9000 8-bit RGB PSD with three PackBits layers and a merged image, all drawn from
 * formulas. Each Image carries a Sampler that fills one row of one plane. encode packs those rows
 * into per-row byte counts and data. writeBigPsd sizes the layer section from the encodings before
 * writing the header, the records, the channel data and finally the merged image. Out writes
 * big-endian and stops writing after the first short write, so the caller checks one flag at the
 * end.
 */
#include "big_psd.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 9000;

struct Out {
    std::FILE* f;
    bool ok = true;
    // The && short-circuits, so once ok is false no further fwrite is tried.
    void bytes(const void* p, size_t n) { ok = ok && std::fwrite(p, 1, n, f) == n; }
    void u8(uint8_t v) { bytes(&v, 1); }
    // High byte first, so u16(0x1234) writes 12 then 34.
    void u16(uint16_t v) { uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)}; bytes(b, 2); }
    void u32(uint32_t v) { u16(uint16_t(v >> 16)); u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
};

// A run of 3 to 128 equal bytes becomes the header 257 - run followed by the byte, so a run of 5
// gives 252. Anything else becomes a literal of up to 128 bytes with header lit - 1, which means a
// pair of equal bytes travels inside a literal.
void packBits(const uint8_t* row, size_t n, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        // The literal stops where three equal bytes begin. Since the run check just failed at i,
        // lit is at least 1 and the header cannot wrap.
        while (i + lit < n && lit < 128
               && !(i + lit + 2 < n && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]))
            ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), row + i, row + i + lit);
        i += lit;
    }
}

// Sample of plane c at (x, y); planes 0-2 colour, 3 alpha.
using Sampler = std::function<void(int y, int c, uint8_t* row)>;

struct Image {
    int left, top, width, height;
    const char* name;
    Sampler sample;
    int planes; // 3 (merged, no alpha) or 4
};

// Encodes every plane of an image: per-plane row counts and data.
struct Encoded {
    std::vector<std::vector<uint16_t>> counts;
    std::vector<std::vector<uint8_t>> data;
};

Encoded encode(const Image& img)
{
    Encoded e;
    std::vector<uint8_t> row(size_t(img.width));
    for (int c = 0; c < img.planes; ++c) {
        std::vector<uint16_t> counts;
        std::vector<uint8_t> data;
        for (int y = 0; y < img.height; ++y) {
            img.sample(y, c, row.data());
            const size_t before = data.size();
            packBits(row.data(), row.size(), data);
            // Row counts are 16-bit. A 6000-byte row costs at most 6000 bytes plus 47 literal
            // headers, so it fits.
            counts.push_back(uint16_t(data.size() - before));
        }
        e.counts.push_back(std::move(counts));
        e.data.push_back(std::move(data));
    }
    return e;
}

// Mixes x with xor-shifts and multiplies so that neighbouring inputs give unrelated values; only
// the low bits are used.
uint32_t noise(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

// A smooth gradient with grain: compresses about as badly as a photograph.
void photo(int y, int c, int width, uint8_t* row)
{
    for (int x = 0; x < width; ++x) {
        // For c = 0, x = 400, y = 60, the base is 400 * 3 / 40 + 60 / 30 = 32, and the grain adds
        // 0 to 7. The sum wraps modulo 256 in the cast.
        const int base = (x * (3 + c) / 40 + y / (30 + 10 * c)) & 0xFF;
        row[x] = uint8_t(base + int(noise(uint32_t(y * 7919 + x * 31 + c)) & 7));
    }
}

} // namespace

bool writeBigPsd(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    const Image background{0, 0, kWidth, kHeight, "Background",
                           [](int y, int c, uint8_t* row) {
                               if (c == 3)
                                   std::fill(row, row + kWidth, 255);
                               else
                                   photo(y, c, kWidth, row);
                           },
                           4};
    const int fw = 4000, fh = 6000;
    // The figure starts 500 pixels left of the canvas and ends at x = 3500 and y = 7500.
    const Image figure{-500, 1500, fw, fh, "Figure",
                       [=](int y, int c, uint8_t* row) {
                           // An ellipse of grainy colour, transparent around it.
                           const double dy = (y - fh / 2.0) / (fh / 2.0);
                           for (int x = 0; x < fw; ++x) {
                               const double dx = (x - fw / 2.0) / (fw / 2.0);
                               const bool inside = dx * dx + dy * dy < 1.0;
                               if (c == 3)
                                   row[x] = inside ? 255 : 0;
                               else
                                   row[x] = inside ? uint8_t(90 + c * 40 + (noise(uint32_t(y * 4001 + x + c)) & 15)) : 0;
                           }
                       },
                       4};
    const int tw = 5000, th = 2000;
    const Image title{500, 500, tw, th, "Title",
                      [=](int y, int c, uint8_t* row) {
                          // Blocky letters in two flat colours.
                          for (int x = 0; x < tw; ++x) {
                              // Ink falls in even 250-pixel columns, except in the middle
                              // 200-pixel band of every 600 rows.
                              const bool ink = ((x / 250) % 2 == 0) && ((y / 200) % 3 != 1);
                              row[x] = c == 3 ? (ink ? 255 : 0) : (ink ? uint8_t(200 - c * 60) : 0);
                          }
                      },
                      4};
    // The merged image repeats the background's colour without alpha, so it has 3 planes.
    const Image merged{0, 0, kWidth, kHeight, "", [](int y, int c, uint8_t* row) { photo(y, c, kWidth, row); },
                       3};

    Out o{file.get()};
    o.bytes("8BPS", 4);
    o.u16(1);
    // Six reserved zero bytes; the literal's terminating null is not written.
    o.bytes("\0\0\0\0\0\0", 6);
    o.u16(3);
    o.u32(kHeight);
    o.u32(kWidth);
    o.u16(8);
    o.u16(3);
    o.u32(0); // colour mode data
    o.u32(0); // image resources

    const Image* layers[] = {&background, &figure, &title};
    std::vector<Encoded> encoded;
    for (const Image* l : layers)
        encoded.push_back(encode(*l));

    // Layer info: count, records, channel data.
    std::vector<uint8_t> records;
    uint64_t channelBytes = 0;
    std::vector<uint32_t> channelLengths;
    for (size_t i = 0; i < 3; ++i) {
        for (int c = 0; c < 4; ++c) {
            // Each channel holds a 2-byte compression word, 2 bytes per row count, and the packed
            // data.
            uint64_t n = 2 + encoded[i].counts[size_t(c)].size() * 2 + encoded[i].data[size_t(c)].size();
            channelLengths.push_back(uint32_t(n));
            channelBytes += n;
        }
    }
    uint64_t recordBytes = 0;
    for (const Image* l : layers) {
        const size_t nameLen = std::char_traits<char>::length(l->name);
        // The name with its length byte is padded to 4. "Background" gives (10 + 4) / 4 * 4 = 12,
        // and "Figure" gives 8.
        const size_t namePadded = (nameLen + 1 + 3) / 4 * 4;
        // A record holds 16 bytes of bounds, 2 for the channel count, 6 per channel for 4
        // channels, 12 for blending, 4 for the extra length, 4 each for the mask and range
        // lengths, and the name.
        recordBytes += 16 + 2 + 4 * 6 + 12 + 4 + 4 + 4 + namePadded;
    }
    uint64_t infoLength = 2 + recordBytes + channelBytes;
    // Padded to even; the same pad byte is written after the channel data.
    infoLength += infoLength & 1;
    o.u32(uint32_t(4 + infoLength + 4)); // layer and mask section
    o.u32(uint32_t(infoLength));
    o.u16(3);
    size_t lengthIndex = 0;
    for (const Image* l : layers) {
        o.i32(l->top);
        o.i32(l->left);
        o.i32(l->top + l->height);
        o.i32(l->left + l->width);
        o.u16(4);
        for (int c = 0; c < 4; ++c) {
            // Alpha's channel ID is -1 written as 0xFFFF.
            o.u16(uint16_t(c == 3 ? 0xFFFF : c));
            o.u32(channelLengths[lengthIndex++]);
        }
        o.bytes("8BIMnorm", 8);
        o.u8(255);
        o.u8(0);
        o.u8(0);
        o.u8(0);
        const size_t nameLen = std::char_traits<char>::length(l->name);
        const size_t namePadded = (nameLen + 1 + 3) / 4 * 4;
        o.u32(uint32_t(4 + 4 + namePadded));
        o.u32(0);
        o.u32(0);
        o.u8(uint8_t(nameLen));
        o.bytes(l->name, nameLen);
        for (size_t p = nameLen + 1; p < namePadded; ++p)
            o.u8(0);
    }
    for (const Encoded& e : encoded) {
        for (int c = 0; c < 4; ++c) {
            // Compression 1 is RLE: the row counts come before the packed data of each channel.
            o.u16(1);
            for (uint16_t n : e.counts[size_t(c)])
                o.u16(n);
            o.bytes(e.data[size_t(c)].data(), e.data[size_t(c)].size());
        }
    }
    if ((2 + recordBytes + channelBytes) & 1)
        o.u8(0);
    o.u32(0); // global layer mask info
    // The layer encodings are released before the merged image is encoded, so the two are never
    // held at once.
    encoded.clear();

    const Encoded m = encode(merged);
    // The merged image has one compression word, then the row counts of all planes, then all their
    // data.
    o.u16(1);
    for (const auto& counts : m.counts) {
        for (uint16_t n : counts)
            o.u16(n);
    }
    for (const auto& data : m.data)
        o.bytes(data.data(), data.size());
    return o.ok;
}

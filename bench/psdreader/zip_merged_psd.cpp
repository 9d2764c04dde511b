/*
 * Writes and reads back a square 16-bit three-channel PSD with no layers, whose merged image is
 * one deflate stream. head builds the fixed prefix, ending with the compression field. The writer
 * appends the deflated rows after that prefix. The reader skips the same prefix and inflates to
 * the end of the stream. Because the prefix length does not depend on side, the reader can measure
 * it with head(1).
 */
#include "zip_merged_psd.h"

#include <cstdio>
#include <vector>

#include "tests/psdreader/psd_bytes.h"
#include <zlib.h>

namespace {

// Header, empty colour mode data, resources and layer section; then the
// compression field of the image data.
std::vector<uint8_t> head(int side)
{
    // Version 1, six reserved zero bytes, 3 channels, height and width, 16 bits, colour mode 3,
    // then three empty length-prefixed sections.
    std::vector<uint8_t> b = {'8', 'B', 'P', 'S'};
    append16(b, 1);
    b.insert(b.end(), 6, 0);
    append16(b, 3);
    append32(b, uint32_t(side));
    append32(b, uint32_t(side));
    append16(b, 16);
    append16(b, 3);
    append32(b, 0);
    append32(b, 0);
    append32(b, 0);
    append16(b, 2);
    return b;
}

} // namespace

bool writeZipMergedPsd(const std::string& path, int side)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const std::vector<uint8_t> h = head(side);
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    z_stream z{};
    // Level 1 is zlib's fastest compression.
    ok = ok && deflateInit(&z, 1) == Z_OK;
    // Two bytes per 16-bit sample, and one row of one plane at a time.
    std::vector<uint8_t> row(size_t(side) * 2, 0);
    std::vector<uint8_t> out(1 << 20);
    for (int plane = 0; ok && plane < 3; ++plane) {
        for (int y = 0; ok && y < side; ++y) {
            // A mostly flat picture with a mark per row, as scans of
            // artwork often are.
            row[size_t(y % side) * 2] = uint8_t(plane * 40 + 1);
            z.next_in = row.data();
            z.avail_in = unsigned(row.size());
            // Only the last row of the last plane finishes the stream, so all three planes form a
            // single zlib stream.
            const int flush = plane == 2 && y == side - 1 ? Z_FINISH : Z_NO_FLUSH;
            do {
                z.next_out = out.data();
                z.avail_out = unsigned(out.size());
                deflate(&z, flush);
                const size_t n = out.size() - z.avail_out;
                ok = ok && std::fwrite(out.data(), 1, n, f) == n;
            } while (ok && (z.avail_in > 0 || (flush == Z_FINISH && z.avail_out == 0)));
            // Clearing the mark leaves each row with only its own mark, so the marks form a
            // diagonal: row 1 sets byte 2.
            row[size_t(y % side) * 2] = 0;
        }
    }
    deflateEnd(&z);
    // The file is closed even after a failed step; any failure still yields false.
    return std::fclose(f) == 0 && ok;
}

uint64_t inflateMergedStream(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    const long start = long(head(1).size());
    std::fseek(f, start, SEEK_SET);
    std::vector<uint8_t> in(size_t(size - start));
    const bool read = std::fread(in.data(), 1, in.size(), f) == in.size();
    std::fclose(f);
    if (!read)
        return 0;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    std::vector<uint8_t> out(1 << 20);
    z.next_in = in.data();
    z.avail_in = unsigned(in.size());
    int ret = Z_OK;
    // Ends on Z_STREAM_END, or on any error or stall, such as a truncated stream.
    while (ret == Z_OK) {
        z.next_out = out.data();
        z.avail_out = unsigned(out.size());
        ret = inflate(&z, Z_NO_FLUSH);
    }
    // total_out counts every byte across all buffer refills, not just the last one.
    const uint64_t total = z.total_out;
    inflateEnd(&z);
    return ret == Z_STREAM_END ? total : 0;
}

#include "model/deflatepiece.h"

#include <algorithm>
#include <memory>
#include <new>

#include <libdeflate.h>
#include <zlib.h>

namespace deflatepiece {

namespace {

// Below this, a piece libdeflate could not make joinable goes to zlib
// rather than being halved again.
constexpr size_t kSmallestHalf = 4096;

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor a thread, kept: making one costs more than a piece.
libdeflate_compressor* compressorFor(int level)
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor;
    thread_local int made = -1;
    if (!compressor || made != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        made = level;
        if (!compressor)
            throw std::bad_alloc();
    }
    return compressor.get();
}

// Deflate bits are packed from the least significant bit of each byte.
class Bits {
public:
    Bits(const uchar* p, size_t n) : m_p(p), m_bits(n * 8) {}
    bool bit(size_t at) const { return (m_p[at >> 3] >> (at & 7)) & 1; }
    bool take(int count, unsigned* value)
    {
        if (m_at + size_t(count) > m_bits)
            return false;
        *value = 0;
        for (int i = 0; i < count; ++i)
            *value |= unsigned(bit(m_at++)) << i;
        return true;
    }
    size_t at() const { return m_at; }
    size_t size() const { return m_bits; }

private:
    const uchar* m_p;
    size_t m_bits;
    size_t m_at = 0;
};

// A canonical Huffman code given by its code lengths, read as puff (zlib's
// reference inflater) does: codes are packed from their most significant bit.
struct Huffman {
    int counts[16] = {};
    int symbols[320] = {};
    Huffman(const uchar* lengths, int n)
    {
        for (int s = 0; s < n; ++s)
            ++counts[lengths[s]];
        int offsets[16] = {};
        for (int l = 1; l < 15; ++l)
            offsets[l + 1] = offsets[l] + counts[l];
        for (int s = 0; s < n; ++s)
            if (lengths[s])
                symbols[offsets[lengths[s]]++] = s;
    }
    bool decode(Bits& bits, unsigned* value) const
    {
        int code = 0, first = 0, index = 0;
        for (int l = 1; l <= 15; ++l) {
            unsigned b;
            if (!bits.take(1, &b))
                return false;
            code |= int(b);
            if (code - first < counts[l]) {
                *value = unsigned(symbols[index + code - first]);
                return true;
            }
            index += counts[l];
            first = (first + counts[l]) << 1;
            code <<= 1;
        }
        return false;
    }
};

// The end-of-block code of a dynamic block starting at bit 0: its canonical
// code and length, read from the block's header. False for anything else.
bool endOfBlockCode(Bits& bits, unsigned* code, int* length)
{
    unsigned head, hlit, hdist, hclen;
    if (!bits.take(3, &head) || (head >> 1) != 2 || !bits.take(5, &hlit) || !bits.take(5, &hdist) || !bits.take(4, &hclen))
        return false;
    static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uchar codeLengths[19] = {};
    for (unsigned i = 0; i < hclen + 4; ++i) {
        unsigned v;
        if (!bits.take(3, &v))
            return false;
        codeLengths[kOrder[i]] = uchar(v);
    }
    const Huffman lengthCode(codeLengths, 19);
    const int count = int(hlit + 257 + hdist + 1);
    uchar lengths[320] = {};
    for (int i = 0; i < count;) {
        unsigned s, extra, repeat;
        if (!lengthCode.decode(bits, &s))
            return false;
        if (s < 16) {
            lengths[i++] = uchar(s);
            continue;
        }
        uchar value = 0;
        if (s == 16) {
            if (i == 0 || !bits.take(2, &extra))
                return false;
            value = lengths[i - 1];
            repeat = 3 + extra;
        } else if (s == 17) {
            if (!bits.take(3, &extra))
                return false;
            repeat = 3 + extra;
        } else {
            if (!bits.take(7, &extra))
                return false;
            repeat = 11 + extra;
        }
        if (i + int(repeat) > count)
            return false;
        while (repeat--)
            lengths[i++] = value;
    }
    const int literals = int(hlit + 257);
    *length = lengths[256];
    if (*length == 0)
        return false;
    // Canonical codes: each length's first code follows the shorter ones'.
    int counts[16] = {};
    for (int s = 0; s < literals; ++s)
        ++counts[lengths[s]];
    unsigned first = 0;
    for (int l = 1; l < *length; ++l)
        first = (first + unsigned(counts[l])) << 1;
    unsigned before = 0;
    for (int s = 0; s < 256; ++s)
        before += lengths[s] == *length;
    *code = first + before;
    return true;
}

// Turns libdeflate's output for one piece, when it is a single block, into
// blocks that keep the stream open and end on a byte boundary. Its last
// block is marked final and padded with zero bits to a byte, so where the
// block really ends is found from its end-of-block code: the code's last
// one bit is the last one bit of the output.
bool makeJoinable(QByteArray& piece)
{
    const uchar* p = reinterpret_cast<const uchar*>(piece.constData());
    const size_t n = size_t(piece.size());
    if (n == 0 || !(p[0] & 1))
        return false;                                  // more than one block
    const unsigned type = (p[0] >> 1) & 3;
    if (type == 0) {                                   // stored: ends on a byte
        piece[0] = char(p[0] & ~1);
        return true;
    }
    Bits bits(p, n);
    unsigned code;
    int length;
    if (!endOfBlockCode(bits, &code, &length) || code == 0)
        return false;
    size_t last = n;
    while (last > 0 && p[last - 1] == 0)
        --last;
    if (last == 0)
        return false;
    const size_t highest = (last - 1) * 8 + size_t(31 - __builtin_clz(unsigned(p[last - 1])));
    const size_t end = highest + 1 + size_t(__builtin_ctz(code));
    if (end > bits.size() || bits.size() - end >= 8 || end < bits.at() + size_t(length))
        return false;
    for (int i = 0; i < length; ++i)
        if (bits.bit(end - size_t(length) + size_t(i)) != bool((code >> (length - 1 - i)) & 1))
            return false;
    piece[0] = char(p[0] & ~1);
    // An empty stored block brings the stream to a byte boundary: its three
    // header bits are zero, as the padding is.
    const size_t padding = bits.size() - end;
    if (padding >= 3)
        piece.append("\x00\x00\xFF\xFF", 4);
    else if (padding > 0)
        piece.append("\x00\x00\x00\xFF\xFF", 5);
    return true;
}

// What zlib's sync flush makes: the slow, sure way.
bool appendByZlib(const uchar* data, size_t size, QByteArray* out)
{
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    const qsizetype at = out->size();
    out->resize(at + qsizetype(deflateBound(&z, uLong(size)) + 16));
    z.next_in = const_cast<uchar*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out->data() + at);
    z.avail_out = uInt(out->size() - at);
    const int rc = deflate(&z, Z_SYNC_FLUSH);
    const bool ok = rc == Z_OK && z.avail_in == 0;
    out->resize(at + qsizetype(z.total_out));
    deflateEnd(&z);
    return ok;
}

} // namespace

bool append(const uchar* data, size_t size, int level, QByteArray* out)
{
    if (size > kPieceBytes) {
        for (size_t at = 0; at < size; at += kPieceBytes)
            if (!append(data + at, std::min(kPieceBytes, size - at), level, out))
                return false;
        return true;
    }
    if (size == 0)
        return true;
    libdeflate_compressor* compressor = compressorFor(level);
    QByteArray piece(qsizetype(libdeflate_deflate_compress_bound(compressor, size)), Qt::Uninitialized);
    const size_t made = libdeflate_deflate_compress(compressor, data, size, piece.data(), size_t(piece.size()));
    piece.resize(qsizetype(made));
    if (made > 0 && makeJoinable(piece)) {
        out->append(piece);
        return true;
    }
    // Several blocks, or one whose end cannot be told: smaller pieces make
    // single blocks of the kind whose end can be found.
    if (size <= kSmallestHalf)
        return appendByZlib(data, size, out);
    return append(data, size / 2, level, out) && append(data + size / 2, size - size / 2, level, out);
}

} // namespace deflatepiece

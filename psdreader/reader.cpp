/*
 * Implements the bounded big-endian cursor: each typed read goes through window, which checks the
 * range, serves bytes from the cached buffer when they already lie in it, and otherwise refills
 * the buffer from the source at the current position. Accessors advance pos_ only after window
 * returns, so a read that throws leaves the position where it was. A child reader shares the
 * source but starts with an empty buffer of its own.
 */
#include "psdreader/reader.h"

#include "psdreader/status.h"

#include <algorithm>
#include <cstring>

namespace lamelo {

namespace {
constexpr size_t kChunk = 64 * 1024;
}

Reader::Reader(const Source& source, uint64_t begin, uint64_t end, int status)
    : source_(source), begin_(begin), end_(end), pos_(begin), status_(status)
{
    // Rejecting begin > end keeps remaining() from wrapping; a range past the source's size fails
    // here rather than at the first read.
    if (begin > end || end > source.size())
        fail(status);
}

Reader::Reader(const Reader& parent, uint64_t begin, uint64_t end)
    : source_(parent.source_), begin_(begin), end_(end), pos_(begin), status_(parent.status_)
{
    if (begin < parent.begin_ || begin > end || end > parent.end_)
        fail(status_);
}

const uint8_t* Reader::window(size_t n)
{
    if (n > remaining())
        fail(status_);
    // Example: buffer at offset 100 holding 65536 bytes, pos_ 200, n 4: the bytes sit at buf_[100]
    // and nothing is read.
    if (pos_ >= bufStart_ && pos_ - bufStart_ + n <= bufLen_)
        return buf_.data() + (pos_ - bufStart_);
    // Refill from pos_: at least n bytes, a chunk when there is that much.
    size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kChunk), remaining()));
    // The buffer only grows; bufLen_, not buf_.size(), marks how much of it is valid.
    if (buf_.size() < want)
        buf_.resize(want);
    if (!source_.read(pos_, buf_.data(), want))
        fail(status_);
    bufStart_ = pos_;
    bufLen_ = want;
    return buf_.data();
}

uint8_t Reader::u8()
{
    uint8_t v = *window(1);
    pos_ += 1;
    return v;
}

uint16_t Reader::u16()
{
    const uint8_t* p = window(2);
    pos_ += 2;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t Reader::u32()
{
    const uint8_t* p = window(4);
    pos_ += 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t Reader::u64()
{
    uint64_t hi = u32();
    // The high word is read first, as the value is big-endian.
    return hi << 32 | u32();
}

void Reader::bytes(void* dst, size_t n)
{
    // A zero-length copy returns before take, so it touches neither the buffer nor the source.
    if (n == 0)
        return;
    std::memcpy(dst, take(n), n);
}

const uint8_t* Reader::take(size_t n)
{
    const uint8_t* p = window(n);
    pos_ += n;
    return p;
}

void Reader::skip(uint64_t n)
{
    if (n > remaining())
        fail(status_);
    pos_ += n;
}

void Reader::seek(uint64_t pos)
{
    // Seeking exactly to end_ is allowed and leaves nothing to read.
    if (pos < begin_ || pos > end_)
        fail(status_);
    pos_ = pos;
}

} // namespace lamelo

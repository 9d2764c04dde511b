#pragma once

#include "psdreader/source.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lamelo {

// A big-endian cursor over [begin, end) of a source, reading ahead in
// chunks. Any read that would leave the range throws the status it was made
// with, so each section reports its own code.
class Reader {
public:
    Reader(const Source& source, uint64_t begin, uint64_t end, int status);
    // A reader over a part of the parent's range, failing with its status.
    Reader(const Reader& parent, uint64_t begin, uint64_t end);

    uint64_t pos() const { return pos_; }
    uint64_t end() const { return end_; }
    uint64_t remaining() const { return end_ - pos_; }
    int status() const { return status_; }

    uint8_t u8();
    uint16_t u16();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64();
    // A length field: 4 bytes, or 8 where the large-document format widens it.
    uint64_t length(bool wide) { return wide ? u64() : u32(); }

    void bytes(void* dst, size_t n);
    // n contiguous bytes, valid until the next call on this reader.
    const uint8_t* take(size_t n);
    void skip(uint64_t n);
    void seek(uint64_t pos);
    // Bytes [pos, pos + n) are inside the range.
    bool has(uint64_t n) const { return n <= remaining(); }

private:
    const uint8_t* window(size_t n);

    const Source& source_;
    uint64_t begin_;
    uint64_t end_;
    uint64_t pos_;
    int status_;
    std::vector<uint8_t> buf_;
    uint64_t bufStart_ = 0; // file offset of buf_[0]
    size_t bufLen_ = 0;     // valid bytes in buf_
};

} // namespace lamelo

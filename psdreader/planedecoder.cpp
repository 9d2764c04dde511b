#include "psdreader/planedecoder.h"

#include "psdreader/status.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <zlib.h>

namespace lamelo {

namespace {
constexpr size_t kZipFeed = 64 * 1024;
// Room after a row's end that lets a run be written as a whole 128-byte
// block: far faster than a copy of the exact, varying length.
constexpr size_t kRunSlack = 128;
} // namespace

// Owns the inflate state, also when a constructor throws half-way.
struct ZipStream {
    z_stream z{};
    bool live = false;
    ~ZipStream()
    {
        if (live)
            inflateEnd(&z);
    }
};

// A copy of an inflate state and the file offset of the next input byte.
struct ZipResume {
    z_stream z{};
    uint64_t inputPos = 0;
    bool live = false;
    ~ZipResume()
    {
        if (live)
            inflateEnd(&z);
    }
};

PlaneDecoder::PlaneDecoder(const Source& source, const Plane& plane, const Header& header, int status)
    : plane_(plane),
      status_(status),
      depth_(header.depth),
      wideCounts_(header.large),
      rowBytes_(static_cast<size_t>(planeRowBytes(plane.width, header.depth))),
      data_(source, plane.dataOffset, plane.dataEnd, status)
{
    switch (plane.compression) {
    case Compression::Raw:
        break;
    case Compression::Rle:
        counts_.emplace(source, plane.countsOffset,
                        plane.countsOffset + uint64_t(plane.height) * (wideCounts_ ? 4 : 2), status);
        row_.resize(rowBytes_ + kRunSlack);
        break;
    case Compression::Zip:
    case Compression::ZipPredicted: {
        row_.resize(rowBytes_);
        if (plane.compression == Compression::ZipPredicted && depth_ == 32)
            floats_.resize(rowBytes_);
        zip_ = std::make_unique<ZipStream>();
        if (plane.resume) {
            // Later planes of a shared stream go on from where the earlier
            // ones ended; the input is read again from that byte.
            if (inflateCopy(&zip_->z, const_cast<z_stream*>(&plane.resume->z)) != Z_OK)
                fail(LAMELO_ERR_OUT_OF_MEMORY);
            zip_->live = true;
            zip_->z.next_in = nullptr;
            zip_->z.avail_in = 0;
            data_.seek(plane.resume->inputPos);
        } else {
            if (inflateInit(&zip_->z) != Z_OK)
                fail(LAMELO_ERR_OUT_OF_MEMORY);
            zip_->live = true;
        }
        break;
    }
    }
}

std::shared_ptr<const ZipResume> PlaneDecoder::snapshot() const
{
    auto resume = std::make_shared<ZipResume>();
    if (inflateCopy(&resume->z, &zip_->z) != Z_OK)
        fail(LAMELO_ERR_OUT_OF_MEMORY);
    resume->live = true;
    resume->inputPos = data_.pos() - zip_->z.avail_in;
    return resume;
}

PlaneDecoder::~PlaneDecoder() = default;

const uint8_t* PlaneDecoder::nextRow()
{
    switch (plane_.compression) {
    case Compression::Raw:
        return data_.take(rowBytes_);
    case Compression::Rle:
        return rleRow();
    default:
        return zipRow();
    }
}

namespace {

// Unpacks one PackBits row of n bytes into exactly width bytes of out, which
// has kRunSlack bytes more; with a null out only checks that it would. False
// when the row is damaged.
bool unpackBits(const uint8_t* src, size_t n, uint8_t* out, size_t width)
{
    size_t i = 0;
    size_t o = 0;
    while (i < n) {
        const auto c = static_cast<int8_t>(src[i++]);
        if (c >= 0) {
            const size_t run = size_t(c) + 1;
            if (run > n - i || run > width - o)
                return false;
            if (out) {
                if (n - i >= kRunSlack)
                    std::memcpy(out + o, src + i, kRunSlack);
                else
                    std::memcpy(out + o, src + i, run);
            }
            i += run;
            o += run;
        } else if (c != -128) {
            const size_t run = size_t(1 - c);
            if (i >= n || run > width - o)
                return false;
            if (out)
                std::memset(out + o, src[i], kRunSlack);
            ++i;
            o += run;
        }
    }
    return o == width;
}

// PackBits needs at most one extra byte per 128; allow generous slack for
// clumsy encoders, but never let a count ask for an unbounded buffer.
bool plausibleRowCount(uint64_t count, size_t rowBytes)
{
    return count <= 2 * uint64_t(rowBytes) + 64;
}

} // namespace

const uint8_t* PlaneDecoder::rleRow()
{
    const uint64_t count = wideCounts_ ? counts_->u32() : counts_->u16();
    if (!plausibleRowCount(count, rowBytes_))
        fail(status_);
    const auto n = static_cast<size_t>(count);
    if (!unpackBits(data_.take(n), n, row_.data(), rowBytes_))
        fail(status_);
    return row_.data();
}

void PlaneDecoder::inflateInto(uint8_t* out, size_t length)
{
    z_stream& z = zip_->z;
    z.next_out = out;
    z.avail_out = static_cast<uInt>(length);
    while (z.avail_out > 0) {
        if (z.avail_in == 0) {
            if (data_.remaining() == 0)
                fail(status_);
            const auto feed = static_cast<size_t>(std::min<uint64_t>(data_.remaining(), kZipFeed));
            z.next_in = const_cast<Bytef*>(data_.take(feed));
            z.avail_in = static_cast<uInt>(feed);
        }
        const int ret = inflate(&z, Z_NO_FLUSH);
        if (ret == Z_STREAM_END && z.avail_out > 0)
            fail(status_);
        if (ret == Z_MEM_ERROR)
            fail(LAMELO_ERR_OUT_OF_MEMORY);
        if (ret != Z_OK && ret != Z_STREAM_END)
            fail(status_);
    }
}

void PlaneDecoder::undoPrediction()
{
    uint8_t* p = row_.data();
    if (depth_ == 8) {
        for (size_t x = 1; x < rowBytes_; ++x)
            p[x] = static_cast<uint8_t>(p[x] + p[x - 1]);
    } else if (depth_ == 16) {
        unsigned prev = unsigned(p[0]) << 8 | p[1];
        for (size_t x = 2; x + 1 < rowBytes_; x += 2) {
            prev = (prev + (unsigned(p[x]) << 8 | p[x + 1])) & 0xFFFF;
            p[x] = static_cast<uint8_t>(prev >> 8);
            p[x + 1] = static_cast<uint8_t>(prev);
        }
    } else if (depth_ == 32) {
        // Float rows are stored as four byte planes (all high bytes first),
        // the deltas running on through the whole row.
        for (size_t x = 1; x < rowBytes_; ++x)
            p[x] = static_cast<uint8_t>(p[x] + p[x - 1]);
        const size_t w = rowBytes_ / 4;
        uint8_t* s = floats_.data();
        for (size_t x = 0; x < w; ++x) {
            s[4 * x] = p[x];
            s[4 * x + 1] = p[w + x];
            s[4 * x + 2] = p[2 * w + x];
            s[4 * x + 3] = p[3 * w + x];
        }
        std::memcpy(p, s, rowBytes_);
    }
}

const uint8_t* PlaneDecoder::zipRow()
{
    inflateInto(row_.data(), rowBytes_);
    if (plane_.compression == Compression::ZipPredicted && rowBytes_ > 0)
        undoPrediction();
    return row_.data();
}

namespace {

// Deflate packs at most 1032 bytes into one (a 258-byte match in two bits),
// so a stream shorter than that share of the samples cannot hold them: a
// bomb of a few bytes claiming gigabytes is known without inflating it.
bool zipCanHold(const Plane& plane, const Header& header)
{
    constexpr uint64_t kMaxRatio = 1032;
    constexpr uint64_t kHeaderSlack = 64; // zlib header, block headers, checksum
    const uint64_t samples = planeRowBytes(plane.width, header.depth) * uint64_t(plane.height);
    const uint64_t stream = plane.dataEnd > plane.dataOffset ? plane.dataEnd - plane.dataOffset : 0;
    return samples / kMaxRatio <= stream + kHeaderSlack;
}

} // namespace

void checkPlane(const Source& source, const Plane& plane, const Header& header, int status, Check check)
{
    if (!plane.present)
        return;
    switch (plane.compression) {
    case Compression::Raw:
        return; // raw extents were checked when the plane was placed
    case Compression::Rle: {
        // The row counts must be plausible and their data there; walking the
        // run headers too finds every fault decoding would, at a fraction of
        // its cost.
        const size_t rowBytes = static_cast<size_t>(planeRowBytes(plane.width, header.depth));
        const uint64_t countSize = header.large ? 4 : 2;
        Reader counts(source, plane.countsOffset, plane.countsOffset + uint64_t(plane.height) * countSize, status);
        Reader data(source, plane.dataOffset, plane.dataEnd, status);
        for (int32_t y = 0; y < plane.height; ++y) {
            const uint64_t count = header.large ? counts.u32() : counts.u16();
            if (!plausibleRowCount(count, rowBytes))
                fail(status);
            const auto n = static_cast<size_t>(count);
            if (check == Check::Extents)
                data.skip(n);
            else if (!unpackBits(data.take(n), n, nullptr, rowBytes))
                fail(status);
        }
        return;
    }
    default:
        if (!zipCanHold(plane, header))
            fail(status);
        if (check == Check::Extents)
            return; // a zlib stream shows the rest of its damage only when inflated
        PlaneDecoder decoder(source, plane, header, status);
        for (int32_t y = 0; y < plane.height; ++y)
            decoder.nextRow();
        return;
    }
}

void checkMergedPlanes(const Source& source, const std::vector<Plane*>& planes, const Header& header, int status)
{
    if (planes.empty() || !planes[0])
        return;
    const Compression compression = planes[0]->compression;
    if (compression != Compression::Zip && compression != Compression::ZipPredicted) {
        for (const Plane* p : planes) {
            if (p)
                checkPlane(source, *p, header, status, Check::Content);
        }
        return;
    }
    // Every plane has the merged image's size, so one decoder reads on
    // through all of them; the stream must be long enough for all.
    Plane all = *planes[0];
    all.height = int32_t(std::min<uint64_t>(uint64_t(all.height) * planes.size(), INT32_MAX));
    if (!zipCanHold(all, header))
        fail(status);
    PlaneDecoder decoder(source, *planes[0], header, status);
    for (size_t c = 0; c < planes.size(); ++c) {
        if (c > 0 && planes[c])
            planes[c]->resume = decoder.snapshot();
        for (int32_t y = 0; y < planes[0]->height; ++y)
            decoder.nextRow();
    }
}

} // namespace lamelo

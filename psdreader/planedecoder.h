#pragma once

#include "psdreader/document.h"
#include "psdreader/reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace lamelo {

struct ZipStream;

// Decodes one plane row by row: raw, PackBits (RLE), or zlib with or without
// row prediction. Damaged data throws the status given.
class PlaneDecoder {
public:
    PlaneDecoder(const Source& source, const Plane& plane, const Header& header, int status);
    ~PlaneDecoder();
    PlaneDecoder(const PlaneDecoder&) = delete;
    PlaneDecoder& operator=(const PlaneDecoder&) = delete;

    // The next row's samples as stored (16-bit samples big-endian), valid
    // until the next call.
    const uint8_t* nextRow();
    size_t rowBytes() const { return rowBytes_; }
    // Where a zlib stream stands now, to start a later plane of the same
    // stream from there.
    std::shared_ptr<const ZipResume> snapshot() const;

private:
    const uint8_t* rleRow();
    const uint8_t* zipRow();
    void inflateInto(uint8_t* out, size_t length);
    void undoPrediction();

    const Plane& plane_;
    int status_;
    int depth_;
    bool wideCounts_;
    size_t rowBytes_;
    Reader data_;
    std::optional<Reader> counts_;
    std::vector<uint8_t> row_;
    std::vector<uint8_t> floats_; // predicted float rows, put back in order
    std::unique_ptr<ZipStream> zip_;
};

// How far a plane is checked when the file is opened: its extents (raw
// size, RLE row counts and their data) or, by decoding, all of it.
enum class Check { Extents, Content };

// Throws status when the plane is damaged as far as it is checked.
void checkPlane(const Source& source, const Plane& plane, const Header& header, int status, Check check);

// Checks by decoding the merged image's planes, channels 0 to
// planes.size() - 1 (null: a channel that is not handed out but lies
// before one that is). One zlib stream holding them all is inflated once,
// and each later plane learns where in it it starts.
void checkMergedPlanes(const Source& source, const std::vector<Plane*>& planes, const Header& header, int status);

} // namespace lamelo

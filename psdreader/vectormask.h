#pragma once

#include "psdreader/document.h"
#include "psdreader/reader.h"

#include <cstdint>
#include <vector>

namespace lamelo {

// Reads a vmsk / vsms block. False when the mask is switched off or holds
// no outline, which leaves the layer as it is.
bool readVectorMask(Reader& data, int32_t canvasWidth, int32_t canvasHeight, VectorMask& mask);

// Coverage of the outlines, row after row of a w x h rectangle whose top
// left is at (left, top) on the canvas; 0..255, anti-aliased with four
// samples per row and exact horizontal coverage, even-odd filled.
class VectorCoverage {
public:
    VectorCoverage(const VectorMask& mask, int32_t left, int32_t top, int32_t width);
    // Rows must be asked for in order from 0.
    const uint8_t* row(int32_t y);

private:
    struct Edge {
        double x0, y0, x1, y1; // y0 < y1
        int dir;
    };
    void addSegment(double x0, double y0, double x1, double y1);
    void addCurve(const VectorKnot& a, const VectorKnot& b);

    int32_t width_;
    bool invert_;
    std::vector<Edge> edges_;   // by y0
    size_t next_ = 0;           // first edge not yet active
    std::vector<size_t> active_;
    std::vector<double> crossings_;
    std::vector<float> sum_;
    std::vector<uint8_t> row_;
    double left_, top_;
    int maxSteps_ = 128; // chords per curve
};

} // namespace lamelo

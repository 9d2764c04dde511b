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
// samples per row and exact horizontal coverage. Each shape (a subpath with
// those merged into it) is filled by the non-zero rule, and the shapes meet
// by their operations.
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
    struct Shape {
        PathOp op;
        std::vector<Edge> edges; // by y0
        size_t next = 0;         // first edge not yet active
        std::vector<size_t> active;
    };
    struct Crossing {
        double x;
        int dir;
    };
    void addSegment(Shape& shape, double x0, double y0, double x1, double y1);
    void addCurve(Shape& shape, const VectorKnot& a, const VectorKnot& b);
    // This row's coverage of one shape into sum_.
    void coverShape(Shape& shape, int32_t y);

    int32_t width_;
    bool invert_;
    bool startFilled_;
    std::vector<Shape> shapes_;
    std::vector<Crossing> crossings_;
    std::vector<float> sum_;
    std::vector<float> combined_;
    std::vector<uint8_t> row_;
    double left_, top_;
    int maxSteps_ = 128; // chords per curve
};

} // namespace lamelo

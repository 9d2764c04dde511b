#pragma once
// One node of the project's two-level layer tree.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/contourset.h"
#include "model/depthmap.h"

struct Span {
    int32_t x = 0;
    int32_t y = 0;
    int32_t shift = 0;
    bool operator==(const Span& o) const { return x == o.x && y == o.y && shift == o.shift; }
};

namespace LayerKind {
constexpr uint16_t None = 0;
constexpr uint16_t Single = 1;
constexpr uint16_t Pair = 2;
constexpr uint16_t PsdGroup = 3;
constexpr uint16_t CutOut = 0x10;     // set in every kind cut out of an owner
constexpr uint16_t Region = 0x12;
constexpr uint16_t PsdLayer = 0x13;
constexpr uint16_t LeftStrip = 0x14;
constexpr uint16_t RightStrip = 0x15;
constexpr uint16_t Edited = 0x20;     // flag: pixels changed after the layer was made

inline uint16_t code(uint16_t kind) { return kind & ~Edited; }
inline bool isEdited(uint16_t kind) { return (kind & Edited) != 0; }
inline bool isCutOut(uint16_t kind) { return (kind & CutOut) != 0; }
} // namespace LayerKind

// A picture's bytes as the project file holds them, from loading or from the
// last save, so that saving it unchanged writes them again instead of
// encoding it anew. They stand for the picture whose cache key and
// resolution they record: any change to the pixels gives the image a new key.
struct EncodedPicture {
    QByteArray bytes;
    qint64 key = 0;
    int dotsPerMeterX = 0, dotsPerMeterY = 0;
    QSize size;   // from the header; all that is known of a picture read for its size only

    bool encodes(const QImage& image) const
    {
        return !bytes.isEmpty() && !image.isNull() && image.cacheKey() == key
            && image.dotsPerMeterX() == dotsPerMeterX && image.dotsPerMeterY() == dotsPerMeterY;
    }
    void keep(const QImage& image, const QByteArray& block)
    {
        bytes = block;
        key = image.cacheKey();
        dotsPerMeterX = image.dotsPerMeterX();
        dotsPerMeterY = image.dotsPerMeterY();
        size = image.size();
    }
};

struct Layer {
    QString name;
    QString ownerName;
    int32_t visible = 1;
    uint16_t kind = LayerKind::None;
    float x = 0, y = 0, width = 0, height = 0;   // inches on the canvas
    int32_t depth = 0;
    QImage leftImage;                            // null when absent
    QImage rightImage;                           // null when absent
    EncodedPicture leftEncoded, rightEncoded;
    std::unique_ptr<ContourSet> contour;         // null when absent
    std::vector<Span> spans;                     // empty when absent
    DepthMap depthMap;                           // null picture when absent

    Layer* prev = nullptr;
    Layer* next = nullptr;
    Layer* firstChild = nullptr;

    int32_t spanCount() const { return int32_t(spans.size()); }
    bool isSubLayer() const { return !ownerName.isEmpty(); }
};

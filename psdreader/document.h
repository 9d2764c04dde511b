#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace lamelo {

struct ZipResume;
class ProfileTransform;

enum class ColorMode : uint16_t {
    Bitmap = 0,
    Grayscale = 1,
    Indexed = 2,
    Rgb = 3,
    Cmyk = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9,
};

enum class Compression : uint16_t {
    Raw = 0,
    Rle = 1,
    Zip = 2,
    ZipPredicted = 3,
};

struct Header {
    bool large = false; // PSB: wider length fields and larger limits
    uint16_t channels = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t depth = 0; // bits per channel: 1 (bitmap), 8, 16 or 32 (float)
    ColorMode mode = ColorMode::Rgb;
};

// Where one channel's samples are in the file and how to decode them.
struct Plane {
    Compression compression = Compression::Raw;
    int32_t width = 0;
    int32_t height = 0;
    uint64_t countsOffset = 0; // RLE: first row byte count of this plane
    uint64_t dataOffset = 0;   // raw samples, first RLE row, or the zlib stream
    uint64_t dataEnd = 0;
    // ZIP planes sharing one stream (the merged image): where the stream
    // stood when this plane began, found by the one pass that checks it.
    std::shared_ptr<const ZipResume> resume;
    bool present = false;
};

// Applied to the layer's alpha (user mask, channel -2).
struct LayerMask {
    Plane plane;
    int32_t left = 0;
    int32_t top = 0;
    uint8_t defaultColor = 255;
};

// Bytes of one stored row of a plane; bitmap rows are packed 8 pixels a byte.
inline uint64_t planeRowBytes(int32_t width, int depth)
{
    return depth == 1 ? (uint64_t(width) + 7) / 8 : uint64_t(width) * uint64_t(depth / 8);
}

// Colour planes in the order of the mode (R,G,B / gray / C,M,Y,K / index / L,a,b).
constexpr int kMaxColorPlanes = 4;

// A layer's vector mask: closed outlines of cubic Bézier segments, in canvas
// pixels. Inside is shown; with invert, outside.
struct VectorKnot {
    double inX, inY;         // control point before the anchor
    double x, y;             // anchor
    double outX, outY;       // control point after the anchor
};

// How a subpath's shape meets what the subpaths before it made; Merge
// joins the component before it.
enum class PathOp : int8_t { Merge = -1, Exclude = 0, Union = 1, Subtract = 2, Intersect = 3 };

struct VectorPath {
    PathOp op = PathOp::Union;
    std::vector<VectorKnot> knots;
};

struct VectorMask {
    std::vector<VectorPath> paths;
    bool invert = false;
    bool startFilled = false; // initial fill rule 1: everything shown before the first path
};

// A fill layer's settings, drawn when the file stores no pixels for it (as
// deep documents do): a solid colour, or a linear or radial gradient of
// colour and opacity stops.
struct FillStop {
    double location; // 0..1 along the gradient
    double value[3]; // red, green, blue 0..255; for opacity stops value[0] 0..1
};

struct FillSettings {
    enum class Kind : uint8_t { None, Solid, Linear, Radial };
    Kind kind = Kind::None;
    std::vector<FillStop> colors; // one for a solid colour
    std::vector<FillStop> opacities;
    double angle = 0;  // degrees, counter-clockwise
    double scale = 1;
    bool reverse = false;
};

// What a layer record is in the layer list.
enum class LayerKind : uint8_t { Pixels = 0, Group = 1, GroupEnd = 2, Adjustment = 3 };

struct Layer {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string name; // UTF-8
    std::array<Plane, kMaxColorPlanes> color{};
    Plane alpha;
    bool hasMask = false;
    LayerMask mask;
    // Group markers and adjustment layers: reported as 0 x 0.
    bool placeholder = false;
    LayerKind kind = LayerKind::Pixels;
    bool hidden = false;
    uint8_t opacity = 255;
    uint8_t fillOpacity = 255;
    int32_t parent = -1; // index of the group record holding it
    // Fill and shape layers: their stored pixels already hold the shape.
    bool filled = false;
    FillSettings fill;
    // Stores no pixels: drawn from fill, clipped by its masks.
    bool drawnFill = false;
    bool hasVectorMask = false;
    VectorMask vector;
    // Its channel data does not fit its rectangle: it keeps its rectangle and
    // name but hands out no pixels, and the rest of the file still reads.
    bool damaged = false;
};

struct Document {
    Header header;
    std::string caption; // UTF-8, empty when the file has none
    std::array<uint8_t, 768> palette{}; // indexed colour: 256 R, then G, then B
    std::vector<Layer> layers;
    std::array<Plane, kMaxColorPlanes> mergedColor{};
    Plane mergedAlpha;
    int32_t mergedAlphaChannel = -1; // which channel it is
    // Set by a negative layer count or a merged-transparency block: an
    // extra channel of the merged image is its transparency.
    bool mergedHasAlpha = false;
    // Extra channels that the image resources name as saved selections or
    // spot colours, and which of them (0-based among the extras) is the
    // transparency when the alpha identifiers say so (-1: not said).
    bool extraChannelsNamed = false;
    int32_t transparencyExtra = -1;
    // Where the embedded colour profile is (image resource 1039); 0 bytes
    // when there is none.
    uint64_t iccProfileOffset = 0;
    uint64_t iccProfileSize = 0;
    // How colours become sRGB; null: shown as stored.
    std::shared_ptr<const ProfileTransform> profile;
    // The merged image could not be read whole; the layers still are.
    bool mergedMissing = false;
};

// Number of colour planes the mode needs.
int colorPlaneCount(ColorMode mode);

// Whether the layer hands out pixels.
bool layerHasPixels(const Document& doc, const Layer& layer);

} // namespace lamelo

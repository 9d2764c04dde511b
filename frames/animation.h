#pragma once
// What the animation command plays. A project of plain top-level layers is
// a flip-book: every visible layer alone at its place on the canvas, from
// the last layer to the first. Any other project with layers plays the
// computed frame sequence.

#include <QImage>

#include <vector>

struct Layer;

namespace frames {

enum class AnimationSource { None, FlipBook, FrameSequence };

// None for a project without layers; the flip-book for two or more
// top-level layers none of which has sub-layers; the frame sequence for
// everything else (a single layer, or sub-layers anywhere).
AnimationSource animationSource(const Layer* firstLayer);

constexpr int kFlipBookDpi = 72;
constexpr int kMaxFlipBookSide = 800;

// Flip-book pictures are 72-dpi views of the whole canvas, the long side
// held to 800 pixels; the resolution follows the reduction so that the
// layers still land on their places.
struct PictureSize {
    int width = 0;
    int height = 0;
    float resolution = 0;
};
PictureSize flipBookSize(float canvasWidth, float canvasHeight);

enum class FlipBookResult { Ok, NothingVisible, NoMemory };

// Fills pictures from entry 0 without gaps, one per visible top-level layer
// walked from lastLayer backwards; entries left over stay null. The vector
// is grown to hold one entry per top-level layer. NothingVisible changes
// nothing; NoMemory leaves the pictures made so far.
FlipBookResult makeFlipBook(const Layer* lastLayer, float canvasWidth, float canvasHeight,
                            std::vector<QImage>& pictures);

} // namespace frames

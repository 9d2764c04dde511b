#pragma once
// The changes the view's editing commands make to one layer. The commands
// check the selection and show the messages; these only change the model.

class CVemoDoc;
struct Layer;

namespace layeredit {

// Fills the canvas height with the layer, keeping its image's proportions,
// centred horizontally; the sub-layers follow and the project is marked
// changed. False (nothing changed) for a sub-layer or a layer without a
// usable left image.
bool fitToGrating(CVemoDoc& doc, Layer& layer);

// Exchanges the left and right images of the layer and of each sub-layer.
void swapImages(Layer& layer);

enum class Result { Done, NoImage, NoMemory };

// Adds a white margin of a tenth of the width on each side and 25 pixels
// above and below, grows the rectangle so the picture stays in place, and
// moves the anchors of contoured sub-layers onto the same picture points.
// The layer is left as it was unless the result is Done.
Result extendEdges(Layer& layer);

// Turns a side-by-side photo into a stereo pair: the left half becomes the
// left image, the right half the right image, each scaled from the whole
// picture squeezed to an even width.
Result splitPair(Layer& layer);

} // namespace layeredit

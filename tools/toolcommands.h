#pragma once
// The dialog part of the view's photo tool commands. The view checks the
// selection and shows its refusals, calls these, and recomposes after.

class CVemoDoc;
class QWidget;
struct Layer;

namespace phototools {

// Runs the photo correction dialog on a top-level layer that has a right
// image; OK replaces that right image.
void runPhotoCorrection(QWidget* parent, Layer& layer);

// Runs the patch dialog on a copy of the layer's left image, and of its
// right image when it has one of its own (not warped from a contour). On OK
// the edited copies replace the pictures painted on (the left one when none
// was), the layer is marked edited, and a contoured layer is separated from
// its owner again so that its images follow the patched picture. True when
// the layer changed.
bool runLocalPatch(QWidget* parent, CVemoDoc& doc, Layer& layer);

} // namespace phototools

#pragma once
// The edits the layer tree makes to the project's layer lists: moving a
// layer within its own sibling list, and renaming a layer together with the
// owner name its sub-layers carry.

#include <QString>

class CVemoDoc;
struct Layer;

namespace layerorder {

// Moves `layer` within its sibling list: right after `after`, or to the
// front of the list when `after` is null. `owner` is the layer whose child
// list holds it, null for a top-level layer. `after` must be a sibling of
// `layer` other than itself. The document's firstLayer and lastLayer and
// the owner's firstChild follow. False (nothing changed) for a layer alone
// in its list.
bool moveLayer(CVemoDoc& doc, Layer* layer, Layer* owner, Layer* after);

// Where a layer goes in the drawing order. The head of a sibling list is
// drawn first, at the back; the tail is drawn last, in front.
enum class Restack { ToFront, Forward, Backward, ToBack };

// Moves the layer within its own sibling list (top-level layers among
// themselves, sub-layers under their owner). False when it is already
// there, or alone in its list.
bool restack(CVemoDoc& doc, Layer* layer, Restack where);

// A detached copy of a layer and its sub-layers (pictures are shared until
// either side changes them); the caller links it into a project.
Layer* copyLayer(const Layer& layer);

// Appends a copy of the top-level layer and its sub-layers to the project
// (in front); named "<name> 副本" when the project already has its name.
Layer* pasteLayer(CVemoDoc& doc, const Layer& copied);

// Gives the layer a new name, and its sub-layers the new owner name, so
// that they still find their owner.
void renameLayer(Layer& layer, const QString& name);

} // namespace layerorder

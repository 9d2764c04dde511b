#pragma once
// The one place where the view and its commands call the headless picture
// code: composite and anaglyph rendering, colour keying and the canvas
// exports. Until that code is part of the build, the composite is drawn by
// a plain stand-in (each drawn layer's image stretched into its rectangle)
// and the other operations report that they are not available yet.

#include <QString>

#include <atomic>
#include <functional>

class CVemoDoc;
class QImage;
struct Layer;

namespace pictures {

// Called after each drawn item with (items done, items in all).
using Progress = std::function<void(int done, int total)>;

// The left (showLeft) or right view of the canvas into target, at the
// target's resolution; may stop early when *cancel becomes true. False when
// the picture could not be rendered (the target is then not to be shown).
bool renderView(const CVemoDoc& doc, bool showLeft, QImage& target, const Progress& progress,
                const std::atomic<bool>* cancel);
// The red-cyan picture into target. False when anaglyphs cannot be drawn yet.
bool renderAnaglyph(const CVemoDoc& doc, QImage& target, const Progress& progress,
                    const std::atomic<bool>* cancel);
bool available();

// Colour keying of the layer's images. False when not available yet.
bool keyTransparent(Layer& layer);
bool keyBlue(Layer& layer);

// The anaglyph of the canvas at 150 dots per inch, and the left and right
// views side by side at 300 dots per inch, as JPEG at quality 100. Empty
// when written, else what to tell the user.
QString exportAnaglyph(const CVemoDoc& doc, const QString& path);
QString exportPair(const CVemoDoc& doc, const QString& path);

} // namespace pictures

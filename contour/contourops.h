#pragma once
// Building, editing and querying a contour set: the operations behind the
// pen tools of the contour window and the contour dialog. Pure data and
// geometry; refusals come back as small integer codes and leave the set as
// it was.

#include <QImage>

#include "model/contourset.h"

// Which pair of an anchor's positions an operation means.
enum class View { Front, Side };

namespace DeleteResult {
constexpr int Deleted = 1;
constexpr int HasBranch = -1;   // current has both next and branch
constexpr int NoCurrent = -2;
} // namespace DeleteResult

namespace ContourClass {
constexpr int None = -1;        // nothing that can be separated
constexpr int Region = 0;       // a closed main chain
constexpr int LeftEdge = 1;     // open line from top to bottom in the left quarter
constexpr int RightEdge = 2;    // the same in the right quarter
} // namespace ContourClass

// New anchor after current (1), or the first anchor of an empty set;
// 0 when there is no current or current has both next and branch.
int appendAnchor(ContourSet& set, View view, float x, float y);
// New anchor between current and its successor; 0 without current.
int insertAnchor(ContourSet& set, View view, float x, float y);
// Removes current; current becomes its prev. See DeleteResult.
int deleteCurrentAnchor(ContourSet& set);
// Makes the first anchor (pre-order) within 8 screen pixels current: 1 found, 0 not.
int selectAnchorAt(ContourSet& set, View view, float x, float y, float zoom);
// First anchor in pre-order from `first` with x <= ax < x + w and y <= ay < y + h.
Anchor* findAnchorInBox(Anchor* first, float x, float y, float w, float h, View view);

void translateAll(ContourSet& set, View view, float dx, float dy);
void moveCurrentAnchor(ContourSet& set, float dx, float dy);
void shiftCurrentOffset(ContourSet& set, float dx);

// Adds the anchor to the selection or takes it out; nothing once 400 are held.
void toggleSelection(ContourSet& set, Anchor* anchor);
void toggleSelectionInBox(ContourSet& set, float x, float y, float w, float h, View view);
// Shifts side positions by a linear ramp chosen from the selection.
void rampOffsets(ContourSet& set, float dx);
void resetOffsets(ContourSet& set);

// Shape builders; each needs current and current.prev and does nothing otherwise.
void straightenLastSegment(ContourSet& set);
void makeRectangle(ContourSet& set);
void makeEllipse(ContourSet& set);

// A closed outline (anchors every 32 steps) around the non-transparent
// pixels of a w x h bitmap whose top-left pixel lies at (originX, originY);
// a rectangle around the whole bitmap when the outline is too small or the
// trace does not come back within w x h steps. Meant for an empty set.
void traceOutline(ContourSet& set, const QImage& bitmap, int originX, int originY, int w, int h);

// How the contour can separate a region of an image of this size. See ContourClass.
int classifyContour(const ContourSet& set, const QImage& image);
int classifyContour(const ContourSet& set, int width, int height);

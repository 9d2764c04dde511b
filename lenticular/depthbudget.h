#pragma once
// How far each layer of a print moves under the lens sheet. Between
// neighbouring frames a picture point should move at most about one
// lenticule (1/LPI inch): beyond that the eye sees jumps and double images.
// A layer of depth d moves d × canvasWidth / 200 inches over the N − 1
// steps of a print (the frame shift rule), so one step is
//     |d| × canvasWidth / 200 / (N − 1) × LPI   lenticules.
// A layer in front of the print (negative depth) that touches the canvas
// edge on the side it moves out through is cut by the print's edge in some
// frames: a window violation, whatever its budget.

#include <QString>

#include <vector>

class CVemoDoc;
struct Layer;

namespace lenticular {

// The resolution the budget is reckoned at when no printer is chosen (for
// the frame count it implies): the one print files are written at.
constexpr double kBudgetDpi = 300;

// Lenticules one step moves a layer of this depth.
double lenticulesPerStep(double depth, double canvasWidth, double lpi, int frames);

struct LayerBudget {
    const Layer* layer = nullptr;
    QString name;
    double nearDepth = 0, farDepth = 0;   // its depths, nearest (smallest) first; equal for a flat layer
    bool ranged = false;                   // warped by a depth map or a contour: the depths are a range
    double perStep = 0;                    // lenticules per step of its farthest-moving part
    double total = 0;                      // across all frames: perStep × (N − 1)
    bool over = false;                     // perStep > 1
    bool window = false;                   // in front and cut by the edge it moves out through
    const char* status() const { return window ? "window" : over ? "over" : "within"; }
};

struct DepthBudget {
    double lpi = 0;
    int frames = 0;
    double canvasWidth = 0;
    std::vector<LayerBudget> layers;   // the layers a print draws, back to front
    int worst = -1;                    // the layer with the most lenticules per step; -1 when none moves
    double worstPerStep() const { return worst >= 0 ? layers[size_t(worst)].perStep : 0; }
    const LayerBudget* of(const Layer* layer) const;
    bool anyOver() const;   // a layer moves more than one lenticule per step
};

// The budget of every layer a print by layer draws. frames ≥ 2, lpi > 0.
DepthBudget depthBudget(const CVemoDoc& doc, double lpi, int frames);
// The same with the frame count a print at kBudgetDpi takes.
DepthBudget depthBudget(const CVemoDoc& doc);

// "最大视差：每帧 0.8 条光栅（标题）"; empty when no layer moves.
QString budgetLine(const DepthBudget& budget);
// What is wrong with one layer (too far per step, cut by the edge); empty
// when nothing is.
QString layerWarning(const LayerBudget& b);
// "每帧 0.48 条": lenticules per step, as the value panel shows them.
QString stepText(const LayerBudget& b);
// The warning before printing when a layer moves more than one lenticule
// per step; empty when none does.
QString budgetWarning(const DepthBudget& budget);

// The one factor that makes the worst layer move exactly one lenticule per
// step; 0 when no layer moves.
double fitFactor(const DepthBudget& budget);
// Multiplies every depth of every layer by factor: layer depths, depth
// maps' near and far, contours' offsets and spans. Whole depths become the
// nearest whole number (halves away from zero), so order in depth is never
// reversed (equal depths stay equal; close ones may become equal).
void scaleDepths(CVemoDoc& doc, double factor);

} // namespace lenticular

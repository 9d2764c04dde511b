#pragma once
// Pieces shared by the animation tests: a gate that holds the frame worker
// inside a frame, and a prompter that lets a test drive the real dialogs
// the command opens.

#include <QDialog>
#include <QImage>
#include <QRectF>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "ui/scriptedprompter.h"
#include "frames/framesynth.h"

class CVemoDoc;
struct Layer;

// Lets the worker through one frame per permit. The warp it hands out
// blocks in every call until a permit is there.
class FrameGate {
public:
    ~FrameGate() { open(); }
    void release(int frames = 1);
    void open();   // lets everything through from now on
    int calls() const;
    std::vector<int> frameNumbers() const;   // k of every warp call, in order
    frames::LayerFrameRenderer warp();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_permits = 0;
    bool m_open = false;
    std::vector<int> m_frames;
};

// Hands every dialog the command opens to the test, which runs it and
// returns its result; the call is recorded like any scripted dialog.
class DrivingPrompter : public ScriptedPrompter {
public:
    std::function<int(QDialog&)> onExec;
    int exec(QDialog& dialog) override;
    QStringList dialogTitles() const;
};

// A project whose top-level layer "owner" has a contoured sub-layer, so
// that the animation computes frames and every frame calls the warp.
void addContouredOwner(CVemoDoc& doc, QRgb colour = 0xFF2060A0u);

// Layers that each cover their own square of the canvas in one colour.
struct Square {
    QRectF inches;
    QRgb colour;
};
Layer* addSquare(CVemoDoc& doc, const Square& square);
// The pixel of a picture at the centre of a square of the canvas, at the
// picture's own resolution unless one is given.
QRgb pixelAtCentre(const QImage& picture, const QRectF& inches, double dpi = 0);
// The whole number of dots per inch a picture was made with.
double wholeDpi(const QImage& picture);

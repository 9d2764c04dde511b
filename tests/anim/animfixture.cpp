/*
 * Helpers for the animation tests. FrameGate replaces a frame computation's warp: it records every
 * frame number asked for and blocks each call until permits are released or the gate is opened,
 * and its mutex guards the record, the permits and the open flag. DrivingPrompter lets a test
 * drive each dialog itself while the scripted prompter still logs it. The remaining functions
 * build square and contoured layers and sample pictures at positions given in inches.
 */
#include "animfixture.h"

#include <QCoreApplication>

#include "model/contourset.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "tests/gui/fixtures.h"
#include "view/scaledraw.h"

void FrameGate::release(int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_permits += frames;
    m_cv.notify_all();
}

void FrameGate::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_cv.notify_all();
}

int FrameGate::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_frames.size());
}

std::vector<int> FrameGate::frameNumbers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

frames::LayerFrameRenderer FrameGate::warp()
{
    // The frame number is recorded before the wait, so calls() also counts a frame that is still
    // blocked. Once the gate is open, no permits are used up. The layer's left picture is returned
    // unchanged.
    return [this](const Layer&, const Layer& layer, int k, int) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_frames.push_back(k);
        m_cv.wait(lock, [this] { return m_open || m_permits > 0; });
        if (!m_open)
            --m_permits;
        return layer.leftImage;
    };
}

int DrivingPrompter::exec(QDialog& dialog)
{
    // The scripted prompter always runs first, so the dialog appears in entries() even when onExec
    // supplies the result.
    const int scripted = ScriptedPrompter::exec(dialog);
    return onExec ? onExec(dialog) : scripted;
}

QStringList DrivingPrompter::dialogTitles() const
{
    QStringList out;
    for (const Entry& e : entries())
        if (e.kind == Kind::Dialog)
            out << e.title;
    return out;
}

void addContouredOwner(CVemoDoc& doc, QRgb colour)
{
    Layer* owner = addTop(doc, QStringLiteral("owner"), {0, 0, 6, 9}, solidImage(60, 90, 0xFF808080u));
    Layer* sub = addSub(owner, QStringLiteral("region"), {1, 1, 2, 2}, solidImage(20, 20, colour));
    sub->depth = 10;
    sub->contour = std::make_unique<ContourSet>();
    sub->spans = {{0, 0, 10}, {19, 0, 10}};   // separated: it has relief, so frames warp it
}

Layer* addSquare(CVemoDoc& doc, const Square& square)
{
    // Layers are named L0, L1 and so on from the number of top layers before each one is added.
    return addTop(doc, QStringLiteral("L%1").arg(doc.topLayerCount()), square.inches,
                  solidImage(16, 16, square.colour));
}

double wholeDpi(const QImage& picture)
{
    return render::renderDpi(picture.dotsPerMeterX());
}

QRgb pixelAtCentre(const QImage& picture, const QRectF& inches, double dpi)
{
    // A dpi of zero or less means the picture's own resolution. The centre is truncated to whole
    // pixels.
    const QPointF c = inches.center() * (dpi > 0 ? dpi : wholeDpi(picture));
    return img::pixelAt(picture, int(c.x()), int(c.y()));
}

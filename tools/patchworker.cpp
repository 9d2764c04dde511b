/*
 * Runs the patch tool's dabs on a worker thread that keeps its own copy of the picture and writes
 * each dab's changed rectangle back into the picture's bytes. issue() waits for Idle, stores the
 * inputs and command, then sets the event. run() performs the command, stores Idle under the
 * mutex, notifies waiters and sleeps on the event again.
 */
#include "tools/patchworker.h"

#include <new>

PatchWorker::PatchWorker(QImage& image, const Inputs& inputs)
    : m_bits(image.bits()), m_stride(image.bytesPerLine()), m_image(image), m_inputs(inputs)
{
    // Stored before the thread starts, so its first pass builds the brush without waiting for the
    // event.
    m_command.store(RebuildBrush);
    m_thread = std::thread([this] { run(); });
}

PatchWorker::~PatchWorker() { stop(); }

void PatchWorker::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_idleMutex);
    m_idleCv.wait(lock, [this] { return m_command.load() == Idle; });
}

void PatchWorker::issue(Command command, const Inputs& inputs)
{
    if (!m_thread.joinable())
        return;
    waitIdle();
    m_inputs = inputs;
    m_command.store(command);
    m_event.set();
}

void PatchWorker::stop()
{
    if (!m_thread.joinable())
        return;
    waitIdle();
    m_command.store(Quit);
    m_event.set();
    m_thread.join();
    // run() leaves its loop without calling setIdle(), so Idle is restored here after the join.
    m_command.store(Idle);
}

int PatchWorker::brushSize() const
{
    std::lock_guard<std::mutex> lock(m_idleMutex);
    return m_mask.size;
}

void PatchWorker::setIdle()
{
    {
        std::lock_guard<std::mutex> lock(m_idleMutex);
        m_command.store(Idle);
    }
    m_idleCv.notify_all();
}

void PatchWorker::run()
{
    m_hasPixels.store(patch::copyPixels(m_image, m_pixels));
    for (;;) {
        const int command = m_command.load();
        if (command < 0)
            break;
        try {
            perform(command);
        } catch (const std::bad_alloc&) {
            // A brush too large for memory: keep the old one.
        }
        setIdle();
        m_event.wait();
    }
    m_pixels = patch::Pixels();
    m_mask = patch::BrushMask();
}

void PatchWorker::perform(int command)
{
    const Inputs& in = m_inputs;
    if (command == RebuildBrush) {
        patch::BrushMask mask = patch::buildBrushMask(in.zoom);
        // Built without the lock and swapped under the lock that brushSize() takes; a bad_alloc
        // while building keeps the old mask.
        std::lock_guard<std::mutex> lock(m_idleMutex);
        m_mask = std::move(mask);
        return;
    }
    if (m_mask.size == 0)
        return;
    const int cx = centreX(in), cy = centreY(in);
    QRect changed;
    switch (command) {
    case Clone: {
        // Source offset in image pixels: anchor 100, source 40 and zoom 2 give ox 30.
        const int ox = int((in.anchorX - in.sourceX) / in.zoom);
        const int oy = int((in.anchorY - in.sourceY) / in.zoom);
        changed = patch::cloneDab(m_pixels, m_mask, cx, cy, ox, oy);
        break;
    }
    case Erase:
        changed = patch::eraseDab(m_pixels, m_mask, cx, cy, in.keyColour, in.tolerance);
        break;
    case Transparency:
        changed = patch::transparencyDab(m_pixels, m_mask, cx, cy, in.level);
        break;
    default:
        return;
    }
    patch::writeBack(m_pixels, m_bits, m_stride, changed);
}

#pragma once
// The patch tool's worker thread. It owns a private copy of the picture and
// the brush; the user-interface thread hands it one command at a time and
// waits for it to finish before drawing the picture or issuing the next.

#include <QImage>
#include <QRgb>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tools/autoresetevent.h"
#include "tools/patchbrush.h"

class PatchWorker {
public:
    enum Command : int { Quit = -1, Idle = 0, Clone = 1, Erase = 2, Transparency = 3, RebuildBrush = 4 };

    // What a command needs from the dialog, copied at the moment it is issued.
    struct Inputs {
        int brushX = 0, brushY = 0;     // brush centre on the picture area
        int scrollX = 0, scrollY = 0;   // zoomed pixels
        float zoom = 1.0f;
        int anchorX = -1, anchorY = -1; // clone stroke start, content coordinates
        int sourceX = -1, sourceY = -1; // clone source, content coordinates
        QRgb keyColour = 0;
        int tolerance = 20;
        int level = 255;
    };

    // Starts the thread, which copies the picture and builds the brush for
    // the inputs' zoom. The picture (ARGB32) must outlive the worker, and
    // nobody else may write it or share its pixels while the worker runs.
    PatchWorker(QImage& image, const Inputs& inputs);
    ~PatchWorker();
    PatchWorker(const PatchWorker&) = delete;
    PatchWorker& operator=(const PatchWorker&) = delete;

    // Waits until the worker is idle, then hands it the command.
    void issue(Command command, const Inputs& inputs);
    // Returns once the worker has finished its command.
    void waitIdle();
    // Ends the thread; the picture keeps every dab written back so far.
    void stop();

    int command() const { return m_command.load(); }
    // Valid while idle: false when the picture could not be copied (the
    // dabs then change nothing).
    bool hasPixels() const { return m_hasPixels.load(); }
    int brushSize() const;
    // Brush centre in image pixels for the given inputs.
    static int centreX(const Inputs& in) { return int((in.brushX + in.scrollX) / in.zoom); }
    static int centreY(const Inputs& in) { return int((in.brushY + in.scrollY) / in.zoom); }

private:
    void run();
    void perform(int command);
    void setIdle();

    uint8_t* m_bits = nullptr;
    qsizetype m_stride = 0;
    const QImage& m_image;

    std::atomic<int> m_command{Idle};
    std::atomic<bool> m_hasPixels{false};
    AutoResetEvent m_event;
    mutable std::mutex m_idleMutex;
    std::condition_variable m_idleCv;
    Inputs m_inputs;              // written only while the worker is idle

    // Touched by the worker thread alone (read by brushSize() while idle).
    patch::Pixels m_pixels;
    patch::BrushMask m_mask;

    std::thread m_thread;
};

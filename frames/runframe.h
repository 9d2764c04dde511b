#pragma once
// The frame computation dialog: runs the frame worker as soon as it opens,
// shows its progress and ends with OK once the last frame is done. Enter
// interrupts; Esc closes only while nothing is computing.

#include <QDialog>

#include <vector>

#include "frames/framesynth.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

class CRunFrame : public QDialog {
    Q_OBJECT
public:
    explicit CRunFrame(QWidget* parent = nullptr);
    ~CRunFrame() override;

    // Inputs, set before the dialog opens and left alone while it computes.
    int frameCount = 0;
    const Layer* firstLayer = nullptr;
    float canvasWidth = 0;
    float canvasHeight = 0;
    // Owned by the animation window; entry k receives frame k.
    std::vector<QImage>* frames = nullptr;
    // The warp of contoured layers; empty means the depth warp.
    frames::LayerFrameRenderer warp;

    bool isRunning() const { return m_job.running.load() != 0; }

    // Command 1 (the default button, Enter): start, or interrupt while computing.
    void OnStartStop();
    // Command 2 (Esc, the close box): close unless computing.
    void OnExit();
    // A report of the worker, delivered on this thread.
    void OnFrameProgress(int percent, int code);

    QLineEdit* frameCountEdit() const { return m_countEdit; }
    QLineEdit* statusLine() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* exitButton() const { return m_exit; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the user asked for while an interrupted worker was still
    // finishing its frame; done when its last report has arrived.
    enum class Pending { Nothing, Start, Close };

    bool readFrameCount();
    void start();
    void stopped();   // the worker has sent its last report
    void runPending();

    QLineEdit* m_countEdit = nullptr;
    QLineEdit* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_exit = nullptr;

    bool m_opened = false;
    bool m_workerActive = false;   // started and not yet sent FRAME_DONE / FRAME_NO_MEMORY
    Pending m_pending = Pending::Nothing;
    frames::FrameJob m_job;
    frames::FrameWorker m_worker;   // after m_job: joined before the job goes
};

#pragma once
// The animation window: plays its pictures back and forth, ten a second,
// so that the depth of the project shows as motion. A click pauses and
// resumes; Enter, Esc and the close box close it.

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <vector>

class QPushButton;

class CDemo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kPaused = 100;   // added to playState while paused

    // frameCount null pictures, filled by whoever opens the window.
    explicit CDemo(int frameCount, QWidget* parent = nullptr);

    std::vector<QImage> frames;   // owned; a null entry shows black
    QImage backBuffer;            // pictureWidth x pictureHeight, made when the window opens
    int playState = 0;            // 0 forward, 1 backward, + kPaused while paused
    int frameIndex = 0;           // the picture shown
    const int frameCount;
    int pictureWidth = 0;         // the size of entry 0, taken when the window opens
    int pictureHeight = 0;

    // Takes the picture size, sizes and centres the window on its screen and
    // starts the clock. Runs when the window is first shown.
    void OnInitDialog();
    // One step of the clock: the next picture, painted at once.
    void OnTimer();
    // Left button: pause, or resume in the direction it had.
    void togglePause();
    // The save button: asks for a .gif or .webp file and writes the pictures
    // as they play, back and forth at the window's pace.
    void saveAnimation();
    QPushButton* saveButton() const { return m_save; }

    const QTimer& timer() const { return m_timer; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimer m_timer;
    bool m_opened = false;
    QPushButton* m_save = nullptr;
};

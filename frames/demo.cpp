/*
 * The animation window. The constructor sets up the clock and the save button and its Ctrl+S
 * shortcut. The first show runs OnInitDialog, which takes the picture size from entry 0, sizes and
 * centres the window, makes the back buffer and starts the clock. Each tick of OnTimer moves
 * frameIndex one step back or forth, repaints the back buffer and repaints the window; paintEvent
 * only copies the buffer. togglePause and OnTimer share playState, and done stops the clock.
 */
#include "frames/demo.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>

#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "frames/animexport.h"
#include "model/imaging.h"

CDemo::CDemo(int count, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      frames(size_t(qMax(count, 0))), frameCount(qMax(count, 0))
{
    setWindowTitle(QStringLiteral("动画演示窗口"));
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CDemo::OnTimer);
    // Over the picture's corner, so the window stays the picture's size;
    // never the default button, so Enter still closes the window.
    m_save = new QPushButton(QStringLiteral("保存动画"), this);
    m_save->setAutoDefault(false);
    m_save->setFocusPolicy(Qt::NoFocus);
    connect(m_save, &QPushButton::clicked, this, &CDemo::saveAnimation);
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, &CDemo::saveAnimation);
}

void CDemo::saveAnimation()
{
    // Pictures that could not be made are left out rather than written black.
    std::vector<QImage> pictures;
    for (const QImage& f : frames)
        if (!f.isNull())
            pictures.push_back(f);
    if (pictures.empty()) {
        prompter().message(this, QStringLiteral("没有可保存的画面。"));
        return;
    }
    FileDialogSpec spec;
    spec.filter = QStringLiteral("动画(*.gif;*.webp)|*.gif;*.webp|");
    spec.folderKey = QStringLiteral("export");
    spec.defaultSuffix = QStringLiteral(".gif");
    const QString path = prompter().saveFile(this, spec);
    if (path.isEmpty())
        return;
    anim::Options options;
    // The same pace and back-and-forth order as the window, so the file plays as the window does.
    options.delayMs = kTickMs;
    options.bounce = true;
    const anim::Result result = anim::writeAnimation(pictures, path, options);
    if (!result.ok)
        prompter().message(this, result.message);
    else
        announceWritten(path);
}

void CDemo::showEvent(QShowEvent* event)
{
    // m_opened keeps the setup to the first show, so a later show does not restart playback.
    if (!m_opened) {
        m_opened = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CDemo::OnInitDialog()
{
    m_timer.start();
    // Playback starts at frame 0, moving forward.
    frameIndex = 0;
    playState = 0;
    const QImage first = frames.empty() ? QImage() : frames.front();
    pictureWidth = first.width();
    pictureHeight = first.height();

    // The picture fills the client area; the frame around it is the window
    // system's.
    resize(qMax(pictureWidth, 1), qMax(pictureHeight, 1));
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // Centred on the whole geometry of the parent's screen, or of the primary screen when
        // there is no parent.
        move(area.x() + (area.width() - pictureWidth) / 2, area.y() + (area.height() - pictureHeight) / 2);
    }
    backBuffer = img::create(pictureWidth, pictureHeight);
    // A picture too small to spare the corner keeps it; Ctrl+S still saves.
    m_save->adjustSize();
    // Sits 6 pixels in from the picture's bottom-right corner.
    m_save->move(pictureWidth - m_save->width() - 6, pictureHeight - m_save->height() - 6);
    m_save->setVisible(pictureWidth >= 2 * m_save->width() && pictureHeight >= 3 * m_save->height());
}

void CDemo::OnTimer()
{
    if (playState >= kPaused)
        return;
    // Example with frameCount 3: the ticks go 0→1, then 1→2 and turn backward, then 2→1, then 1→0
    // and turn forward. With frameCount 1 the index stays 0 and only playState alternates.
    if (playState == 0) {
        // A single picture has nowhere to go.
        if (frameIndex < frameCount - 1)
            ++frameIndex;
        if (frameIndex >= frameCount - 1)
            playState = 1;
    } else {
        if (frameIndex > 0)
            --frameIndex;
        if (frameIndex <= 0)
            playState = 0;
    }

    // Frames of another size are scaled to entry 0's size; black shows for a null frame and around
    // any transparency.
    if (!backBuffer.isNull() && frameIndex < int(frames.size())) {
        backBuffer.fill(0xFF000000u);
        const QImage& picture = frames[size_t(frameIndex)];
        if (!picture.isNull()) {
            QPainter painter(&backBuffer);
            painter.drawImage(QRect(0, 0, pictureWidth, pictureHeight), picture);
        }
    }
    repaint();
    // The title shows the 0-based frame index.
    setWindowTitle(QStringLiteral("动画演示窗口 - 第%1帧").arg(frameIndex));
}

void CDemo::togglePause()
{
    // Paused adds kPaused (0 becomes 100, 1 becomes 101); resuming subtracts it, restoring the
    // direction. OnTimer ignores every tick while playState is at least kPaused.
    playState += playState < kPaused ? kPaused : -kPaused;
}

void CDemo::paintEvent(QPaintEvent*)
{
    if (backBuffer.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, pictureWidth, pictureHeight), backBuffer);
}

void CDemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        togglePause();
    QDialog::mousePressEvent(event);
}

void CDemo::keyPressEvent(QKeyEvent* event)
{
    // No button takes Enter here; it closes the window like Esc.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDemo::done(int result)
{
    // Stopped before closing, so no tick runs once the dialog is done.
    m_timer.stop();
    QDialog::done(result);
}

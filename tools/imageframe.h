#pragma once
// The picture area of the photo tools: shows the dialog's off-screen
// picture unscaled at its top-left corner, with an optional overlay drawn
// on top, and leaves mouse handling to the dialog (an event filter).

#include <QImage>
#include <QWidget>

#include <functional>

class ImageFrame : public QWidget {
    Q_OBJECT
public:
    explicit ImageFrame(QWidget* parent = nullptr);

    // The picture is borrowed; it must stay alive while the frame shows it.
    void setImage(const QImage* image) { m_image = image; }
    void setOverlay(std::function<void(QPainter&)> overlay) { m_overlay = std::move(overlay); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* m_image = nullptr;
    std::function<void(QPainter&)> m_overlay;
};

#pragma once
// A small button that shows a bitmap and takes its size: a black downward
// triangle on silver, opening the patch tool's slider.

#include <QAbstractButton>
#include <QPixmap>

class BitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BitmapButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return m_bitmap.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
};

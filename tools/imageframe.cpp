/*
 * Paints each exposed rectangle black, then the matching part of the borrowed picture unscaled,
 * then the overlay.
 */
#include "tools/imageframe.h"

#include <QPainter>
#include <QPaintEvent>

ImageFrame::ImageFrame(QWidget* parent) : QWidget(parent)
{
    // Qt need not clear the background, because every exposed pixel is filled here.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void ImageFrame::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::black);
    if (m_image && !m_image->isNull())
        p.drawImage(event->rect().topLeft(), *m_image, event->rect());
    if (m_overlay)
        m_overlay(p);
}

/*
 * Paints a fixed 15 by 15 circle in the current colour. SetColor repaints only when the colour
 * really changes.
 */
#include "ui/controls/status_lamp.h"

#include <QPainter>

namespace rzk {

TStatusLamp::TStatusLamp(QWidget* parent) : QWidget(parent)
{
    setFixedSize(15, 15);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TStatusLamp::SetColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void TStatusLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(color_);
    // Inset by half a pixel so the 1-pixel outline stays inside the widget.
    p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

}  // namespace rzk

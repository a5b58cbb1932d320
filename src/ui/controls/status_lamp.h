#pragma once
// The round status lamp of the status bar: a 15 x 15 circle in one colour
// with a thin dark outline.
#include <QColor>
#include <QWidget>

namespace rzk {

class TStatusLamp : public QWidget {
    Q_OBJECT
public:
    explicit TStatusLamp(QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

    QSize sizeHint() const override { return QSize(15, 15); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_ = Qt::white;
};

}  // namespace rzk

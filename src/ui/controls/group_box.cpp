#include "ui/controls/group_box.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace rzk {

TsGroupBox::TsGroupBox(QWidget* parent) : QGroupBox(parent) {}

TsGroupBox::TsGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QFont TsGroupBox::TitleFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

void TsGroupBox::paintEvent(QPaintEvent*)
{
    // The frame and title as the style draws them, with the title's metrics
    // and painter font made bold; the children keep the group's font.
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QFont bold = TitleFont();
    option.fontMetrics = QFontMetrics(bold);
    painter.setFont(bold);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

}  // namespace rzk

#include "ui/settings/drainage_window.h"

#include <QListWidget>

namespace rzk {

TForm5::TForm5(RzkLink& link, QWidget* parent)
    : TSmsNumbersWindow(link, QStringLiteral("Form5"), QStringLiteral("Настройка режима дренажа"), QSize(640, 480),
                        QPoint(384, 8), parent)
{
    sCheckListBox1 = new QListWidget(this);
    sCheckListBox1->setObjectName(QStringLiteral("sCheckListBox1"));
    sCheckListBox1->setGeometry(384, 186, 248, 240);
}

// The "brn" block's controls are not laid out yet: the reply is accepted and
// left unapplied.
void TForm5::ParseDrainageBlock(const std::string&) {}

}  // namespace rzk

#include "ui/settings/drainage/drainage_window.h"

#include <QListWidget>

#include "ui/main/wire_text.h"

namespace rzk {

TForm5::TForm5(RzkLink& link, QWidget* parent)
    : TSmsNumbersWindow(link, QStringLiteral("Form5"), QStringLiteral("Настройка режима дренажа"), QSize(640, 480),
                        QPoint(384, 8),
                        {"sCheckBox2", "sCheckBox3", "sCheckBox4", "sCheckBox5", "sCheckBox6"}, parent)
{
    sCheckListBox1 = new QListWidget(this);
    sCheckListBox1->setObjectName(QStringLiteral("sCheckListBox1"));
    sCheckListBox1->setGeometry(384, 186, 248, 240);
}

void TForm5::SetUnitList(const std::vector<DeviceRecord>& records)
{
    if (!isVisible())
        return;
    sCheckListBox1->clear();
    for (const DeviceRecord& record : records) {
        if (record.type != '0')
            continue;
        auto* item = new QListWidgetItem(QStringLiteral("Кордак 3м № ") + FromWire(record.number), sCheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// The "brn" block's controls are not laid out yet: the reply is accepted and
// left unapplied.
void TForm5::ParseDrainageBlock(const std::string&) {}

}  // namespace rzk

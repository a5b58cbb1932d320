#include "ui/settings/drainage_window.h"

#include <QLabel>
#include <QListWidget>

#include "ui/controls/group_box.h"
#include "ui/main/rzk_link.h"

namespace rzk {

namespace {
QLabel* NumberLabel(QWidget* parent, const char* name, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(12, top, 200, 20);
    return label;
}
}  // namespace

TForm5::TForm5(RzkLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("Form5"), QStringLiteral("Настройка режима дренажа"), QSize(640, 480),
                      parent)
{
    sGroupBox1 = new TsGroupBox(QStringLiteral("Телефоны для SMS рассылки"), this);
    sGroupBox1->setObjectName(QStringLiteral("sGroupBox1"));
    sGroupBox1->setGeometry(384, 8, 248, 170);
    sLabel1 = NumberLabel(sGroupBox1, "sLabel1", 28);
    sLabel2 = NumberLabel(sGroupBox1, "sLabel2", 56);
    sLabel9 = NumberLabel(sGroupBox1, "sLabel9", 84);
    sLabel10 = NumberLabel(sGroupBox1, "sLabel10", 112);
    sLabel11 = NumberLabel(sGroupBox1, "sLabel11", 140);

    sCheckListBox1 = new QListWidget(this);
    sCheckListBox1->setObjectName(QStringLiteral("sCheckListBox1"));
    sCheckListBox1->setGeometry(384, 186, 248, 240);
}

void TForm5::FormShow()
{
    link_.Shared().activeWindow = kMainWindow;
    link_.SendCommand("!RZSf");
}

// The "brn" block's controls are not laid out yet: the reply is accepted and
// left unapplied.
void TForm5::ParseDrainageBlock(const std::string&) {}

}  // namespace rzk

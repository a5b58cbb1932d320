/*
 * Builds the well-settings window with a group of five telephone-number labels, empty until the
 * main window fills them. Showing the window hands the shared reply routing to the main window and
 * asks for the numbers.
 */
#include "ui/settings/well_window.h"

#include <QLabel>

#include "ui/controls/group_box.h"
#include "ui/main/rzk_link.h"

namespace rzk {

namespace {
// Each label is 200 by 20 at x 12 inside its parent; the callers step top by 28, from 28 to 140.
QLabel* NumberLabel(QWidget* parent, const char* name, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(12, top, 200, 20);
    return label;
}
}  // namespace

TForm4::TForm4(RzkLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("Form4"), QStringLiteral("Настройка управления скважинами"), QSize(816, 440),
                      parent)
{
    sGroupBox1 = new TsGroupBox(QStringLiteral("Телефоны для SMS рассылки"), this);
    sGroupBox1->setObjectName(QStringLiteral("sGroupBox1"));
    sGroupBox1->setGeometry(560, 8, 248, 170);
    sLabel1 = NumberLabel(sGroupBox1, "sLabel1", 28);
    sLabel2 = NumberLabel(sGroupBox1, "sLabel2", 56);
    sLabel9 = NumberLabel(sGroupBox1, "sLabel9", 84);
    sLabel10 = NumberLabel(sGroupBox1, "sLabel10", 112);
    sLabel11 = NumberLabel(sGroupBox1, "sLabel11", 140);
}

void TForm4::FormShow()
{
    // Set before the request goes out, so that the reply is routed to the main window rather than
    // here.
    link_.Shared().activeWindow = kMainWindow;
    link_.SendCommand("!RZSf");
}

// The "water" block's controls are not laid out yet: the reply is accepted and
// left unapplied.
void TForm4::ParseWaterBlock(const std::string&) {}

}  // namespace rzk

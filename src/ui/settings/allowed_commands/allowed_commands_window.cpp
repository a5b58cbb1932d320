#include "ui/settings/allowed_commands/allowed_commands_window.h"

#include "ui/controls/radio_group.h"
#include "ui/main/rzk_link.h"

namespace rzk {

TForm6::TForm6(RzkLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("Form6"), QStringLiteral("Редактор разрешённых команд для номеров"),
                      QSize(760, 400), parent)
{
    sRadioGroup1 = new TsRadioGroup(QStringLiteral("Номера телефонов"),
                                    {QStringLiteral("1. 0000000000"), QStringLiteral("2. 0000000000"),
                                     QStringLiteral("3. 0000000000"), QStringLiteral("4. 0000000000"),
                                     QStringLiteral("5. 0000000000")},
                                    this);
    sRadioGroup1->setObjectName(QStringLiteral("sRadioGroup1"));
    sRadioGroup1->SetColumns(5);
    sRadioGroup1->setGeometry(8, 8, 744, 60);
    sRadioGroup1->SetItemIndex(0);
}

void TForm6::FormShow()
{
    RefreshNumbers();
}

void TForm6::SetNumber(int index, const QString& digits)
{
    sRadioGroup1->SetItem(index, QString::number(index + 1) + QStringLiteral(".  ") + digits);
}

// The reply list is not laid out yet: the reply is accepted and left unapplied.
void TForm6::ParseAllowedCommands(const std::string&) {}

}  // namespace rzk

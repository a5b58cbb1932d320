#include "ui/settings/six_wells/six_well_window.h"

#include "ui/main/rzk_link.h"

namespace rzk {

TForm7::TForm7(RzkLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("Form7"), QStringLiteral("Настройка управления 6 скважинами"),
                      QSize(820, 560), parent)
{
}

void TForm7::FormShow()
{
    link_.Shared().activeWindow = kSixWellWindow;
}

// The "options" block's controls are not laid out yet: the reply is accepted
// and left unapplied.
void TForm7::ParseOptionsBlock(const std::string&) {}

}  // namespace rzk

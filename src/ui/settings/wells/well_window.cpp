#include "ui/settings/wells/well_window.h"

namespace rzk {

TForm4::TForm4(RzkLink& link, QWidget* parent)
    : TSmsNumbersWindow(link, QStringLiteral("Form4"), QStringLiteral("Настройка управления скважинами"),
                        QSize(816, 440), QPoint(560, 8),
                        {"sCheckBox1", "sCheckBox2", "sCheckBox3", "sCheckBox4", "sCheckBox5"}, parent)
{
}

// The "water" block's controls are not laid out yet: the reply is accepted and
// left unapplied.
void TForm4::ParseWaterBlock(const std::string&) {}

}  // namespace rzk

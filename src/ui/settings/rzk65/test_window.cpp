#include "ui/settings/rzk65/test_window.h"

namespace rzk {

TForm2::TForm2(RzkLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("Form2"), QStringLiteral("Тест РЗК65"), QSize(598, 527), parent)
{
}

// The status panel, the keys and the sensor-unit pages are not laid out yet:
// the replies are accepted and left unapplied.
void TForm2::ParseStatusReply(const std::string&) {}
void TForm2::ParseKeyReply(const std::string&) {}
void TForm2::ParseSensorChannelReply(const std::string&) {}
void TForm2::ParseCalibrationReply(const std::string&) {}

}  // namespace rzk

#pragma once
// TForm2: the RZK65 test window. Receives the status ("T"), key ("W") and
// sensor-unit replies whatever the active settings window number.
#include <string>

#include "ui/main/reply_targets.h"
#include "ui/settings/settings_window.h"

namespace rzk {

class TForm2 : public TSettingsWindow, public TestWindowReplies {
    Q_OBJECT
public:
    explicit TForm2(RzkLink& link, QWidget* parent = nullptr);

    void ParseStatusReply(const std::string& frame) override;
    void ParseKeyReply(const std::string& frame) override;
    // The text from the first "~" onward.
    void ParseSensorChannelReply(const std::string& text) override;
    void ParseCalibrationReply(const std::string& text) override;
};

}  // namespace rzk

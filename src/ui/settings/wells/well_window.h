#pragma once
// TForm4: well-control settings (block "water"), active settings window
// number 2. Its SMS-recipient labels show the five dispatcher numbers.
#include <string>

#include "ui/main/reply_targets.h"
#include "ui/settings/settings_window.h"

namespace rzk {

class TForm4 : public TSmsNumbersWindow, public WaterReplies {
    Q_OBJECT
public:
    explicit TForm4(RzkLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 2.
    void ParseWaterBlock(const std::string& frame) override;
};

}  // namespace rzk

#pragma once
// TForm7: six-well control settings (block "options"), active settings window
// number 4.
#include <string>

#include "ui/main/reply_targets.h"
#include "ui/settings/settings_window.h"

namespace rzk {

class TForm7 : public TSettingsWindow, public OptionsReplies {
    Q_OBJECT
public:
    explicit TForm7(RzkLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 4.
    void ParseOptionsBlock(const std::string& frame) override;

protected:
    // Claims the shared settings replies for this window.
    void FormShow() override;
};

}  // namespace rzk

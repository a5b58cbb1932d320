#pragma once
// TNaFTP: FTP and transfer settings (block "ftp", transfer modes "!RZCr"/"!RZCR").
// Active settings window number 1. Shown beside the main window, not modal.
#include <string>

#include "ui/main/reply_targets.h"
#include "ui/settings/settings_window.h"

namespace rzk {

class TNaFTP : public TSettingsWindow, public FtpReplies {
    Q_OBJECT
public:
    explicit TNaFTP(RzkLink& link, QWidget* parent = nullptr);

    // Replies routed here while the active settings window number is 1.
    void ParseFtpBlock(const std::string& frame) override;
    void ParseTransferModes(const std::string& frame) override;
};

}  // namespace rzk

#include "ui/settings/ftp/ftp_window.h"

namespace rzk {

TNaFTP::TNaFTP(RzkLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("NaFTP"), QStringLiteral("Параметры для работы с FTP"), QSize(640, 420),
                      parent)
{
    setWindowFlag(Qt::Tool);
    setModal(false);
}

// The "ftp" block's controls are not laid out yet: the reply is accepted and
// left unapplied.
void TNaFTP::ParseFtpBlock(const std::string&) {}
void TNaFTP::ParseTransferModes(const std::string&) {}

}  // namespace rzk

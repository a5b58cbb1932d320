#pragma once
// TNaFTP: FTP and transfer settings, active settings window number 1. The
// left panel edits the device's access to an FTP server over GPRS (block
// "ftp"), the right panel the four transfer modes ("!RZCr"/"!RZCR"). Shown
// beside the main window as a tool window, never modal.
//
// The window maps its controls to the block texts (FtpTexts) and back; the
// block's parse and write belong to protocol/ftp_block.h.
#include <string>

#include "link/reply_targets.h"
#include "protocol/ftp_block.h"
#include "ui/settings/settings_window.h"

class QLineEdit;
class QPushButton;

namespace rzk {

class TsGroupBox;
class TsRadioGroup;

class TNaFTP : public TSettingsWindow, public FtpReplies {
    Q_OBJECT
public:
    explicit TNaFTP(DeviceLink& link, QWidget* parent = nullptr);

    // Replies routed here while the active settings window number is 1: a
    // read answer, or a write answer the device accepted. A tag the reply
    // lacks leaves its control as it is; an "<enable>" that is not a number
    // raises EConvertError and nothing of the block is applied.
    void ParseFtpBlock(const std::string& frame) override;
    // The mode digits of the answer, in order, up to the first one that is
    // missing or not a digit; the groups after it keep their choice.
    void ParseTransferModes(const std::string& frame) override;

    // The two operator presets of "Настройки GPRS ОПСОС".
    static QString MtsProfile();
    static QString MegafonProfile();

protected:
    // Clears the block's edits and the first four groups; "Использовать csd
    // как резервный" keeps its choice. Nothing is sent.
    void FormShow() override;

private:
    TsGroupBox* sPanel1 = nullptr;         // "Доступ к FTP серверу"
    TsGroupBox* sPanel2 = nullptr;         // "Параметры передачи"
    TsRadioGroup* sRadioGroup4 = nullptr;  // "Передача состояния на FTP"
    QLineEdit* sEdit1 = nullptr;           // period, minutes
    QLineEdit* sEdit2 = nullptr;           // device name
    QLineEdit* sEdit3 = nullptr;           // server address
    QLineEdit* sEdit4 = nullptr;           // port
    QLineEdit* sEdit5 = nullptr;           // login
    QLineEdit* sEdit6 = nullptr;           // password
    QLineEdit* sEdit7 = nullptr;           // GPRS settings
    QLineEdit* sEdit8 = nullptr;           // folder
    QPushButton* sButton5 = nullptr;       // "МТС"
    QPushButton* sButton6 = nullptr;       // "Мег"
    QPushButton* sButton1 = nullptr;       // "Прочитать" the block
    QPushButton* sButton2 = nullptr;       // "Установить" the block
    TsRadioGroup* sRadioGroup1 = nullptr;  // every change / alarms only
    TsRadioGroup* sRadioGroup2 = nullptr;  // FTP transfer
    TsRadioGroup* sRadioGroup3 = nullptr;  // "вызов на аварийный номер"
    TsRadioGroup* sRadioGroup5 = nullptr;  // "Использовать csd как резервный"
    QPushButton* sButton3 = nullptr;       // "Прочитать" the modes
    QPushButton* sButton4 = nullptr;       // "Установить" the modes

    void BuildLayout();

    void sButton1Click();
    void sButton2Click();
    void sButton3Click();
    void sButton4Click();
    void sButton5Click();
    void sButton6Click();

    // The window claims the shared replies for a write, also when a check
    // then stops it; not while another window's exchange waits for its answer.
    void ClaimSharedReplies();

    // The block from the controls; nothing (the user told why) when a field
    // cannot be written. Cuts an over-long device name in its edit.
    std::optional<FtpTexts> CollectFtpBlock();
};

}  // namespace rzk

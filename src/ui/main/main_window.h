#pragma once
// The main window TForm1: the port choice and "Пуск", the coloured log and the
// status bar, the operating mode, the five telephone numbers with their rights,
// the device clock, the table of attached devices, and the buttons that open
// the settings windows. It owns the link (port, receive buffer, quiet timer)
// and is the reply context of the dispatcher: it applies what belongs to it
// and hands every other reply to the window that owns it.
#include <QColor>
#include <QWidget>

#include <array>
#include <string>

#include "protocol/dispatch.h"
#include "protocol/tagged_block.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTextEdit;
class QToolButton;
class QFrame;

namespace rzk {

class RzkLink;
class TsGroupBox;
class TsMaskEdit;
class TStatusLamp;
class TForm3;
class TNaFTP;
class TForm2;
class TForm4;
class TForm5;
class TForm6;
class TForm7;

// The colour of a log line of each kind: errors red, main-window
// confirmations green, information and settings-window confirmations blue.
QColor LogColor(LogKind kind);

class TForm1 : public QWidget, public ReplyContext {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The other windows, created after this one (program start-up).
    struct Windows {
        TForm3* Form3 = nullptr;
        TNaFTP* NaFTP = nullptr;
        TForm2* Form2 = nullptr;
        TForm4* Form4 = nullptr;
        TForm5* Form5 = nullptr;
        TForm6* Form6 = nullptr;
        TForm7* Form7 = nullptr;
    };
    void AttachWindows(const Windows& windows) { windows_ = windows; }
    const Windows& AttachedWindows() const { return windows_; }

    RzkLink& Link() { return *link_; }
    SharedSettings& Shared();

    // Log and status bar.
    void AddLogLine(const QString& text, const QColor& color);
    void ClearFields();
    void ShowPortClosed();
    void ShowPortOpen();
    void SetStatusText(const QString& text);
    void CreateStatusLamp();

    // Attached-device table.
    int LastDeviceRow() const;

    // ReplyContext.
    int ActiveWindow() const override;
    int DecimalPoint() const override;
    void AddLog(const std::string& text, LogKind kind) override;
    void AddDeviceLog(const std::string& bytes, LogKind kind) override;
    void SendCommand(const std::string& text) override;
    void SendNextInitialRequest() override;
    void SetOperatingMode(int index) override;
    void ParsePhones(const std::string& frame) override;
    void SendNextPhone() override;
    void ParseDeviceTable(const std::string& frame) override;
    void ParseFtpBlock(const std::string& frame) override;
    void ParseTransferModes(const std::string& frame) override;
    void ParseWaterBlock(const std::string& frame) override;
    void ParseDrainageBlock(const std::string& frame) override;
    void ParseOptionsBlock(const std::string& frame) override;
    void ParseAllowedCommands(const std::string& frame) override;
    void ParseStatusReply(const std::string& frame) override;
    void ParseKeyReply(const std::string& frame) override;
    void ParseSensorChannelReply(const std::string& text) override;
    void ParseCalibrationReply(const std::string& text) override;

    // Event handlers.
    void FormCreate();
    void sButton1Click();
    void sButton2Click();
    void sSpeedButton1Click();
    void sButton15Click();
    void sButton3Click();
    void sButton17Click();
    void sButton14Click();
    void sButton13Click();
    void sButton18Click();
    void sButton5Click();
    void sButton6Click();
    void sButton16Click();
    void sCheckBox1Click();
    void sCheckBox2Click();
    void sCheckBox3Click();
    void sCheckBox4Click();
    void StringGrid1SelectCell(int row);
    void sButton10Click();
    void sButton9Click();
    void sButton11Click();
    void sButton12Click();
    void sButton8Click();
    void sButton7Click();

    // State kept outside the controls.
    int PhoneWriteIndex() const { return phoneWriteIndex_; }
    const std::array<std::string, 5>& PhoneCommands() const { return phoneCommands_; }
    int SelectedRow() const { return selectedRow_; }
    bool Adding() const { return adding_; }

    // Controls (designer names).
    QWidget* sPanel1 = nullptr;  // header strip
    QLabel* sLabel1 = nullptr;
    QToolButton* sSpeedButton1 = nullptr;
    TsGroupBox* sGroupBox1 = nullptr;  // "Порт"
    QComboBox* sComboBox1 = nullptr;
    QPushButton* sButton1 = nullptr;
    TsGroupBox* sGroupBox2 = nullptr;  // "Режим работы"
    QLabel* sLabel2 = nullptr;
    QComboBox* sComboBox2 = nullptr;
    QPushButton* sButton5 = nullptr;
    QTextEdit* sRichEdit1 = nullptr;
    QPushButton* sButton2 = nullptr;
    QPushButton* sButton16 = nullptr;
    TsGroupBox* sGroupBox3 = nullptr;  // "Номера телефонов"
    std::array<QLabel*, 5> phoneRowLabels{};
    TsMaskEdit* sMaskEdit3 = nullptr;
    TsMaskEdit* sMaskEdit4 = nullptr;
    TsMaskEdit* sMaskEdit5 = nullptr;
    TsMaskEdit* sMaskEdit6 = nullptr;
    TsMaskEdit* sMaskEdit7 = nullptr;
    QCheckBox* sCheckBox1 = nullptr;
    QCheckBox* sCheckBox2 = nullptr;
    QCheckBox* sCheckBox3 = nullptr;
    QCheckBox* sCheckBox4 = nullptr;
    QPushButton* sButton6 = nullptr;
    TsGroupBox* sGroupBox4 = nullptr;  // "Конфигурация"
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* sButton8 = nullptr;
    QPushButton* sButton9 = nullptr;
    QPushButton* sButton10 = nullptr;
    QPushButton* sButton7 = nullptr;
    QFrame* sPanel14 = nullptr;
    QComboBox* sComboBox3 = nullptr;
    QComboBox* sComboBox4 = nullptr;
    TsMaskEdit* sMaskEdit8 = nullptr;
    QPushButton* sButton11 = nullptr;
    QPushButton* sButton12 = nullptr;
    QPushButton* sButton15 = nullptr;
    QPushButton* sButton3 = nullptr;
    QPushButton* sButton17 = nullptr;
    QPushButton* sButton14 = nullptr;
    QPushButton* sButton13 = nullptr;
    QPushButton* sButton18 = nullptr;
    QStatusBar* sStatusBar1 = nullptr;
    QLabel* statusPanel1 = nullptr;  // panel 1 of the status bar
    TStatusLamp* statusLamp = nullptr;

protected:
    // Closing the main window ends the program: the FTP window goes with it.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildHeader();
    void BuildPortGroup();
    void BuildModeGroup();
    void BuildPhoneGroup();
    void BuildConfigGroup();
    void BuildWindowButtons();
    void BuildStatusBar();
    void ConnectHandlers();

    std::array<TsMaskEdit*, 5> PhoneEdits() const;
    QString Cell(int row, int col) const;
    void SetCell(int row, int col, const QString& text);
    bool IsDeviceRow(int row) const;

    RzkLink* link_ = nullptr;
    Windows windows_;
    std::array<std::string, 5> phoneCommands_;
    int phoneWriteIndex_ = 0;
    int selectedRow_ = 0;
    bool adding_ = false;
};

}  // namespace rzk

#pragma once
// TForm2: the RZK65 test window. While it is shown it polls the device every
// two seconds: a waiting command (a key, or a sensor-unit page's command)
// goes out in place of the status request "!RZST". It receives the status
// ("T"), key ("W") and sensor-unit replies whatever the active settings
// window number, and shows them whether or not it is open.
#include <string>

#include "link/reply_targets.h"
#include "protocol/analog_channels.h"
#include "ui/settings/settings_window.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QTimer;

namespace rzk {

class TSensorPages;
class TStatusLamp;
struct SensorUnitStatus;

class TForm2 : public TSettingsWindow, public TestWindowReplies {
    Q_OBJECT
public:
    explicit TForm2(DeviceLink& link, QWidget* parent = nullptr);

    void ParseStatusReply(const std::string& frame) override;
    void ParseKeyReply(const std::string& frame) override;
    // The text from the first "~" onward.
    void ParseSensorChannelReply(const std::string& text) override;
    void ParseCalibrationReply(const std::string& text) override;

    // The command the next poll tick sends instead of the status request;
    // empty when none waits. A newer command replaces a waiting one.
    const std::string& PendingCommand() const { return pendingCommand_; }
    void SetPendingCommand(const std::string& command) { pendingCommand_ = command; }

    // The sensor unit's analog channels, shared with the sensor pages.
    AnalogChannelTable& Channels() { return channels_; }

    // Handlers (public so that tests can call them directly).
    void Timer1Timer();  // the poll
    void Timer2Timer();  // clears key 1's result
    void Timer3Timer();  // clears key 2's result
    void FormHide();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildStatusPanel();
    void BuildKeyPanel();
    void BuildLivePanel();
    void BuildNote();
    void ParseSensorUnitStatus(const SensorUnitStatus& status);
    void PressKey(int key, bool on);

    std::string pendingCommand_;
    AnalogChannelTable channels_;
    TSensorPages* pages_ = nullptr;

    QLabel* sLabel4 = nullptr;
    TStatusLamp* Shape1 = nullptr;
    TStatusLamp* Shape2 = nullptr;
    QProgressBar* sGauge1 = nullptr;
    TStatusLamp* Shape3 = nullptr;
    TStatusLamp* Shape5 = nullptr;
    QLabel* sLabel16 = nullptr;
    QLabel* sLabel17 = nullptr;
    QLineEdit* sEdit1 = nullptr;
    QLineEdit* sEdit2 = nullptr;
    QLineEdit* sEdit3 = nullptr;
    QLineEdit* sEdit4 = nullptr;
    QLineEdit* sEdit5 = nullptr;
    QLineEdit* sEdit6 = nullptr;
    QLineEdit* sEdit8 = nullptr;
    QLineEdit* sEdit9 = nullptr;
    QLineEdit* sEdit10 = nullptr;
    QLabel* sLabel18 = nullptr;
    QTabWidget* sPageControl1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
};

}  // namespace rzk

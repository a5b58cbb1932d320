#pragma once
// What every settings window shares: it talks to the device only through the
// link's face (requests, the shared settings, the device state), and runs
// FormShow each time it is shown. Its read and write buttons follow the link's exchange.
#include <QDialog>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "protocol/settings_file.h"
#include "protocol/tagged_block.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace rzk {

class DeviceLink;
class TsGroupBox;
class TsMaskEdit;

class TSettingsWindow : public QDialog {
    Q_OBJECT
public:
    TSettingsWindow(DeviceLink& link, const QString& name, const QString& caption, QSize clientSize,
                    QWidget* parent = nullptr);

    DeviceLink& Link() { return link_; }

protected:
    // The telephone-number refresh: the main window's number read, whose reply
    // goes to the main window's parser and from there to every window that
    // shows the numbers. While another exchange is running it waits until
    // the link is free and is sent then; it is dropped when the port closes.
    void RefreshNumbers();
    bool RefreshDue() const { return refreshDue_; }

    // Sets the active settings window number and sends a request of this
    // window (a block read or write); nothing while another exchange runs.
    void SendBlockRequest(int windowNumber, const std::string& command);

    // Whether a block the window built passes the field rules (the rules a
    // saved copy of the block is written by); when it does not, the error
    // beep and the problem, and the caller sends nothing.
    bool BlockWritable(SettingsGroupId id, std::vector<SettingsField> fields);

    // The window's buttons that send: disabled while an exchange waits.
    void FollowExchange(std::initializer_list<QWidget*> buttons);

    // Gives the level edits the mask of the current decimal-point position.
    void SetLevelMasks(const std::vector<TsMaskEdit*>& edits, LevelColumn column);

    // Called each time the window is shown.
    virtual void FormShow() {}
    void showEvent(QShowEvent* event) override;

    DeviceLink& link_;

private:
    // The link's exchange changed: a refresh that waits goes out once it is
    // free (from the event loop, after every receiver has seen the change).
    void ExchangeChanged();
    void SendDueRefresh();
    bool refreshDue_ = false;
    bool refreshPosted_ = false;
};

// A settings window that sends SMS to some of the five dispatcher numbers (well
// control, drainage): the group "Телефоны для SMS рассылки" shows the numbers
// in the labels sLabel1, sLabel2, sLabel9, sLabel10, sLabel11, set from the
// numbers the link's device state holds when the window is created and from
// every telephone-number reply after (SetNumber), each with its recipient
// check box beside it; the window asks for the numbers each time it is shown.
class TSmsNumbersWindow : public TSettingsWindow {
    Q_OBJECT
public:
    // boxNames: the designer names of the five recipient boxes, top to bottom.
    TSmsNumbersWindow(DeviceLink& link, const QString& name, const QString& caption, QSize clientSize, QPoint numbersAt,
                      const std::array<const char*, 5>& boxNames, QWidget* parent = nullptr);

    // Numbers 1 to 5.
    std::array<QLabel*, 5> NumberLabels() const { return {sLabel1, sLabel2, sLabel9, sLabel10, sLabel11}; }
    // Number 1-5 (index 0-4): "1)  " and the digits.
    void SetNumber(int index, const QString& digits);

    // The recipient boxes of numbers 1 to 5.
    const std::array<QCheckBox*, 5>& SmsBoxes() const { return smsBoxes_; }
    // The number (1-5) of the first checked box at or after from; 0 when
    // there is none or from is above 5.
    int NextCheckedSms(int from) const;

    TsGroupBox* sGroupBox1 = nullptr;  // "Телефоны для SMS рассылки"
    QLabel* sLabel1 = nullptr;
    QLabel* sLabel2 = nullptr;
    QLabel* sLabel9 = nullptr;
    QLabel* sLabel10 = nullptr;
    QLabel* sLabel11 = nullptr;

protected:
    // Refreshes the telephone numbers.
    void FormShow() override;

private:
    std::array<QCheckBox*, 5> smsBoxes_{};
};

}  // namespace rzk

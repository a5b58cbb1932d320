#pragma once
// What every settings window shares: it is created once at start-up and lives
// hidden for the whole run, talks to the device only through the main
// window's link (SendCommand, the shared settings), and runs FormShow each
// time it is shown.
#include <QDialog>

#include <array>

class QLabel;

namespace rzk {

class RzkLink;
class TsGroupBox;

class TSettingsWindow : public QDialog {
    Q_OBJECT
public:
    TSettingsWindow(RzkLink& link, const QString& name, const QString& caption, QSize clientSize,
                    QWidget* parent = nullptr);

    RzkLink& Link() { return link_; }

protected:
    // The telephone-number refresh: the main window's number read, whose reply
    // goes to the main window's parser and from there to every window that
    // shows the numbers. Not sent while another exchange is running.
    void RefreshNumbers();

    // Called each time the window is shown.
    virtual void FormShow() {}
    void showEvent(QShowEvent* event) override;

    RzkLink& link_;
};

// A settings window that sends SMS to some of the five dispatcher numbers (well
// control, drainage): it shows the numbers in the labels sLabel1, sLabel2,
// sLabel9, sLabel10, sLabel11, set from every telephone-number reply
// (SetNumber), and asks for them each time it is shown.
class TSmsNumbersWindow : public TSettingsWindow {
    Q_OBJECT
public:
    TSmsNumbersWindow(RzkLink& link, const QString& name, const QString& caption, QSize clientSize, QPoint numbersAt,
                      QWidget* parent = nullptr);

    // Numbers 1 to 5.
    std::array<QLabel*, 5> NumberLabels() const { return {sLabel1, sLabel2, sLabel9, sLabel10, sLabel11}; }
    // Number 1-5 (index 0-4): "1)  " and the digits.
    void SetNumber(int index, const QString& digits);

    TsGroupBox* sGroupBox1 = nullptr;  // "Телефоны для SMS рассылки"
    QLabel* sLabel1 = nullptr;
    QLabel* sLabel2 = nullptr;
    QLabel* sLabel9 = nullptr;
    QLabel* sLabel10 = nullptr;
    QLabel* sLabel11 = nullptr;

protected:
    // Refreshes the telephone numbers: the main window's number read, whose
    // reply goes to the main window's parser.
    void FormShow() override;
};

}  // namespace rzk

#pragma once
// What every settings window shares: it is created once at start-up and lives
// hidden for the whole run, talks to the device only through the main
// window's link (SendCommand, the shared settings), and runs FormShow each
// time it is shown.
#include <QDialog>

namespace rzk {

class RzkLink;

class TSettingsWindow : public QDialog {
    Q_OBJECT
public:
    TSettingsWindow(RzkLink& link, const QString& name, const QString& caption, QSize clientSize,
                    QWidget* parent = nullptr);

    RzkLink& Link() { return link_; }

protected:
    // Called each time the window is shown.
    virtual void FormShow() {}
    void showEvent(QShowEvent* event) override;

    RzkLink& link_;
};

}  // namespace rzk

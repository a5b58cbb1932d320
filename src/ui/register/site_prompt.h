#pragma once
// The question the program asks once per device: on which site it stands,
// for the device journal. A small window that does not hold the engineer
// up: the exchange with the device goes on while it is open, and the
// answer (or «Не указывать») is given when the engineer has a moment.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace rzk {

class TSitePrompt : public QDialog {
    Q_OBJECT
public:
    explicit TSitePrompt(QWidget* parent = nullptr);

    // Opens (or raises) the window with a proposed name.
    void Ask(const QString& proposed);

    QLineEdit* siteEdit = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* skipButton = nullptr;

signals:
    // The site named («Сохранить»; an empty name: the device has none).
    void Answered(const QString& site);
    // «Не указывать», or the window closed: asked again next time.
    void Skipped();

private:
    void done(int result) override;
};

}  // namespace rzk

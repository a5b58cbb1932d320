#pragma once
// The status bar's word on the device register: how many sessions wait to
// reach it (kept in the local file meanwhile) and, in the tooltip, why.
// Hidden while nothing waits and nothing went wrong.
#include <QLabel>

namespace rzk {

class RegisterWriter;

class TRegisterStatus : public QLabel {
    Q_OBJECT
public:
    explicit TRegisterStatus(QWidget* parent = nullptr);

    // Follows the writer (nullptr: the register is off).
    void Follow(RegisterWriter* writer);

    void ShowWaiting(int count);
    void ShowProblem(const QString& message);

private:
    void Refresh();

    int waiting_ = 0;
    QString problem_;
};

// "1 сеанс", "2 сеанса", "5 сеансов".
QString SessionsText(int count);

}  // namespace rzk

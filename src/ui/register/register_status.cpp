/*
 * Keeps a status label in step with a RegisterWriter. waiting_ counts sessions queued for the
 * register, problem_ holds its last trouble message, and every change ends in Refresh, which alone
 * decides the text, tooltip and visibility.
 */
#include "ui/register/register_status.h"

#include "register/register_writer.h"

namespace rzk {

// Russian plural of the count: 11 to 14 in the last two digits always take "сеансов"; otherwise a
// last digit of 1 gives "сеанс" and 2 to 4 "сеанса". For example, 21 gives "21 сеанс", 112 gives
// "112 сеансов", and 23 gives "23 сеанса".
QString SessionsText(int count)
{
    const int tens = count % 100;
    const int ones = count % 10;
    const char* word = "сеансов";
    if (tens < 11 || tens > 14) {
        if (ones == 1)
            word = "сеанс";
        else if (ones >= 2 && ones <= 4)
            word = "сеанса";
    }
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(word));
}

TRegisterStatus::TRegisterStatus(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("registerStatus"));
    setTextFormat(Qt::PlainText);
    hide();
}

// Both counters are reset first; with nullptr nothing is connected and Refresh hides the label.
void TRegisterStatus::Follow(RegisterWriter* writer)
{
    waiting_ = 0;
    problem_.clear();
    if (writer) {
        connect(writer, &RegisterWriter::WaitingChanged, this, &TRegisterStatus::ShowWaiting);
        connect(writer, &RegisterWriter::Problem, this, &TRegisterStatus::ShowProblem);
        // A store that succeeds while nothing waits clears a standing problem, which hides the
        // label.
        connect(writer, &RegisterWriter::Stored, this, [this] {
            if (waiting_ == 0 && !problem_.isEmpty()) {
                problem_.clear();
                Refresh();
            }
        });
        waiting_ = writer->Waiting();
    }
    Refresh();
}

void TRegisterStatus::ShowWaiting(int count)
{
    // Everything that waited reached the register: the trouble is over.
    if (count == 0 && waiting_ > 0)
        problem_.clear();
    waiting_ = count;
    Refresh();
}

void TRegisterStatus::ShowProblem(const QString& message)
{
    problem_ = message;
    Refresh();
}

void TRegisterStatus::Refresh()
{
    // While sessions wait, that is the news; else the register's last word
    // (a trouble, or that it is back), cut to fit, whole in the tooltip.
    if (waiting_ > 0) {
        setText(QStringLiteral("Журнал: ждут отправки %1").arg(SessionsText(waiting_)));
        setToolTip(QStringLiteral("Сеансы сохранены на этом компьютере и будут отправлены в журнал устройств, когда он "
                                  "станет доступен.") +
                   (problem_.isEmpty() ? QString() : QStringLiteral("\n") + problem_));
    } else {
        constexpr int kShownChars = 60;
        // For a 75-character message, the first 59 characters plus the ellipsis are shown, which
        // is 60 in all.
        setText(problem_.size() > kShownChars ? problem_.left(kShownChars - 1) + QStringLiteral("…") : problem_);
        setToolTip(problem_);
    }
    // While sessions wait the text is never empty; otherwise the label hides exactly when there is
    // no problem.
    setVisible(!text().isEmpty());
}

}  // namespace rzk

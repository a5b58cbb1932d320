/*
 * Sets up the settings dialogs: the base window fixes size, title and a 13 px Verdana font, and
 * follows the link's state and writing changes so that a telephone-number refresh blocked by a
 * busy exchange is posted once the link frees, and dropped if the port closes. Block requests set
 * the active window number before sending. TSmsNumbersWindow builds five number labels, each with
 * a recipient box level with it, fills them from the numbers the device state already holds and
 * then from each NumberRead signal, and asks for the numbers on every show.
 */
#include "ui/settings/settings_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>

#include "link/device_link.h"
#include "protocol/dispatch.h"
#include "protocol/field_rules.h"
#include "protocol/phones.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/group_box.h"
#include "ui/controls/link_buttons.h"
#include "ui/controls/mask_edit.h"

namespace rzk {

TSettingsWindow::TSettingsWindow(DeviceLink& link, const QString& name, const QString& caption, QSize clientSize,
                                 QWidget* parent)
    : QDialog(parent), link_(link)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFixedSize(clientSize);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);
    // Both signals lead to the same check, so a waiting refresh is retried whichever of them
    // reports the exchange as free.
    connect(&link_, &DeviceLink::StateChanged, this, [this] { ExchangeChanged(); });
    connect(&link_, &DeviceLink::WritingChanged, this, [this] { ExchangeChanged(); });
}

void TSettingsWindow::RefreshNumbers()
{
    if (!link_.CanSend()) {
        // Another exchange runs (the connection's reads, a request waiting for
        // its answer): the refresh follows it.
        refreshDue_ = true;
        return;
    }
    refreshDue_ = false;
    // Set before the request goes out, so the window number is already in place when its reply is
    // handled.
    link_.Shared().activeWindow = kMainWindow;
    link_.SendRequest("!RZSf");
}

bool TSettingsWindow::BlockWritable(SettingsGroupId id, std::vector<SettingsField> fields)
{
    const std::string problem = BlockWriteProblem(id, std::move(fields));
    if (problem.empty())
        return true;
    QString message = QString::fromStdString(problem);
    // The problem is non-empty here, so index 0 exists; only its first letter is raised to upper
    // case.
    message[0] = message[0].toUpper();
    Alerts::InputError(message, this);
    return false;
}

void TSettingsWindow::ExchangeChanged()
{
    if (!refreshDue_)
        return;
    const LinkState state = link_.State();
    if (state == LinkState::Closed || state == LinkState::Lost) {
        refreshDue_ = false;  // the port closed: nothing to refresh from
        return;
    }
    // Both connected signals can fire for one change; the flag keeps that to a single queued send.
    if (!link_.CanSend() || refreshPosted_)
        return;
    // Not from inside the change: the receivers after this one must see the
    // exchange free before the refresh makes it wait again.
    refreshPosted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { SendDueRefresh(); }, Qt::QueuedConnection);
}

void TSettingsWindow::SendDueRefresh()
{
    // Cleared first, so that a later change can post again even when this call returns early.
    refreshPosted_ = false;
    if (!refreshDue_)
        return;
    const LinkState state = link_.State();
    if (state == LinkState::Closed || state == LinkState::Lost) {
        refreshDue_ = false;
        return;
    }
    // Taken again by another request in the meantime: the next change brings it.
    if (!link_.CanSend())
        return;
    RunGuarded([this] { RefreshNumbers(); });
}

void TSettingsWindow::SendBlockRequest(int windowNumber, const std::string& command)
{
    if (!link_.CanSend())
        return;
    // Only after the CanSend check, so a waiting exchange keeps the window number its answer
    // needs.
    link_.Shared().activeWindow = windowNumber;
    link_.SendRequest(command);
}

void TSettingsWindow::FollowExchange(std::initializer_list<QWidget*> buttons)
{
    rzk::FollowExchange(link_, buttons);
}

void TSettingsWindow::SetLevelMasks(const std::vector<TsMaskEdit*>& edits, LevelColumn column)
{
    // The mask uses the decimal point held at this moment; the edits keep it until this is called
    // again.
    const QString mask = QString::fromStdString(LevelEditMask(link_.Device().DecimalPoint(), column));
    for (TsMaskEdit* edit : edits)
        edit->SetEditMask(mask);
}

void TSettingsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system (a restore, for one), so only a
    // program's show() runs FormShow again.
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

namespace {
QLabel* NumberLabel(QWidget* parent, const char* name, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Called with tops 28 apart (28, 56, 84, 112, 140), matching the boxes placed at 28 + 28 * i.
    label->setGeometry(12, top, 200, 20);
    return label;
}
}  // namespace

TSmsNumbersWindow::TSmsNumbersWindow(DeviceLink& link, const QString& name, const QString& caption, QSize clientSize,
                                     QPoint numbersAt, const std::array<const char*, 5>& boxNames, QWidget* parent)
    : TSettingsWindow(link, name, caption, clientSize, parent)
{
    sGroupBox1 = new TsGroupBox(QStringLiteral("Телефоны для SMS рассылки"), this);
    sGroupBox1->setObjectName(QStringLiteral("sGroupBox1"));
    sGroupBox1->setGeometry(QRect(numbersAt, QSize(248, 170)));
    sLabel1 = NumberLabel(sGroupBox1, "sLabel1", 28);
    sLabel2 = NumberLabel(sGroupBox1, "sLabel2", 56);
    sLabel9 = NumberLabel(sGroupBox1, "sLabel9", 84);
    sLabel10 = NumberLabel(sGroupBox1, "sLabel10", 112);
    sLabel11 = NumberLabel(sGroupBox1, "sLabel11", 140);
    for (std::size_t i = 0; i < smsBoxes_.size(); ++i) {
        auto* box = new QCheckBox(sGroupBox1);
        box->setObjectName(QString::fromLatin1(boxNames[i]));
        // Box i = 4 gets top 28 + 112 = 140, level with sLabel11.
        box->setGeometry(218, 28 + 28 * static_cast<int>(i), 20, 20);
        smsBoxes_[i] = box;
    }
    // The numbers read so far, then every telephone reply.
    for (int i = 0; i < kPhoneCount; ++i)
        if (const auto digits = link.Device().Number(i))
            SetNumber(i, *digits);
    connect(&link.Device(), &DeviceState::NumberRead, this, &TSmsNumbersWindow::SetNumber);
}

void TSmsNumbersWindow::FormShow()
{
    RefreshNumbers();
}

void TSmsNumbersWindow::SetNumber(int index, const QString& digits)
{
    const auto labels = NumberLabels();
    // An index outside 0-4 is ignored; index 0 with digits "9123456789" shows "1)  9123456789".
    if (index >= 0 && index < static_cast<int>(labels.size()))
        labels[static_cast<std::size_t>(index)]->setText(QString::number(index + 1) + QStringLiteral(")  ") + digits);
}

int TSmsNumbersWindow::NextCheckedSms(int from) const
{
    // A from below 1 starts at 1; for example, from 3 with only box 5 checked returns 5.
    for (int n = std::max(from, 1); n <= 5; ++n)
        if (smsBoxes_[static_cast<std::size_t>(n - 1)]->isChecked())
            return n;
    return 0;
}

}  // namespace rzk

/*
 * Polls the device every 2 s and shows its answers: a tick sends the pending command if one is
 * waiting, or else the status request "!RZST", so each tick sends exactly one command. The key
 * buttons and the sensor pages put their commands in that pending slot. Incoming replies reach the
 * window through its Parse methods and update the lamps, clock, signal gauge, live edits and key
 * results, and the sensor answers are passed on to TSensorPages. Showing the window clears the
 * display and starts polling; hiding it stops polling and sends a command still waiting. channels_
 * is shared with the sensor pages.
 */
#include "ui/settings/rzk65/test_window.h"

#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <array>

#include "link/device_link.h"
#include "link/wire_text.h"
#include "protocol/status_reply.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/geometry.h"
#include "ui/controls/status_lamp.h"
#include "ui/settings/rzk65/sensor_pages.h"

namespace rzk {

namespace {

// The poll interval: one command every 2000 ms.
constexpr int kPollMs = 2000;
// How long a key's "done" text stays before it is cleared.
constexpr int kResultMs = 10000;
// The top of the signal gauge; the gauge runs from 0 to 31.
constexpr int kSignalMax = 31;

// The lamp colours: grey before the first reply, then green or red.
const QColor kGrey(128, 128, 128);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

QFrame* Panel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(geometry);
    return panel;
}

TStatusLamp* LampControl(QWidget* parent, const char* name, QPoint at)
{
    auto* lamp = new TStatusLamp(parent);
    lamp->setObjectName(QString::fromLatin1(name));
    lamp->setGeometry(QRect(at, QSize(16, 16)));
    // Every lamp starts grey until a reply gives it a colour.
    lamp->SetColor(kGrey);
    return lamp;
}

QLineEdit* LiveEdit(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    // Read-only: only the status replies fill these edits.
    edit->setReadOnly(true);
    return edit;
}

QLabel* Heading(QWidget* parent, const QString& text, const QRect& geometry)
{
    QLabel* label = Label(parent, nullptr, text, geometry);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QTimer* WindowTimer(QObject* parent, const char* name, int ms)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    // Only the interval is set; Timer1 starts in FormShow, and Timer2 and Timer3 start when a key
    // result arrives.
    timer->setInterval(ms);
    return timer;
}

void SetLamp(TStatusLamp* lamp, rzk::Lamp state)
{
    // Any state other than green or red leaves the lamp's colour unchanged, so a reply without the
    // flag keeps the last one shown.
    if (state == rzk::Lamp::Green)
        lamp->SetColor(kGreen);
    else if (state == rzk::Lamp::Red)
        lamp->SetColor(kRed);
}

}  // namespace

TForm2::TForm2(DeviceLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("Form2"), QStringLiteral("Тест РЗК65"), QSize(598, 527), parent)
{
    BuildStatusPanel();
    BuildKeyPanel();
    BuildLivePanel();

    // The page control and its three pages must exist before TSensorPages is built below, since
    // that class fills pages 0 to 2.
    sPageControl1 = new QTabWidget(this);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sPageControl1->setGeometry(8, 278, 582, 202);
    const char* const pageNames[] = {"sTabSheet1", "sTabSheet2", "sTabSheet3"};
    const QString captions[] = {QStringLiteral("Аналоговые"), QStringLiteral("Дискретные"),
                                QStringLiteral("Юстировка")};
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(pageNames[i]));
        sPageControl1->addTab(page, captions[i]);
    }

    BuildNote();

    Timer1 = WindowTimer(this, "Timer1", kPollMs);
    Timer2 = WindowTimer(this, "Timer2", kResultMs);
    Timer3 = WindowTimer(this, "Timer3", kResultMs);
    // Only the poll tick runs inside RunGuarded; the two result timers call their handlers
    // directly.
    connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer1Timer(); }); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });

    // Sensor commands go through SetPendingCommand, so they leave at the next poll tick instead of
    // at once.
    pages_ = new TSensorPages(
        sPageControl1, link_, [this](const std::string& command) { SetPendingCommand(command); }, channels_);
}

void TForm2::BuildStatusPanel()
{
    QFrame* panel = Panel(this, "sPanel1", QRect(8, 8, 290, 120));
    Label(panel, nullptr, QStringLiteral("Время"), QRect(10, 10, 50, 18));
    sLabel4 = Label(panel, "sLabel4", QString(), QRect(64, 10, 170, 18));
    Label(panel, nullptr, QStringLiteral("Охрана"), QRect(10, 42, 70, 18));
    Shape1 = LampControl(panel, "Shape1", QPoint(84, 43));
    Label(panel, nullptr, QStringLiteral("Питание"), QRect(10, 74, 70, 18));
    Shape2 = LampControl(panel, "Shape2", QPoint(84, 75));
    Label(panel, nullptr, QStringLiteral("Уровень сигнала"), QRect(120, 58, 120, 18))->setAlignment(Qt::AlignRight);
    sGauge1 = new QProgressBar(panel);
    sGauge1->setObjectName(QStringLiteral("sGauge1"));
    sGauge1->setOrientation(Qt::Vertical);
    sGauge1->setRange(0, kSignalMax);
    sGauge1->setTextVisible(false);
    sGauge1->setGeometry(250, 8, 26, 102);
}

void TForm2::BuildKeyPanel()
{
    QFrame* panel = Panel(this, "sPanel2", QRect(304, 8, 286, 120));
    struct Key {
        const char* caption;
        int top;
        const char* lamp;
        const char* on;
        const char* off;
        const char* result;
    } keys[] = {{"Ключ 1", 8, "Shape3", "sButton1", "sButton3", "sLabel16"},
                {"Ключ 2", 62, "Shape5", "sButton2", "sButton4", "sLabel17"}};
    for (int k = 0; k < 2; ++k) {
        const Key& key = keys[k];
        Label(panel, nullptr, QString::fromUtf8(key.caption), QRect(10, key.top, 60, 18));
        (k == 0 ? Shape3 : Shape5) = LampControl(panel, key.lamp, QPoint(74, key.top + 1));
        (k == 0 ? sLabel16 : sLabel17) = Label(panel, key.result, QString(), QRect(100, key.top, 176, 18));
        QPushButton* on = Button(panel, key.on, QStringLiteral("Включить"), QRect(10, key.top + 22, 130, 26));
        QPushButton* off = Button(panel, key.off, QStringLiteral("Выключить"), QRect(146, key.top + 22, 130, 26));
        // k is captured by value, so the buttons of the first row press key 1 and those of the
        // second press key 2.
        connect(on, &QPushButton::clicked, this, [this, k] { PressKey(k + 1, true); });
        connect(off, &QPushButton::clicked, this, [this, k] { PressKey(k + 1, false); });
    }
}

void TForm2::BuildLivePanel()
{
    QFrame* panel = Panel(this, "sPanel5", QRect(8, 134, 582, 138));
    Heading(panel, QStringLiteral("Дискретные"), QRect(10, 6, 200, 18));
    const char* const inputs[] = {"sEdit1", "sEdit2", "sEdit8", "sEdit9", "sEdit10"};
    QLineEdit** inputEdits[] = {&sEdit1, &sEdit2, &sEdit8, &sEdit9, &sEdit10};
    for (int k = 0; k < 5; ++k) {
        // The five columns start at x = 10, 123, 236, 349 and 462.
        const int left = 10 + 113 * k;
        Label(panel, nullptr, QStringLiteral("Канал %1").arg(k + 1), QRect(left, 26, 104, 16));
        *inputEdits[k] = LiveEdit(panel, inputs[k], QRect(left, 42, 104, 22));
    }
    Heading(panel, QStringLiteral("Аналоговые"), QRect(10, 68, 200, 18));
    Label(panel, nullptr, QStringLiteral("Канал 1"), QRect(10, 88, 60, 18));
    sEdit3 = LiveEdit(panel, "sEdit3", QRect(74, 86, 110, 22));
    sEdit5 = LiveEdit(panel, "sEdit5", QRect(190, 86, 200, 22));
    Label(panel, nullptr, QStringLiteral("Канал 2"), QRect(10, 112, 60, 18));
    sEdit4 = LiveEdit(panel, "sEdit4", QRect(74, 110, 110, 22));
    sEdit6 = LiveEdit(panel, "sEdit6", QRect(190, 110, 200, 22));
    // Shows the sensor unit's error text in red; an empty error clears it.
    sLabel18 = Label(panel, "sLabel18", QString(), QRect(400, 112, 172, 18));
    sLabel18->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
}

void TForm2::BuildNote()
{
    QFrame* panel = Panel(this, "sPanel4", QRect(8, 486, 582, 36));
    QLabel* note = Label(panel, "sLabel8",
                         QStringLiteral("Для проверки и юстировки дискретных и аналоговых датчиков необходимо\n"
                                        "добавить в конфигурацию РЗК65 устройство МЕРАН с номером 000."),
                         QRect(8, 2, 566, 32));
    QFont font = note->font();
    font.setPixelSize(11);
    note->setFont(font);
}

void TForm2::FormShow()
{
    for (TStatusLamp* lamp : {Shape1, Shape2, Shape3, Shape5})
        lamp->SetColor(kGrey);
    sGauge1->setValue(0);
    for (QLineEdit* edit : {sEdit1, sEdit2, sEdit3, sEdit4, sEdit5, sEdit6, sEdit8, sEdit9, sEdit10})
        edit->clear();
    for (QLabel* label : {sLabel4, sLabel16, sLabel17, sLabel18})
        label->clear();
    // current, upper and lower go back to kNoValue, while each channel's sensorType is kept; the
    // sensor pages reset that themselves when shown.
    for (std::size_t k = 0; k < 2; ++k)
        channels_[k] = AnalogChannel{kNoValue, kNoValue, kNoValue, channels_[k].sensorType};
    // A command left over from the previous showing is dropped, not sent.
    pendingCommand_.clear();
    // A bad clock in the status replies is reported once per showing.
    link_.ForgetStatusClockError();
    // Polling starts only after the display is cleared, so the first reply lands on empty
    // controls.
    Timer1->start();
}

void TForm2::hideEvent(QHideEvent* event)
{
    TSettingsWindow::hideEvent(event);
    // Only a hide caused by the application itself runs FormHide; a hide sent by the window
    // system, such as minimising, keeps polling.
    if (!event->spontaneous())
        RunGuarded([this] { FormHide(); });
}

void TForm2::FormHide()
{
    // Stopped first, so no tick can send after the flush below.
    Timer1->stop();
    // A key pressed just before closing still reaches the device.
    if (!pendingCommand_.empty()) {
        const std::string command = std::move(pendingCommand_);
        // A moved-from string is valid but in an unspecified state, so it is cleared to leave the
        // slot empty for sure.
        pendingCommand_.clear();
        link_.SendPollCommand(command);
    }
}

void TForm2::Timer1Timer()
{
    // A waiting command takes the place of the status request, so status is skipped for that one
    // tick.
    const std::string command = pendingCommand_.empty() ? std::string("!RZST") : pendingCommand_;
    pendingCommand_.clear();
    link_.SendPollCommand(command);
}

void TForm2::Timer2Timer()
{
    // Stopped on its first timeout, so it acts once: the result text is cleared 10 s after it
    // appeared.
    Timer2->stop();
    sLabel16->clear();
}

void TForm2::Timer3Timer()
{
    Timer3->stop();
    sLabel17->clear();
}

void TForm2::PressKey(int key, bool on)
{
    SetPendingCommand(KeyCommand(key, on));
}

void TForm2::ParseStatusReply(const std::string& frame)
{
    const StatusReply reply = rzk::ParseStatusReply(frame);
    SetLamp(Shape1, reply.guard);
    SetLamp(Shape2, reply.power);
    // Clock and signal change only when the reply holds them; otherwise the last values stay
    // shown.
    if (reply.clock)
        sLabel4->setText(FromWire(*reply.clock));
    if (reply.signal)
        sGauge1->setValue(*reply.signal);
    if (reply.sensor)
        ParseSensorUnitStatus(*reply.sensor);
}

void TForm2::ParseSensorUnitStatus(const SensorUnitStatus& status)
{
    // Every live edit is cleared first, so a value missing from this reply never stays from an
    // earlier one.
    for (QLineEdit* edit : {sEdit1, sEdit2, sEdit3, sEdit4, sEdit5, sEdit6, sEdit8, sEdit9, sEdit10})
        edit->clear();
    sLabel18->setText(QString::fromStdString(status.error));
    // Currents are stored even when the unit reports an error, so "Рассчитать" uses the latest
    // ones.
    for (std::size_t k = 0; k < channels_.size(); ++k)
        channels_[k].current = status.analog[k].current;
    if (!status.error.empty())
        return;
    // Channel 1 fills sEdit3 and sEdit5, channel 2 fills sEdit4 and sEdit6, each with its value
    // and then its state.
    const std::array<std::pair<QLineEdit*, QLineEdit*>, 2> analog{{{sEdit3, sEdit5}, {sEdit4, sEdit6}}};
    for (std::size_t k = 0; k < analog.size(); ++k) {
        analog[k].first->setText(FromWire(status.analog[k].value));
        analog[k].second->setText(QString::fromStdString(status.analog[k].state));
    }
    const std::array<QLineEdit*, 5> inputs{sEdit1, sEdit2, sEdit8, sEdit9, sEdit10};
    for (std::size_t k = 0; k < inputs.size(); ++k)
        if (status.inputs[k])
            inputs[k]->setText(*status.inputs[k] ? QStringLiteral("Замкнут") : QStringLiteral("Разомкнут"));
}

void TForm2::ParseKeyReply(const std::string& frame)
{
    const std::optional<KeyReply> reply = rzk::ParseKeyReply(frame);
    // A reply that does not parse changes nothing.
    if (!reply)
        return;
    // Key 1 drives Shape3; any other key number drives the key-2 controls.
    SetLamp(reply->key == 1 ? Shape3 : Shape5, reply->lamp);
    if (!reply->done)
        return;
    QLabel* result = reply->key == 1 ? sLabel16 : sLabel17;
    // A new result restarts its 10 s timer, so the latest text gets the full time before it is
    // cleared.
    result->setText(*reply->done ? QStringLiteral("Выполненно") : QStringLiteral("Не выполненно"));
    (reply->key == 1 ? Timer2 : Timer3)->start();
}

void TForm2::ParseSensorChannelReply(const std::string& text)
{
    // Sensor answers are only forwarded; the pages apply them to their controls and to channels_.
    pages_->ParseSensorChannelReply(text);
}

void TForm2::ParseCalibrationReply(const std::string& text)
{
    pages_->ParseCalibrationReply(text);
}

}  // namespace rzk

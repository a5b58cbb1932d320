/*
 * Builds the widgets of the three sensor-unit pages inside the given page control, wires each
 * button to a handler that checks the inputs and hands a framed sensor command to the pend
 * callback, and applies the sensor answers back to the controls. All widgets and handlers live in
 * Impl, which the constructor creates and the destructor deletes. The constructor fills pages 0, 1
 * and 2 in that order, so all three must already exist. The channel table is shared with the
 * owner: Reset marks both sensor types unknown, a channel answer stores the type and limits of the
 * selected channel, and "Рассчитать" reads them back.
 */
#include "ui/settings/rzk65/sensor_pages.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>

#include <algorithm>
#include <array>

#include "protocol/convert.h"
#include "protocol/sensor_unit.h"
#include "ui/controls/alerts.h"
#include "ui/controls/geometry.h"
#include "ui/controls/mask_edit.h"
#include "link/rzk_link.h"
#include "link/wire_text.h"

namespace rzk {

namespace {

// Shown when a channel selector has no current item; the analog write check uses its own text,
// which ends in a full stop.
const QString kNoChannel = QStringLiteral("Не выбран канал");

// The unit list of the analog page; the index is the unit code. Items 13, 16
// and 17 end in a blank and item 20 is empty, as the sensor unit's display
// shows them.
const QStringList& UnitItems()
{
    // Built once, on the first call, and kept for the program's life, so the returned reference
    // stays valid; it holds 21 items, indices 0 to 20.
    static const QStringList items = {
        QStringLiteral("A"), QStringLiteral("b"),  QStringLiteral("C"),  QStringLiteral("d"),  QStringLiteral("E"),
        QStringLiteral("F"), QStringLiteral("П"),  QStringLiteral("Г"),  QStringLiteral("U"),  QStringLiteral("У"),
        QStringLiteral("H"), QStringLiteral("h"),  QStringLiteral("o"),  QStringLiteral("u "), QStringLiteral("п"),
        QStringLiteral("L"), QStringLiteral("c "), QStringLiteral("r "), QStringLiteral("°"),  QStringLiteral("?"),
        QString(),
    };
    return items;
}

// Turns the first failed check of CheckLimitValues into its message; any value not listed,
// including ones added later to LimitCheck, gets the general "one value wrong" text.
QString LimitMessage(LimitCheck check)
{
    switch (check) {
    case LimitCheck::Length:
        return QStringLiteral("Предельные значения и аварийные уровни должны состоять из 5 символов");
    case LimitCheck::Sign:
        return QStringLiteral("Первым символом в предельных значениях датчика должен быть знак \"+\" или \"-\" ");
    case LimitCheck::NoPoint:
        return QStringLiteral("Предельные значения и аварийные уровни должны иметь знак \".\" точку ");
    case LimitCheck::PointPlace:
        return QStringLiteral("Знак \"точка\" должен быть расположен одинакого во всех введённых значениях");
    default:
        return QStringLiteral("Одно из значений уровня введено не правильно");
    }
}

// Turns a failed calibration check into its message; the default, which also catches any unlisted
// value, is the out-of-range text for a coefficient outside 0 to 9.999.
QString CalibrationMessage(CalibrationCheck check)
{
    switch (check) {
    case CalibrationCheck::NoCoefficient:
        return QStringLiteral("Не прочитан коэффициент прибора!");
    case CalibrationCheck::NoCurrent:
        return QStringLiteral("Нет текущих данных");
    case CalibrationCheck::NoLimits:
        return QStringLiteral("Нет уставок");
    case CalibrationCheck::EqualLimits:
        return QStringLiteral("Верхнее и нижнее значения датчика совпадают: коэффициент не рассчитать");
    case CalibrationCheck::NoType:
        return QStringLiteral("Не прочитан тип датчика канала");
    case CalibrationCheck::SensorOff:
        return QStringLiteral("Датчик канала отключен: коэффициент не рассчитать");
    default:
        return QStringLiteral("Рассчитанный коэффициент вне пределов от 0 до 9.999");
    }
}

// The width a selector needs to show its longest item whole: the item's
// advance in the selector's font, with the frame and the arrow the style
// draws around it.
int WidthToShowItems(const QComboBox* box)
{
    const QFontMetrics metrics = box->fontMetrics();
    int widest = 0;
    // With no items, widest stays 0 and the result is only the frame and arrow.
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    // The style adds its own frame, arrow and margins to the text size, so the result follows the
    // platform style in use.
    return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), box).width();
}

// A selector at its place, widened where the designer width would cut its
// longest item in the font it is shown in.
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, const QRect& geometry)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    QRect placed = geometry;
    // The width only ever grows: a designer width of 60 with items needing 75 becomes 75, while
    // items needing 40 keep 60. Position and height always come from the designer geometry.
    placed.setWidth(std::max(geometry.width(), WidthToShowItems(box)));
    box->setGeometry(placed);
    return box;
}

TsMaskEdit* MaskEdit(QWidget* parent, const char* name, const QString& mask, const QRect& geometry)
{
    auto* edit = new TsMaskEdit(mask, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    return edit;
}

// Both channel selectors list channels 1 and 2; an index of 0 or 1 goes out as channel number
// index + 1.
const QStringList kChannels = {QStringLiteral("1"), QStringLiteral("2")};

}  // namespace

// Holds the widgets and handlers of all three pages. link and channels are references, so the
// objects passed to the constructor must outlive these pages.
struct TSensorPages::Impl {
    QTabWidget* pageControl;
    RzkLink& link;
    // Receives a complete frame; Pend wraps the inner command with FrameSensorCommand before
    // calling it.
    std::function<void(const std::string&)> pend;
    AnalogChannelTable& channels;

    // "Аналоговые"
    QComboBox* sComboBox3 = nullptr;      // channel
    QComboBox* sComboBox1 = nullptr;      // sensor type
    QComboBox* sComboBox2 = nullptr;      // unit
    // In the order of the captions: upper sensor value, lower sensor value, upper alarm, lower
    // alarm. CheckLimitValues and the answer's values use the same order, with values[0] and
    // values[1] feeding the table's upper and lower limits.
    std::array<TsMaskEdit*, 4> limits{};  // sMaskEdit1-4
    QPushButton* sButton5 = nullptr;
    QPushButton* sButton6 = nullptr;
    // "Дискретные"
    std::array<QComboBox*, 5> sense{};  // sComboBox4, 5, 7, 8, 9
    QPushButton* sButton7 = nullptr;
    QPushButton* sButton8 = nullptr;
    // "Юстировка"
    QComboBox* sComboBox6 = nullptr;
    QLineEdit* sEdit7 = nullptr;
    TsMaskEdit* sMaskEdit5 = nullptr;
    QPushButton* sButton9 = nullptr;
    QPushButton* sButton10 = nullptr;
    QPushButton* sButton11 = nullptr;

    QWidget* Page(int index) const { return pageControl->widget(index); }
    void Pend(const std::string& inner) const { pend(FrameSensorCommand(inner)); }

    void BuildAnalog();
    void BuildDiscrete();
    void BuildCalibration();

    void sButton5Click();
    void sButton6Click();
    void sButton7Click();
    void sButton8Click();
    void sButton9Click();
    void sButton10Click();
    void sButton11Click();
};

void TSensorPages::Impl::BuildAnalog()
{
    // Page 0 must already be in the page control, or there is no parent for the widgets.
    QWidget* page = Page(0);
    Label(page, nullptr, QStringLiteral("Номер канала"), QRect(10, 12, 145, 18));
    sComboBox3 = Combo(page, "sComboBox3", kChannels, QRect(160, 9, 60, 22));
    Label(page, nullptr, QStringLiteral("Тип датчика"), QRect(10, 42, 145, 18));
    sComboBox1 = Combo(page, "sComboBox1",
                       {QStringLiteral("Отключен"), QStringLiteral("0 - 5  мА"), QStringLiteral("4 - 20 мА ")},
                       QRect(160, 39, 110, 22));
    Label(page, nullptr, QStringLiteral("Единицы измерения"), QRect(10, 72, 145, 18));
    sComboBox2 = Combo(page, "sComboBox2", UnitItems(), QRect(160, 69, 60, 22));

    static const std::array<const char*, 4> names = {"sMaskEdit1", "sMaskEdit2", "sMaskEdit3", "sMaskEdit4"};
    static const std::array<const char*, 4> captions = {"Верхнее значение датчика", "Нижнее значение датчика",
                                                        "Верхнее аварийное значение", "Нижнее аварийное значение"};
    for (std::size_t i = 0; i < limits.size(); ++i) {
        // Rows are 30 px apart: i = 0 gives y = 9 and i = 3 gives y = 99.
        const int y = 9 + 30 * static_cast<int>(i);
        Label(page, nullptr, QString::fromUtf8(captions[i]), QRect(285, y + 3, 215, 18));
        limits[i] = MaskEdit(page, names[i], QStringLiteral("#9CCC;0;*"), QRect(503, y, 64, 22));
    }
    sButton5 = Button(page, "sButton5", QStringLiteral("Прочитать"), QRect(10, 135, 110, 27));
    sButton6 = Button(page, "sButton6", QStringLiteral("Записать"), QRect(130, 135, 110, 27));
}

void TSensorPages::Impl::BuildDiscrete()
{
    // Each selector is first made at x = 0, because its final width is known only after Combo has
    // widened it.
    QWidget* page = Page(1);
    static const std::array<const char*, 5> names = {"sComboBox4", "sComboBox5", "sComboBox7", "sComboBox8",
                                                     "sComboBox9"};
    // The five columns are as wide as a selector needs to show "Пассивный".
    for (std::size_t i = 0; i < sense.size(); ++i)
        sense[i] =
            Combo(page, names[i], {QStringLiteral("Пассивный"), QStringLiteral("Активный")}, QRect(0, 34, 100, 22));
    // All five have the same items and so the same width; the first one's width spaces the
    // columns.
    const int width = sense[0]->width();
    for (std::size_t i = 0; i < sense.size(); ++i) {
        // With a width of 100 the columns start at x = 10, 120, 230, 340 and 450.
        const int x = 10 + (width + 10) * static_cast<int>(i);
        Label(page, nullptr, QStringLiteral("Канал № %1").arg(i + 1), QRect(x, 12, width, 18));
        sense[i]->move(x, 34);
    }
    sButton7 = Button(page, "sButton7", QStringLiteral("Прочитать"), QRect(10, 135, 110, 27));
    sButton8 = Button(page, "sButton8", QStringLiteral("Записать"), QRect(130, 135, 110, 27));
}

void TSensorPages::Impl::BuildCalibration()
{
    QWidget* page = Page(2);
    Label(page, nullptr, QStringLiteral("Номер канала"), QRect(10, 12, 145, 18));
    sComboBox6 = Combo(page, "sComboBox6", kChannels, QRect(160, 9, 60, 22));
    Label(page, nullptr, QStringLiteral("Значение программной юстировки"), QRect(10, 45, 250, 18));
    // Shows the coefficient last read from the device and is also the coefficient input to
    // "Рассчитать"; sMaskEdit5 holds the value to be written.
    sEdit7 = new QLineEdit(page);
    sEdit7->setObjectName(QStringLiteral("sEdit7"));
    sEdit7->setGeometry(10, 68, 80, 22);
    sButton9 = Button(page, "sButton9", QStringLiteral("Прочитать"), QRect(100, 66, 110, 27));
    sMaskEdit5 = MaskEdit(page, "sMaskEdit5", QStringLiteral("\\09\\.999;0;*"), QRect(10, 101, 80, 22));
    sButton10 = Button(page, "sButton10", QStringLiteral("Записать"), QRect(100, 99, 110, 27));
    sButton11 = Button(page, "sButton11", QStringLiteral("Рассчитать"), QRect(220, 99, 110, 27));
    Label(page, nullptr, QStringLiteral("На вход датчика нужно подать ток 12 мА"), QRect(10, 140, 320, 18));
}

void TSensorPages::Impl::sButton5Click()
{
    if (sComboBox3->currentIndex() < 0)
        return Alerts::InputError(kNoChannel, pageControl);
    // Asks for the settings of channel 1 or 2; the answer comes back through
    // ParseSensorChannelReply.
    Pend(SensorReadCommand(sComboBox3->currentIndex() + 1));
}

void TSensorPages::Impl::sButton6Click()
{
    if (sComboBox3->currentIndex() < 0)
        return Alerts::InputError(QStringLiteral("Не выбран канал."), pageControl);
    // The checks run in order: channel, then sensor type, then the four values. The unit selector
    // is not checked here.
    if (sComboBox1->currentIndex() < 0)
        return Alerts::InputError(QStringLiteral("Не указан тип датчика"), pageControl);
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < limits.size(); ++i)
        texts[i] = ToWire(limits[i]->Text());
    // Only the wire form of the values is sent. Any failure stops before anything is pended.
    const LimitValues checked = CheckLimitValues(texts);
    if (checked.check != LimitCheck::Ok)
        return Alerts::InputError(LimitMessage(checked.check), pageControl);
    // The sensor type goes out as its selector index: 0 off, 1 for 0–5 mA, 2 for 4–20 mA.
    Pend(SensorChannelWriteCommand(sComboBox3->currentIndex() + 1, sComboBox1->currentIndex(),
                                   UnitCode(sComboBox2->currentIndex()), checked.wire));
}

void TSensorPages::Impl::sButton7Click()
{
    // The discrete states are read with the same read command, using channel number 9.
    Pend(SensorReadCommand(9));
}

void TSensorPages::Impl::sButton8Click()
{
    std::array<int, 5> codes{};
    for (std::size_t i = 0; i < sense.size(); ++i) {
        // One empty selector stops the whole write, so a partial set of states is never sent.
        if (sense[i]->currentIndex() < 0)
            return Alerts::InputError(QStringLiteral("Не все поля заполнены."), pageControl);
        codes[i] = sense[i]->currentIndex();
    }
    Pend(DiscreteWriteCommand(codes));
}

void TSensorPages::Impl::sButton9Click()
{
    if (sComboBox6->currentIndex() < 0)
        return Alerts::InputError(kNoChannel, pageControl);
    Pend(CalibrationReadCommand(sComboBox6->currentIndex() + 1));
}

void TSensorPages::Impl::sButton10Click()
{
    if (sComboBox6->currentIndex() < 0)
        return Alerts::InputError(kNoChannel, pageControl);
    // Every digit place filled: a place left empty inside would go out as a
    // blank or the edit's placeholder.
    const std::string digits = ToWire(sMaskEdit5->Text());
    const bool complete =
        digits.size() == 4 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!complete)
        return Alerts::InputError(QStringLiteral("Коэффициент указан не правильно!"), pageControl);
    // The four digits go out with a leading "0" and a point after the first digit: "1234" is sent
    // as "01.234".
    Pend(CalibrationWriteCommand(sComboBox6->currentIndex() + 1, "0" + digits.substr(0, 1) + "." + digits.substr(1)));
}

void TSensorPages::Impl::sButton11Click()
{
    const int index = sComboBox6->currentIndex();
    if (index < 0)
        return Alerts::InputError(kNoChannel, pageControl);
    // The sensor type is the one last read for this channel, not what the
    // analog page shows now (it may show the other channel).
    const AnalogChannel& channel = channels[static_cast<std::size_t>(index)];
    // Works from the coefficient text in sEdit7, the channel's last current from the status poll,
    // its last read upper and lower limits, and its sensor type. A missing input comes back as a
    // failed check.
    const CalibrationResult result = CalculateCalibration(
        {ToWire(sEdit7->text()), channel.current, channel.upper, channel.lower, channel.sensorType});
    if (result.check != CalibrationCheck::Ok)
        return Alerts::InputError(CalibrationMessage(result.check), pageControl);
    // The result only fills the write edit; nothing reaches the device until "Записать" is
    // pressed.
    sMaskEdit5->SetText(QString::fromLatin1(result.digits.c_str()));
}

TSensorPages::TSensorPages(QTabWidget* pageControl, RzkLink& link, std::function<void(const std::string&)> pend,
                           AnalogChannelTable& channels)
    : QObject(pageControl), impl_(new Impl{pageControl, link, std::move(pend), channels})
{
    impl_->BuildAnalog();
    impl_->BuildDiscrete();
    impl_->BuildCalibration();
    Impl* d = impl_;
    // The handlers capture the raw Impl pointer; using this as the connection context ends each
    // connection when this object is destroyed.
    connect(d->sButton5, &QPushButton::clicked, this, [d] { d->sButton5Click(); });
    connect(d->sButton6, &QPushButton::clicked, this, [d] { d->sButton6Click(); });
    connect(d->sButton7, &QPushButton::clicked, this, [d] { d->sButton7Click(); });
    connect(d->sButton8, &QPushButton::clicked, this, [d] { d->sButton8Click(); });
    connect(d->sButton9, &QPushButton::clicked, this, [d] { d->sButton9Click(); });
    connect(d->sButton10, &QPushButton::clicked, this, [d] { d->sButton10Click(); });
    connect(d->sButton11, &QPushButton::clicked, this, [d] { d->sButton11Click(); });
    // Installed after the pages are built, so a Show event always finds the widgets Reset touches.
    pageControl->installEventFilter(this);
    Reset();
}

TSensorPages::~TSensorPages()
{
    delete impl_;
}

bool TSensorPages::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: Reset runs and the event still goes on through the base filter.
    if (watched == impl_->pageControl && event->type() == QEvent::Show)
        Reset();
    return QObject::eventFilter(watched, event);
}

void TSensorPages::Reset()
{
    Impl* d = impl_;
    // An index of -1 leaves the selector showing no item, which the write checks then reject.
    d->sComboBox1->setCurrentIndex(-1);
    d->sComboBox2->setCurrentIndex(-1);
    for (QComboBox* box : d->sense)
        box->setCurrentIndex(-1);
    // Channel selectors go to index 0, which is channel 1, rather than to no item.
    d->sComboBox3->setCurrentIndex(0);
    d->sComboBox6->setCurrentIndex(0);
    for (TsMaskEdit* edit : d->limits)
        edit->clear();
    d->sMaskEdit5->clear();
    d->sEdit7->clear();
    // -1 marks the type as unknown. The table's current and limit values are left as they are
    // here.
    d->channels[0].sensorType = -1;
    d->channels[1].sensorType = -1;
}

void TSensorPages::ParseSensorChannelReply(const std::string& text)
{
    Impl* d = impl_;
    const SensorChannelReply reply = rzk::ParseSensorChannelReply(text);
    // A discrete answer sets only the channels whose state it holds (true selects "Активный") and
    // stops there.
    if (reply.discrete) {
        for (std::size_t k = 0; k < d->sense.size(); ++k)
            if (reply.active[k])
                d->sense[k]->setCurrentIndex(*reply.active[k] ? 1 : 0);
        return;
    }
    // The channel arrives 1-based, so channel 2 selects index 1.
    if (reply.channel)
        d->sComboBox3->setCurrentIndex(*reply.channel - 1);
    if (reply.type)
        d->sComboBox1->setCurrentIndex(*reply.type);
    if (reply.unit)
        d->sComboBox2->setCurrentIndex(*reply.unit);
    // Thrown only after channel, type and unit were applied, so those changes stay on screen.
    if (reply.badText)
        throw EConvertError(*reply.badText);
    // An answer with no unit ended before its values, so no edit or table entry changes.
    if (!reply.unit)
        return;  // cut short before its values

    // The decimal-point position is taken only from channel 1's upper sensor value and stored in
    // the link's shared state.
    if (*reply.channel == 1)
        if (const auto point = DecimalPointFromUpper(reply.values[0]))
            d->link.Shared().decimalPoint = *point;
    // A value cut short is not shown: its edit keeps what it held.
    for (std::size_t i = 0; i < d->limits.size(); ++i)
        if (!reply.values[i].empty())
            d->limits[i]->SetText(FromWire(LimitForEdit(reply.values[i])));

    // The table entry is picked from the selector as just set by the answer; an index outside 0..1
    // leaves the table untouched.
    const int selected = d->sComboBox3->currentIndex();
    if (selected < 0 || selected > 1)
        return;
    AnalogChannel& channel = d->channels[static_cast<std::size_t>(selected)];
    // The type is stored even when the values below do not convert.
    channel.sensorType = d->sComboBox1->currentIndex();
    double value = 0;
    // An upper value that is not a number skips both limits; the lower one is stored only when the
    // upper one was.
    if (!TrySensorValue(reply.values[0], value))
        return;
    channel.upper = value;
    if (TrySensorValue(reply.values[1], value))
        channel.lower = value;
}

void TSensorPages::ParseCalibrationReply(const std::string& text)
{
    // A coefficient cut short is not shown, so "Рассчитать" never works
    // with part of one.
    const std::string coefficient = rzk::ParseCalibrationReply(text);
    if (!coefficient.empty())
        impl_->sEdit7->setText(FromWire(coefficient));
}

}  // namespace rzk

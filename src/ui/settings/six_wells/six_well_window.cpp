#include "ui/settings/six_wells/six_well_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/device_link.h"
#include "link/wire_text.h"
#include "protocol/dispatch.h"
#include "protocol/phones.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/geometry.h"
#include "ui/controls/group_box.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/radio_group.h"

namespace rzk {

namespace {

const QString kReceiveError = QStringLiteral("Ошибка при получении данных!");

// The number of digit places of the sensor mask "0,00".
constexpr std::size_t kSensorDigits = 3;

// A text that an edit of `places` digit places shows as it is: digits only,
// no more than the places (nothing, too).
bool FitsDigits(const std::string& text, std::size_t places = std::string::npos)
{
    if (text.size() > places)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The whole block can be shown as it came: "<auto>" and "<discreteActive>"
// have all their places, and every value fits the edit that shows it, so
// nothing is cut or changed on its way into a control (and back out at the
// next write).
bool Showable(const OptionsTexts& t)
{
    if (!UnusableField(t).empty())
        return false;
    for (const std::string* number : {&t.rzkNumber1, &t.rzkNumber2, &t.towerNumber, &t.smsNumber, &t.csdNumber})
        if (!FitsDigits(*number, kPhoneDigits))
            return false;
    for (const std::string* sensor : {&t.pressureType1, &t.pressureType2})
        if (!FitsDigits(*sensor, kSensorDigits))
            return false;
    for (const auto* levels : {&t.lowLevels, &t.hiLevels})
        for (const std::string& level : *levels)
            if (!FitsDigits(level))
                return false;
    return FitsDigits(t.lowEmerg) && FitsDigits(t.hiEmerg);
}

// "1" for a checked box, "0" otherwise, one character per box.
template <std::size_t N> std::string Flags(const std::array<QCheckBox*, N>& boxes)
{
    std::string flags;
    for (const QCheckBox* box : boxes)
        flags += box->isChecked() ? '1' : '0';
    return flags;
}

std::string LevelOrZero(const QLineEdit* edit)
{
    return edit->text().isEmpty() ? std::string("0") : ToWire(edit->text());
}

}  // namespace

TForm7::TForm7(DeviceLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("Form7"), QStringLiteral("Настройка управления 6 скважинами"),
                      QSize(804, 396), parent)
{
    CreateControls();
    ConnectHandlers();
    FollowExchange({sButton37, sButton38});
    FormCreate();
}

void TForm7::ConnectHandlers()
{
    const auto on = [this](QPushButton* button, void (TForm7::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    on(sButton37, &TForm7::sButton37Click);
    on(sButton38, &TForm7::sButton38Click);
    on(sButton39, &TForm7::sButton39Click);
    // The two "Активный" boxes exclude each other, whoever checks one.
    ExcludeEachOther(sCheckBox18, sCheckBox19);
}

std::array<TsMaskEdit*, 5> TForm7::PhoneEdits() const
{
    return {sMaskEdit33, sMaskEdit32, sMaskEdit31, sMaskEdit30, sMaskEdit29};
}

std::array<QCheckBox*, 6> TForm7::WellBoxes() const
{
    return {sCheckBox22, sCheckBox23, sCheckBox24, sCheckBox25, sCheckBox26, sCheckBox27};
}

std::array<QCheckBox*, 7> TForm7::InputBoxes() const
{
    return {sCheckBox28, sCheckBox29, sCheckBox30, sCheckBox31, sCheckBox32, sCheckBox33, sCheckBox34};
}

std::array<QLineEdit*, 6> TForm7::LowLevelEdits() const
{
    return {sEdit10, sEdit12, sEdit13, sEdit15, sEdit17, sEdit20};
}

std::array<QLineEdit*, 6> TForm7::HighLevelEdits() const
{
    return {sEdit9, sEdit11, sEdit14, sEdit16, sEdit18, sEdit19};
}

void TForm7::FormCreate()
{
    for (TsMaskEdit* edit : PhoneEdits())
        edit->SetText(QString());
}

void TForm7::FormShow()
{
    ResetControls();
    // The replies of this window's block come here from now on; not while
    // another exchange waits, whose answer would then miss its own window.
    if (link_.CanSend())
        link_.Shared().activeWindow = kSixWellWindow;
}

void TForm7::ResetControls()
{
    for (TsMaskEdit* edit : PhoneEdits())
        edit->SetText(QString());
    sMaskEdit34->SetText(QString());
    sMaskEdit35->SetText(QString());
    for (QLineEdit* edit : LowLevelEdits())
        edit->clear();
    for (QLineEdit* edit : HighLevelEdits())
        edit->clear();
    sEdit21->clear();
    sEdit22->clear();
    for (QCheckBox* box : {sCheckBox18, sCheckBox19, sCheckBox20, sCheckBox21})
        box->setChecked(false);
    for (QCheckBox* box : WellBoxes())
        box->setChecked(false);
    for (QCheckBox* box : InputBoxes())
        box->setChecked(false);
    sRadioGroup13->SetItemIndex(-1);
}

void TForm7::sButton37Click()
{
    SendBlockRequest(kSixWellWindow, BlockReadRequest("options"));
}

void TForm7::sButton38Click()
{
    OptionsTexts texts;
    if (!CollectOptionsBlock(texts) || !BlockWritable(SettingsGroupId::Options, OptionsFields(texts)))
        return;
    if (!link_.CanSend())
        return;
    texts_ = texts;
    SendBlockRequest(kSixWellWindow, OptionsWriteCommand(texts_));
}

void TForm7::sButton39Click()
{
    close();
}

void TForm7::ParseOptionsBlock(const std::string& frame)
{
    BlockReply<OptionsTexts> reply = ParseOptionsReply(frame);
    // A confirmation without the block's fields: the controls keep what was
    // just written.
    if (!reply.anyField)
        return;
    texts_ = std::move(reply.texts);
    ApplyOptionsBlock();
}

void TForm7::ApplyOptionsBlock()
{
    // A block that cannot be shown whole is not shown at all: the controls
    // keep what they held, so nothing half applied can be written back.
    if (!Showable(texts_)) {
        Alerts::InputError(kReceiveError, this);
        return;
    }

    ResetControls();
    sRadioGroup13->SetItemIndex(texts_.mode == "0" ? 0 : 1);

    const auto wells = WellBoxes();
    for (std::size_t k = 0; k < wells.size(); ++k)
        wells[k]->setChecked(texts_.autoWells[k] != '0');

    // "0" is the device's "no number" (for SMS and CSD control: any caller),
    // which the window shows as an empty edit.
    const std::array<const std::string*, 5> numbers = {&texts_.rzkNumber1, &texts_.rzkNumber2, &texts_.towerNumber,
                                                       &texts_.smsNumber, &texts_.csdNumber};
    const auto phones = PhoneEdits();
    for (std::size_t i = 0; i < phones.size(); ++i)
        phones[i]->SetText(*numbers[i] == "0" ? QString() : FromWire(*numbers[i]));

    // A short sensor value has its leading zeros back: 5 is 0,05.
    const auto pressure = [](const std::string& text) {
        return FromWire(text.size() < kSensorDigits ? std::string(kSensorDigits - text.size(), '0') + text : text);
    };
    sMaskEdit34->SetText(pressure(texts_.pressureType1));
    sMaskEdit35->SetText(pressure(texts_.pressureType2));
    sCheckBox18->setChecked(texts_.analogChannel == "1");
    sCheckBox19->setChecked(texts_.analogChannel == "2");

    const auto low = LowLevelEdits();
    const auto high = HighLevelEdits();
    for (std::size_t k = 0; k < low.size(); ++k) {
        low[k]->setText(FromWire(texts_.lowLevels[k]));
        high[k]->setText(FromWire(texts_.hiLevels[k]));
    }
    sEdit21->setText(FromWire(texts_.lowEmerg));
    sEdit22->setText(FromWire(texts_.hiEmerg));

    sCheckBox21->setChecked(texts_.rotationEnable != "0");
    const auto inputs = InputBoxes();
    for (std::size_t k = 0; k < inputs.size(); ++k)
        inputs[k]->setChecked(texts_.discreteActive[k] != '0');
    sCheckBox20->setChecked(texts_.smsEnable != "0");
}

bool TForm7::CollectOptionsBlock(OptionsTexts& texts)
{
    texts = {};
    texts.mode = std::to_string(sRadioGroup13->ItemIndex());
    texts.autoWells = Flags(WellBoxes());

    // A number is ten digits beginning with 9, or nothing ("0" on the wire);
    // anything else is refused here rather than silently written as "0".
    const std::array<std::string*, 5> numbers = {&texts.rzkNumber1, &texts.rzkNumber2, &texts.towerNumber,
                                                 &texts.smsNumber, &texts.csdNumber};
    const auto phones = PhoneEdits();
    for (std::size_t i = 0; i < phones.size(); ++i) {
        const auto wire = OptionsPhoneToWire(ToWire(phones[i]->Text()));
        if (!wire) {
            Alerts::InputError(QStringLiteral("Номер «%1» должен содержать десять цифр и начинаться с 9")
                                   .arg(phoneCaptions_[i]->text()),
                               this);
            phones[i]->setFocus();
            return false;
        }
        *numbers[i] = *wire;
    }

    // A sensor value is written only with all three places filled: "5" in
    // the first place means 5,00, and padding it to "005" would make it 0,05.
    const std::array<TsMaskEdit*, 2> sensors = {sMaskEdit34, sMaskEdit35};
    const std::array<std::string*, 2> sensorTexts = {&texts.pressureType1, &texts.pressureType2};
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (sensors[i]->FilledPlaceCount() != sensors[i]->PlaceCount()) {
            Alerts::InputError(
                QStringLiteral("Значение «%1» должно содержать три цифры").arg(sensorGroups_[i]->title()), this);
            sensors[i]->setFocus();
            return false;
        }
        *sensorTexts[i] = ToWire(sensors[i]->Text());
    }

    texts.analogChannel = "0";
    if (sCheckBox18->isChecked())
        texts.analogChannel = "1";
    if (sCheckBox19->isChecked())
        texts.analogChannel = "2";

    const auto low = LowLevelEdits();
    const auto high = HighLevelEdits();
    for (std::size_t k = 0; k < low.size(); ++k) {
        texts.lowLevels[k] = LevelOrZero(low[k]);
        texts.hiLevels[k] = LevelOrZero(high[k]);
    }
    texts.lowEmerg = LevelOrZero(sEdit21);
    texts.hiEmerg = LevelOrZero(sEdit22);
    texts.rotationEnable = sCheckBox21->isChecked() ? "1" : "0";
    texts.discreteActive = Flags(InputBoxes());
    texts.smsEnable = sCheckBox20->isChecked() ? "1" : "0";
    return true;
}

}  // namespace rzk

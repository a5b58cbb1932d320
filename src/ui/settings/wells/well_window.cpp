#include "ui/settings/wells/well_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "link/device_link.h"
#include "protocol/bytes.h"
#include "protocol/convert.h"
#include "protocol/dispatch.h"
#include "protocol/tagged_block.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/geometry.h"
#include "ui/controls/group_box.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/radio_group.h"

namespace rzk {

namespace {

// "<mode>" values, items 0-3 of "Система".
constexpr std::array<const char*, 4> kModes = {"local", "single", "double", "mixed"};

// How the messages name each level, in wire order (WaterLevel).
QString LevelName(std::size_t level)
{
    switch (level) {
    case kLowerAlarm:
        return QStringLiteral("«Нижний аварийный уровень»");
    case kPump2Lower:
        return QStringLiteral("«Нижний уровень» (2 насос)");
    case kPump1Lower:
        return QStringLiteral("«Нижний уровень» (1 насос)");
    case kPump1Upper:
        return QStringLiteral("«Верхний уровень» (1 насос)");
    case kPump2Upper:
        return QStringLiteral("«Верхний уровень» (2 насос)");
    default:
        return QStringLiteral("«Верхний аварийный уровень»");
    }
}

const QString kReceiveError = QStringLiteral("Ошибка при получении данных!");

// Digits into a level edit, filling its places from the left. Under a mask
// with a decimal comma the places are the value's digits around the comma, so
// a shorter value is padded with leading zeros ("450" into "9999," shows
// 0450,): shown from the left it would read ten times larger.
void PutLevel(TsMaskEdit* edit, const QString& digits)
{
    const int places = edit->PlaceCount();
    if (HasDecimalComma(edit->EditMask()) && !digits.isEmpty() && digits.size() < places)
        edit->SetText(digits.rightJustified(places, QLatin1Char('0')));
    else
        edit->SetText(digits);
}

QLabel* Caption(QWidget* parent, const QString& text, int x, int y, int width)
{
    return Label(parent, nullptr, text, QRect(x, y, width, 18));
}

TsMaskEdit* LevelEdit(QWidget* parent, const char* name, int x, int y)
{
    return MaskEdit(parent, name, QStringLiteral("#9CCC;0;*"), QRect(x, y, 96, 24));
}

// A pump's group: its upper level edit on the left, its lower on the right,
// each under its caption.
using NamedEdit = std::pair<TsMaskEdit**, const char*>;
TsGroupBox* PumpGroup(QWidget* parent, const char* name, const QString& title, int x, NamedEdit upper, NamedEdit lower)
{
    TsGroupBox* box = Group(parent, name, title, QRect(x, 216, 268, 80));
    Caption(box, QStringLiteral("Верхний уровень"), 12, 22, 124);
    *upper.first = LevelEdit(box, upper.second, 12, 42);
    Caption(box, QStringLiteral("Нижний уровень"), 140, 22, 124);
    *lower.first = LevelEdit(box, lower.second, 140, 42);
    return box;
}

}  // namespace

TForm4::TForm4(DeviceLink& link, QWidget* parent)
    : TSmsNumbersWindow(link, QStringLiteral("Form4"), QStringLiteral("Настройка управления скважинами"),
                        QSize(816, 440), QPoint(560, 8),
                        {"sCheckBox1", "sCheckBox2", "sCheckBox3", "sCheckBox4", "sCheckBox5"}, parent)
{
    BuildLayout();

    for (QCheckBox* box : SmsBoxes())
        connect(box, &QCheckBox::toggled, this, [this] { LimitSmsChoice(); });
    connect(sRadioGroup5, &TsRadioGroup::ItemIndexChanged, this, [this] { sRadioGroup5Click(); });
    connect(sButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton1Click(); }); });
    connect(sButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton2Click(); }); });
    connect(sButton3, &QPushButton::clicked, this, [this] { sButton3Click(); });
    FollowExchange({sButton1, sButton2});
}

void TForm4::BuildLayout()
{
    sRadioGroup1 = RadioGroup(this, "sRadioGroup1", QStringLiteral("Система"),
                              {QStringLiteral("Управление скважинами с данного РЗК"),
                               QStringLiteral("Управление скважинами через удаленный РЗК по сотовой связи"),
                               QStringLiteral("Управление двумя скважинами с удаленными РЗК-ами на каждой"),
                               QStringLiteral("Управление 1 скважина с данного РЗК и 1 удаленный РЗК")},
                              QRect(8, 8, 544, 124));
    sRadioGroup2 = RadioGroup(this, "sRadioGroup2", QStringLiteral("Роль устройства в системе"),
                              {QStringLiteral("Ведущий"), QStringLiteral("Ведомый")}, QRect(8, 140, 268, 68));
    sRadioGroup3 = RadioGroup(this, "sRadioGroup3", QStringLiteral("Тип устройства"),
                              {QStringLiteral("Кордак 2м"), QStringLiteral("Кордак 3м")}, QRect(284, 140, 268, 68));
    sRadioGroup4 = RadioGroup(this, "sRadioGroup4", QStringLiteral("Ротация"),
                              {QStringLiteral("Включена"), QStringLiteral("Выключена")}, QRect(560, 186, 248, 68));
    sRadioGroup5 = RadioGroup(this, "sRadioGroup5", QStringLiteral("Количество насосов"),
                              {QStringLiteral("1 насос"), QStringLiteral("2 насоса")}, QRect(560, 262, 248, 54));
    sRadioGroup5->SetColumns(2);

    const auto& boxes = SmsBoxes();
    sCheckBox1 = boxes[0];
    sCheckBox2 = boxes[1];
    sCheckBox3 = boxes[2];
    sCheckBox4 = boxes[3];
    sCheckBox5 = boxes[4];

    sGroupBox3 = PumpGroup(this, "sGroupBox3", QStringLiteral("1 насос"), 8, {&sMaskEdit3, "sMaskEdit3"},
                           {&sMaskEdit4, "sMaskEdit4"});
    sGroupBox4 = PumpGroup(this, "sGroupBox4", QStringLiteral("2 насос"), 284, {&sMaskEdit5, "sMaskEdit5"},
                           {&sMaskEdit6, "sMaskEdit6"});

    sGroupBox2 = Group(this, "sGroupBox2", QStringLiteral("Аварии"), QRect(8, 304, 544, 80));
    Caption(sGroupBox2, QStringLiteral("Верхний аварийный уровень"), 12, 22, 256);
    sMaskEdit1 = LevelEdit(sGroupBox2, "sMaskEdit1", 12, 42);
    Caption(sGroupBox2, QStringLiteral("Нижний аварийный уровень"), 284, 22, 256);
    sMaskEdit2 = LevelEdit(sGroupBox2, "sMaskEdit2", 284, 42);

    sButton1 = Button(this, "sButton1", QStringLiteral("Прочитать"), QRect(472, 400, 108, 28));
    sButton2 = Button(this, "sButton2", QStringLiteral("Установить"), QRect(586, 400, 108, 28));
    sButton3 = Button(this, "sButton3", QStringLiteral("Выход"), QRect(700, 400, 108, 28));

    // Tab goes through the controls in the order of the form: the choices,
    // the recipients, the levels pump by pump, the buttons.
    QList<QWidget*> chain;
    for (TsRadioGroup* group : {sRadioGroup1, sRadioGroup2, sRadioGroup3, sRadioGroup4, sRadioGroup5})
        for (int i = 0; i < group->ItemCount(); ++i)
            chain << group->Button(i);
    for (QCheckBox* box : boxes)
        chain << box;
    chain << sMaskEdit3 << sMaskEdit4 << sMaskEdit5 << sMaskEdit6 << sMaskEdit1 << sMaskEdit2 << sButton1 << sButton2
          << sButton3;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

std::array<TsMaskEdit*, 6> TForm4::LevelEdits() const
{
    return {sMaskEdit2, sMaskEdit6, sMaskEdit4, sMaskEdit3, sMaskEdit5, sMaskEdit1};
}

void TForm4::FormShow()
{
    ResetControls();
    TSmsNumbersWindow::FormShow();
}

void TForm4::ResetControls()
{
    for (TsRadioGroup* group : {sRadioGroup1, sRadioGroup2, sRadioGroup3, sRadioGroup4, sRadioGroup5})
        group->SetItemIndex(-1);
    const auto edits = LevelEdits();
    for (TsMaskEdit* edit : edits)
        edit->SetText(QString());
    for (QCheckBox* box : SmsBoxes())
        box->setChecked(false);
    SetLevelMasks({edits.begin(), edits.end()}, LevelColumn::Well);
}

void TForm4::sButton1Click()
{
    SendBlockRequest(kWellWindow, BlockReadRequest("water"));
}

void TForm4::sButton2Click()
{
    const auto texts = CollectWaterBlock();
    if (!texts || !BlockWritable(SettingsGroupId::Water, WaterFields(*texts)))
        return;
    SendBlockRequest(kWellWindow, WaterWriteCommand(*texts));
}

void TForm4::sButton3Click()
{
    close();
}

void TForm4::sRadioGroup5Click()
{
    // One pump is told to the device by pump 2 levels of zero.
    const bool onePump = sRadioGroup5->ItemIndex() == 0;
    for (TsMaskEdit* edit : {sMaskEdit5, sMaskEdit6}) {
        if (onePump)
            PutLevel(edit, QStringLiteral("000"));
        edit->setEnabled(!onePump);
    }
}

void TForm4::LimitSmsChoice()
{
    int checked = 0;
    for (const QCheckBox* box : SmsBoxes())
        checked += box->isChecked() ? 1 : 0;
    for (QCheckBox* box : SmsBoxes())
        box->setEnabled(checked < 2 || box->isChecked());
}

void TForm4::ParseWaterBlock(const std::string& frame)
{
    const BlockReply<WaterTexts> reply = ParseWaterReply(frame);
    texts_ = reply.texts;
    // A write confirmation without the block: what was written stays shown.
    if (!reply.anyField && CharAt(frame, 5) == 'F')
        return;
    ApplyWaterBlock();
}

void TForm4::ApplyWaterBlock()
{
    // Checked before anything changes: a block that cannot be shown whole
    // leaves the user's controls as they are. The pump count needs its
    // levels as whole numbers, and a level with more digits than the edits
    // will have places would be shown cut short.
    const auto pumps = PumpCount(texts_);
    const QString mask = QString::fromStdString(LevelEditMask(Link().Device().DecimalPoint(), LevelColumn::Well));
    const int places = EditMaskFormat(mask).PlaceCount();
    bool fits = true;
    for (const std::string& level : texts_.levels)
        fits = fits && static_cast<int>(level.size()) <= places;
    if (!pumps || !fits) {
        Alerts::InputError(kReceiveError, this);
        return;
    }

    ResetControls();
    sRadioGroup5->SetItemIndex(*pumps);
    sRadioGroup2->SetItemIndex(texts_.type == "bsn" ? 0 : 1);
    for (std::size_t i = 0; i < kModes.size(); ++i)
        if (texts_.mode == kModes[i])
            sRadioGroup1->SetItemIndex(static_cast<int>(i));
    sRadioGroup3->SetItemIndex(texts_.strag == "2" ? 0 : 1);
    ApplySmsChoice();
    const auto edits = LevelEdits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        PutLevel(edits[i], QString::fromLatin1(texts_.levels[i]));
    sRadioGroup4->SetItemIndex(texts_.rot == "1" ? 0 : 1);
}

void TForm4::ApplySmsChoice()
{
    const auto& boxes = SmsBoxes();
    for (QCheckBox* box : boxes)
        box->setChecked(false);
    // A recipient that is not a number checks nothing, nor does any after it;
    // the rest of the block is applied all the same.
    for (const std::string* text : {&texts_.sms1, &texts_.sms2}) {
        int number = 0;
        if (!TryStrToInt(*text, number))
            return;
        if (number >= 1 && number <= 5)
            boxes[static_cast<std::size_t>(number - 1)]->setChecked(true);
    }
}

std::optional<WaterTexts> TForm4::CollectWaterBlock()
{
    texts_ = WaterTexts{};
    WaterTexts& t = texts_;
    t.type = sRadioGroup2->ItemIndex() == 0 ? "bsn" : "skv";
    const int mode = sRadioGroup1->ItemIndex();
    if (mode >= 0 && mode < static_cast<int>(kModes.size()))
        t.mode = kModes[static_cast<std::size_t>(mode)];
    t.strag = sRadioGroup3->ItemIndex() == 0 ? "2" : "3";
    const int first = NextCheckedSms(1);
    t.sms1 = std::to_string(first);
    t.sms2 = std::to_string(NextCheckedSms(first + 1));

    const auto edits = LevelEdits();
    for (std::size_t i = 0; i < edits.size(); ++i) {
        TsMaskEdit* edit = edits[i];
        // A decimal value read from the left changes its magnitude when places
        // are left out ("12" in 99,9 would go as 120, i.e. 12,0): every
        // place must be filled.
        if (HasDecimalComma(edit->EditMask()) && edit->FilledPlaceCount() < edit->PlaceCount()) {
            Alerts::InputError(QStringLiteral("Поле %1 заполнено не полностью: введите все цифры, нули в начале тоже")
                                   .arg(LevelName(i)),
                               this);
            return std::nullopt;
        }
        const std::string digits = edit->Text().toLatin1().toStdString();
        int value = 0;
        if (!TryStrToInt(digits, value)) {
            Alerts::ApplicationError(QStringLiteral("Поле %1: ").arg(LevelName(i)) +
                                         QString::fromStdString(EConvertError::MessageFor(digits)),
                                     this);
            return std::nullopt;
        }
        t.levels[i] = digits;
    }
    t.rot = sRadioGroup4->ItemIndex() == 0 ? "1" : "0";
    return t;
}

}  // namespace rzk

/*
 * Drainage-mode settings window that builds its controls by hand, shows a "brn" reply and collects
 * a write from the same controls. A read sends the block request, and the routed reply reaches
 * ParseDrainageBlock. That method parses the reply into texts_, and ApplyDrainageBlock checks
 * every level against the edit mask before it resets and fills the controls. A write runs the
 * other way: CollectDrainageBlock rebuilds texts_ from the controls and stops at the first
 * incomplete level with an error message, then the result must pass BlockWritable before
 * DrainageWriteCommand builds the command. texts_ is the state that parse and apply share, and
 * that collect and write share. The unit list is rebuilt from device-table replies, and the
 * block's autoUnits field marks its items by position.
 */
#include "ui/settings/drainage/drainage_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <optional>
#include <utility>

#include "link/device_link.h"
#include "link/wire_text.h"
#include "protocol/convert.h"
#include "protocol/dispatch.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/geometry.h"
#include "ui/controls/mask_edit.h"

namespace rzk {

namespace {

// Designer names of the level rows, top to bottom: minimum, maximum.
constexpr std::array<std::array<const char*, 2>, kDrainageRows> kRowNames{{
    {"sMaskEdit1", "sMaskEdit2"},
    {"sMaskEdit5", "sMaskEdit4"},
    {"sMaskEdit7", "sMaskEdit6"},
    {"sMaskEdit9", "sMaskEdit8"},
    {"sMaskEdit11", "sMaskEdit10"},
    {"sMaskEdit13", "sMaskEdit12"},
    {"sMaskEdit15", "sMaskEdit14"},
}};

// Positions of the left column's controls and of the two level columns.
constexpr int kLeft = 16;
// The minimum and maximum columns also place the channel radio buttons and the water-hammer edit
// and its unit label, so those controls line up with the level columns.
constexpr int kMinColumn = 208;
constexpr int kMaxColumn = 292;
constexpr int kEditWidth = 76;
// Row r lies at 164 + 28·r: the first row is at 164 and the seventh at 332, which leaves room for
// the emergency captions at 372 above the emergency row at 396.
constexpr int kFirstRowTop = 164;
constexpr int kRowStep = 28;
constexpr int kEmergencyTop = 396;

// Shown when a drainage reply holds a level that the edits cannot display.
const QString kReceiveError = QStringLiteral("Ошибка при получении данных!");

// The mask is not set here: ResetControls gives every level edit its mask, so an edit has no mask
// until the first reset.
TsMaskEdit* LevelEdit(QWidget* parent, const char* name, int left, int top)
{
    auto* edit = new TsMaskEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, kEditWidth, 22);
    return edit;
}

// A level from the device as the edit shows it: digits, no more of them than
// the edit has places (a longer value would lose its last digits unseen and
// be written back ten times smaller).
bool FitsLevelEdit(const std::string& digits, int places)
{
    // Any non-digit refuses the value. An empty value passes, and its edit is simply left blank.
    // With 3 places, "123" fits, while "1234" and "12a" do not.
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    return static_cast<int>(digits.size()) <= places;
}

// A level edit with a decimal comma that is only partly filled: its digits
// would be read as a number of another magnitude ("12" in "99,9" is 12,_,
// not 1,2), so it is not written.
bool PartlyFilledDecimal(const TsMaskEdit* edit)
{
    // Only edits whose mask has a decimal comma are checked, and an empty or a full edit passes.
    // With 3 places, 0 or 3 filled passes, but 1 or 2 filled is refused.
    return HasDecimalComma(edit->EditMask()) && edit->FilledPlaceCount() > 0 &&
           edit->FilledPlaceCount() < edit->PlaceCount();
}

// Column 0 is the minimum and any other column is the maximum. The name is used only inside the
// input-error messages.
QString LevelName(int column, bool emergency)
{
    if (emergency)
        return column == 0 ? QStringLiteral("минимальный аварийный уровень")
                           : QStringLiteral("максимальный аварийный уровень");
    return column == 0 ? QStringLiteral("минимальный управляющий уровень")
                       : QStringLiteral("максимальный управляющий уровень");
}

// Rows are numbered from 1 as the user sees them: row index 2 is passed as 3 and gives " в строке
// 3".
QString RowSuffix(int row)
{
    return QStringLiteral(" в строке ") + QString::number(row);
}

}  // namespace

// The five names given to the base are the SMS-recipient check boxes, in recipient order 1 to 5.
TForm5::TForm5(DeviceLink& link, QWidget* parent)
    : TSmsNumbersWindow(link, QStringLiteral("Form5"), QStringLiteral("Настройка режима дренажа"), QSize(640, 480),
                        QPoint(384, 8), {"sCheckBox2", "sCheckBox3", "sCheckBox4", "sCheckBox5", "sCheckBox6"}, parent)
{
    CreateControls();
    // Every button handler, Exit included, runs inside RunGuarded. Only Read and Write are handed
    // to FollowExchange.
    const auto on = [this](QPushButton* button, void (TForm5::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    on(sButton1, &TForm5::sButton1Click);
    on(sButton2, &TForm5::sButton2Click);
    on(sButton3, &TForm5::sButton3Click);
    FollowExchange({sButton1, sButton2});
    // The list follows the table replies only while the window shows; the
    // numbers refresh of its showing brings the table again.
    connect(&link.Device(), &DeviceState::TableRead, this, &TForm5::SetUnitList);
    // FormCreate clears sCheckListBox1, so it must run after CreateControls has created the list.
    FormCreate();
}

void TForm5::CreateControls()
{
    sCheckBox1 = new QCheckBox(QStringLiteral("Включить режим дренажа"), this);
    sCheckBox1->setObjectName(QStringLiteral("sCheckBox1"));
    sCheckBox1->setGeometry(kLeft, 12, 340, 22);
    sCheckBox7 = new QCheckBox(QStringLiteral("Включить ротацию"), this);
    sCheckBox7->setObjectName(QStringLiteral("sCheckBox7"));
    sCheckBox7->setGeometry(kLeft, 40, 340, 22);

    Label(this, nullptr, QStringLiteral("Выбор аналогового входа "), QRect(kLeft, 74, 190, 20));
    sRadioButton1 = new QRadioButton(QStringLiteral("1 канал"), this);
    sRadioButton1->setObjectName(QStringLiteral("sRadioButton1"));
    sRadioButton1->setGeometry(kMinColumn, 72, 80, 22);
    sRadioButton2 = new QRadioButton(QStringLiteral("2 канал"), this);
    sRadioButton2->setObjectName(QStringLiteral("sRadioButton2"));
    sRadioButton2->setGeometry(kMaxColumn, 72, 80, 22);

    Label(this, nullptr, QStringLiteral("Время гидроудара"), QRect(kLeft, 106, 190, 20));
    sEdit1 = new QLineEdit(this);
    sEdit1->setObjectName(QStringLiteral("sEdit1"));
    sEdit1->setGeometry(kMinColumn, 104, kEditWidth, 22);
    Label(this, nullptr, QStringLiteral("сек."), QRect(kMaxColumn, 106, 60, 20));

    Label(this, nullptr, QStringLiteral("Управляющие уровни"), QRect(kLeft, 140, 190, 20));
    Label(this, nullptr, QStringLiteral("Мин."), QRect(kMinColumn, 140, kEditWidth, 20));
    Label(this, nullptr, QStringLiteral("Макс."), QRect(kMaxColumn, 140, kEditWidth, 20));
    // Each row pairs a minimum edit in the left column with a maximum edit in the right one, using
    // the designer names from kRowNames.
    for (std::size_t r = 0; r < kDrainageRows; ++r) {
        const int top = kFirstRowTop + kRowStep * static_cast<int>(r);
        levelRows[r] = {LevelEdit(this, kRowNames[r][0], kMinColumn, top),
                        LevelEdit(this, kRowNames[r][1], kMaxColumn, top)};
    }

    Label(this, nullptr, QStringLiteral("Аварийные уровни"), QRect(kLeft, kEmergencyTop - 24, 190, 20));
    Label(this, nullptr, QStringLiteral("Мин."), QRect(kMinColumn, kEmergencyTop - 24, kEditWidth, 20));
    Label(this, nullptr, QStringLiteral("Макс."), QRect(kMaxColumn, kEmergencyTop - 24, kEditWidth, 20));
    sMaskEdit17 = LevelEdit(this, "sMaskEdit17", kMinColumn, kEmergencyTop);
    sMaskEdit16 = LevelEdit(this, "sMaskEdit16", kMaxColumn, kEmergencyTop);

    sCheckListBox1 = new QListWidget(this);
    sCheckListBox1->setObjectName(QStringLiteral("sCheckListBox1"));
    sCheckListBox1->setGeometry(384, 186, 248, 240);

    // All three buttons sit at y 440, below the unit list, which ends at 426.
    sButton1 = Button(this, "sButton1", QStringLiteral("Прочитать"), QRect(kLeft, 440, 120, 30));
    sButton2 = Button(this, "sButton2", QStringLiteral("Установить"), QRect(kLeft + 128, 440, 120, 30));
    sButton3 = Button(this, "sButton3", QStringLiteral("Выход"), QRect(512, 440, 120, 30));
}

void TForm5::FormCreate()
{
    // The number labels show what the device state holds (the base).
    sCheckListBox1->clear();
}

void TForm5::FormShow()
{
    // The controls are emptied before the base refresh, so a window that is shown again never
    // keeps the values of an earlier read.
    ResetControls();
    TSmsNumbersWindow::FormShow();  // the telephone refresh
}

std::vector<TsMaskEdit*> TForm5::LevelEdits() const
{
    // The order is each row's minimum then maximum, followed by the lower and then the upper
    // emergency edit; ResetControls masks them in this order.
    std::vector<TsMaskEdit*> edits;
    for (const auto& row : levelRows)
        edits.insert(edits.end(), row.begin(), row.end());
    edits.push_back(sMaskEdit17);
    edits.push_back(sMaskEdit16);
    return edits;
}

void TForm5::SelectChannel(QRadioButton* button)
{
    // Two exclusive buttons cannot both be cleared while they exclude each other.
    for (QRadioButton* b : {sRadioButton1, sRadioButton2}) {
        b->setAutoExclusive(false);
        b->setChecked(b == button);
        b->setAutoExclusive(true);
    }
}

void TForm5::ResetControls()
{
    sCheckBox1->setChecked(false);
    sCheckBox7->setChecked(false);
    for (QCheckBox* box : SmsBoxes())
        box->setChecked(false);
    SelectChannel(nullptr);
    sEdit1->clear();
    const std::vector<TsMaskEdit*> edits = LevelEdits();
    // The texts are emptied before SetLevelMasks applies masks for the current decimal point.
    // ApplyDrainageBlock computes its place count from the same LevelEditMask call.
    for (TsMaskEdit* edit : edits)
        edit->SetText(QString());
    SetLevelMasks(edits, LevelColumn::Drainage);
}

void TForm5::ParseDrainageBlock(const std::string& frame)
{
    // When no field is present, texts_ is left as it was.
    const BlockReply<DrainageTexts> reply = ParseDrainageReply(frame);
    // A confirmation without the block: the controls keep what was written.
    if (!reply.anyField)
        return;
    // texts_ is overwritten before the check, so a reply that is refused still replaces the texts
    // even though the controls stay unchanged.
    texts_ = reply.texts;
    if (!ApplyDrainageBlock())
        Alerts::InputError(kReceiveError, this);
}

bool TForm5::ApplyDrainageBlock()
{
    // Every level is checked against the mask the reset gives before anything
    // changes, so a reply that cannot be shown leaves the controls as they were.
    const int places =
        EditMaskFormat(QString::fromStdString(LevelEditMask(Link().Device().DecimalPoint(), LevelColumn::Drainage)))
            .PlaceCount();
    // An empty optional marks a row that LevelRowFromWire could not read; that row is skipped and
    // its edits stay blank after the reset.
    std::array<std::optional<std::pair<std::string, std::string>>, kDrainageRows> rows;
    for (std::size_t r = 0; r < kDrainageRows; ++r) {
        rows[r] = LevelRowFromWire(texts_.levels[r]);
        if (rows[r] && (!FitsLevelEdit(rows[r]->first, places) || !FitsLevelEdit(rows[r]->second, places)))
            return false;
    }
    const std::string lowEmerg = LevelFromWire(texts_.lowEmerg);
    const std::string hiEmerg = LevelFromWire(texts_.hiEmerg);
    if (!FitsLevelEdit(lowEmerg, places) || !FitsLevelEdit(hiEmerg, places))
        return false;

    // The reset happens only after every level has passed, which is what keeps a refused reply
    // from touching the controls.
    ResetControls();
    // Only "1" checks the box; any other text, or an absent field, leaves drainage off.
    sCheckBox1->setChecked(texts_.enable == "1");
    for (std::size_t r = 0; r < kDrainageRows; ++r) {
        if (!rows[r])
            continue;
        levelRows[r][0]->SetText(QString::fromStdString(rows[r]->first));
        levelRows[r][1]->SetText(QString::fromStdString(rows[r]->second));
    }
    sMaskEdit17->SetText(QString::fromStdString(lowEmerg));
    sMaskEdit16->SetText(QString::fromStdString(hiEmerg));
    // The water-hammer time is shown exactly as received, with no number check.
    sEdit1->setText(FromWire(texts_.waterHammer));

    // Recipients: the two numbers around the first ";". A part that is not a
    // number leaves both unchecked; the rest of the block still applies.
    if (const auto recipients = SmsRecipients(texts_)) {
        // Numbers outside 1 to 5 are ignored. Number n checks box n-1, so a pair of 2 and 4 checks
        // the second and fourth boxes.
        for (const int n : {recipients->first, recipients->second})
            if (n >= 1 && n <= 5)
                SmsBoxes()[static_cast<std::size_t>(n - 1)]->setChecked(true);
    }

    // Units in automatic operation: the items the field reaches; the others
    // keep their marks.
    const int marks = std::min(static_cast<int>(texts_.autoUnits.size()), sCheckListBox1->count());
    for (int i = 0; i < marks; ++i)
        sCheckListBox1->item(i)->setCheckState(texts_.autoUnits[static_cast<std::size_t>(i)] == '0' ? Qt::Unchecked
                                                                                                    : Qt::Checked);

    // Any channel text other than "1", an absent one included, selects channel 2.
    SelectChannel(texts_.channel == "1" ? sRadioButton1 : sRadioButton2);
    sCheckBox7->setChecked(texts_.rot == "1");
    return true;
}

bool TForm5::CollectDrainageBlock()
{
    // Cleared first, so any field not set below goes out empty. After a refusal, texts_ holds only
    // what was collected before the failing control.
    texts_ = {};
    texts_.enable = sCheckBox1->isChecked() ? "1" : "0";

    for (std::size_t r = 0; r < kDrainageRows; ++r) {
        const int row = static_cast<int>(r) + 1;
        const auto& edits = levelRows[r];
        for (int c = 0; c < 2; ++c) {
            // A half-filled decimal level is refused before the row is encoded, so its digits are
            // never read at the wrong magnitude.
            if (PartlyFilledDecimal(edits[static_cast<std::size_t>(c)])) {
                Alerts::InputError(QStringLiteral("Не полностью указан ") + LevelName(c, false) + RowSuffix(row) +
                                       QLatin1Char('!'),
                                   this);
                return false;
            }
        }
        // A row with one level is not left out: the rows below it would move
        // up one place when the block is read back.
        const auto wire = LevelRowToWire(ToWire(edits[0]->Text()), ToWire(edits[1]->Text()));
        if (!wire) {
            // The failure is reported as a missing level: the minimum is named when the minimum
            // edit is empty, otherwise the maximum.
            const int missing = edits[0]->Text().isEmpty() ? 0 : 1;
            Alerts::InputError(
                QStringLiteral("Не указан ") + LevelName(missing, false) + RowSuffix(row) + QLatin1Char('!'), this);
            return false;
        }
        texts_.levels[r] = *wire;
    }

    // Index 0 is the lower emergency level and index 1 the upper one, matching LevelName's column
    // order.
    const std::array<std::pair<TsMaskEdit*, std::string*>, 2> emergency{{
        {sMaskEdit17, &texts_.lowEmerg},
        {sMaskEdit16, &texts_.hiEmerg},
    }};
    for (int c = 0; c < 2; ++c) {
        const auto& [edit, text] = emergency[static_cast<std::size_t>(c)];
        if (PartlyFilledDecimal(edit)) {
            Alerts::InputError(QStringLiteral("Не полностью указан ") + LevelName(c, true) + QLatin1Char('!'), this);
            return false;
        }
        // An empty emergency edit leaves its field as the empty text set by the reset of texts_
        // above.
        if (!edit->Text().isEmpty())
            *text = LevelToWire(ToWire(edit->Text()));
    }

    const std::string waterHammer = ToWire(sEdit1->text());
    int seconds = 0;
    // An empty time is accepted and written empty, while "12s" is refused. seconds only receives
    // the conversion result.
    if (!waterHammer.empty() && !TryStrToInt(waterHammer, seconds)) {
        Alerts::InputError(QStringLiteral("Неправильно указано время гидроудара!"), this);
        return false;
    }
    texts_.waterHammer = waterHammer;

    const int first = NextCheckedSms(1);
    // The second search starts after the first number, so the same recipient is never taken twice.
    const int second = NextCheckedSms(first + 1);
    texts_.sms = std::to_string(first) + ";" + std::to_string(second);

    // One character per list item, in list order, which is the same positional layout
    // ApplyDrainageBlock reads back.
    for (int i = 0; i < sCheckListBox1->count(); ++i)
        texts_.autoUnits += sCheckListBox1->item(i)->checkState() == Qt::Checked ? '1' : '0';
    // With neither button checked, channel "2" is written.
    texts_.channel = sRadioButton1->isChecked() ? "1" : "2";
    texts_.rot = sCheckBox7->isChecked() ? "1" : "0";
    return true;
}

// Each rebuild creates unchecked items, so marks from an earlier block are lost until the block is
// read again.
void TForm5::SetUnitList(const std::vector<DeviceRecord>& records)
{
    if (!isVisible())
        return;
    sCheckListBox1->clear();
    for (const DeviceRecord& record : records) {
        if (record.type != '0')
            continue;
        auto* item = new QListWidgetItem(QStringLiteral("Кордак 3м № ") + FromWire(record.number), sCheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TForm5::sButton1Click()
{
    SendBlockRequest(kDrainageWindow, BlockReadRequest("brn"));
}

void TForm5::sButton2Click()
{
    // Nothing is sent unless the controls collect without error and the collected fields pass
    // BlockWritable.
    if (!CollectDrainageBlock() || !BlockWritable(SettingsGroupId::Drainage, DrainageFields(texts_)))
        return;
    SendBlockRequest(kDrainageWindow, DrainageWriteCommand(texts_));
}

void TForm5::sButton3Click()
{
    close();
}

}  // namespace rzk

/*
 * Builds and runs the "Номера телефонов" group: five masked number edits, voice and alarm rights
 * boxes for the first two numbers only, and a button that writes all five. device_ holds each row
 * as the device last reported it, and a row is marked when what is shown differs from it. A write
 * validates the numbers, snapshots the shown rows into writing_, and sends the first prepared
 * command. Each later SendNextPhone call sends the next command, and the call that passes the
 * fifth adopts the snapshot as the baseline. ParsePhones fills rows from a reply, leaving changed
 * rows as the user left them, and passes every received number to the link's device state.
 */
#include "ui/main/phone_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "link/device_link.h"
#include "link/wire_text.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/changed_mark.h"
#include "ui/controls/geometry.h"
#include "ui/controls/group_box.h"
#include "ui/controls/link_buttons.h"
#include "ui/controls/mask_edit.h"

namespace rzk {

namespace {
const QString kPhoneMask = QStringLiteral("!\\8\\(999\\)999-99-99;0;*");
}

TPhonePanel::TPhonePanel(QWidget* form, DeviceLink& link) : QObject(form), form_(form), link_(link)
{
    setObjectName(QStringLiteral("PhonePanel"));
    sGroupBox3 = Group(form, "sGroupBox3", QStringLiteral("Номера телефонов"), QRect(8, 262, 278, 274));
    static const char* const editNames[kPhoneCount] = {"sMaskEdit3", "sMaskEdit4", "sMaskEdit5", "sMaskEdit6",
                                                       "sMaskEdit7"};
    const QString hints[kPhoneCount] = {
        QStringLiteral("Номер телефона первого диспетчера"), QStringLiteral("Номер телефона второго диспетчера"),
        QStringLiteral("Номер телефона службы КИПиА"), QStringLiteral("Номер телефона руководителя"),
        QStringLiteral("Дополнительный номер телефона ")};
    QFont editFont(QStringLiteral("Verdana"));
    editFont.setPixelSize(15);
    std::array<TsMaskEdit*, kPhoneCount> edits{};
    for (int i = 0; i < kPhoneCount; ++i) {
        // Rows sit at tops 30, 70, 110, 150 and 190, so the rights boxes at 30 and 70 line up with
        // the first two numbers.
        const int top = 30 + 40 * i;
        Label(sGroupBox3, nullptr, QString::number(i + 1) + QStringLiteral(")"), QRect(8, top + 4, 20, 18));
        auto* edit = new TsMaskEdit(kPhoneMask, sGroupBox3);
        edit->setObjectName(QString::fromLatin1(editNames[i]));
        edit->setGeometry(28, top, 165, 27);
        edit->setFont(editFont);
        edit->setToolTip(hints[i]);
        edits[static_cast<std::size_t>(i)] = edit;
        // Any edit change re-marks all five rows.
        connect(edit, &TsMaskEdit::ValueChanged, this, [this] { UpdateMarks(); });
    }
    sMaskEdit3 = edits[0];
    sMaskEdit4 = edits[1];
    sMaskEdit5 = edits[2];
    sMaskEdit6 = edits[3];
    sMaskEdit7 = edits[4];

    auto rightsBox = [this](const char* name, const QString& hint, int left, int top) {
        auto* box = new QCheckBox(sGroupBox3);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(left, top + 5, 20, 18);
        box->setToolTip(hint);
        return box;
    };
    const QString voiceHint = QStringLiteral("Разрешить голосовую связь");
    const QString alarmHint = QStringLiteral("Разрешить аварийную рассылку");
    sCheckBox1 = rightsBox("sCheckBox1", voiceHint, 210, 30);
    sCheckBox2 = rightsBox("sCheckBox2", alarmHint, 240, 30);
    sCheckBox3 = rightsBox("sCheckBox3", voiceHint, 210, 70);
    sCheckBox4 = rightsBox("sCheckBox4", alarmHint, 240, 70);

    sButton6 = Button(sGroupBox3, "sButton6", QStringLiteral("Установить"), QRect(8, 236, 262, 27),
                      QStringLiteral("Установить номера телефонов"));

    connect(sButton6, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton6Click(); }); });
    // The exclusive rights hold however a box gets ticked (by the user or by
    // a telephone-number reply).
    ExcludeEachOther(sCheckBox1, sCheckBox3);
    ExcludeEachOther(sCheckBox2, sCheckBox4);
    // Ticking a box, including one unticked by ExcludeEachOther, re-marks the rows.
    for (QCheckBox* box : {sCheckBox1, sCheckBox2, sCheckBox3, sCheckBox4})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateMarks(); });
    FollowExchange(link_, {sButton6});
}

std::array<TsMaskEdit*, kPhoneCount> TPhonePanel::Edits() const
{
    return {sMaskEdit3, sMaskEdit4, sMaskEdit5, sMaskEdit6, sMaskEdit7};
}

TPhonePanel::RowState TPhonePanel::Shown(int row) const
{
    RowState state;
    state.digits = Edits()[static_cast<std::size_t>(row)]->Text();
    // Rows three to five have no rights boxes, so their flags stay at RowState's defaults, as do
    // those of their device_ rows. Their comparison therefore rests on the digits.
    if (row == 0) {
        state.voice = sCheckBox1->isChecked();
        state.alarm = sCheckBox2->isChecked();
    } else if (row == 1) {
        state.voice = sCheckBox3->isChecked();
        state.alarm = sCheckBox4->isChecked();
    }
    return state;
}

bool TPhonePanel::RowChanged(int row) const
{
    return !(Shown(row) == device_[static_cast<std::size_t>(row)]);
}

void TPhonePanel::UpdateMarks()
{
    const auto edits = Edits();
    for (int i = 0; i < kPhoneCount; ++i)
        SetChangedMark(edits[static_cast<std::size_t>(i)], RowChanged(i));
}

void TPhonePanel::Clear()
{
    // The baseline is reset together with the widgets, so nothing is left marked as changed.
    device_ = {};
    for (TsMaskEdit* edit : Edits())
        edit->clear();
    for (QCheckBox* box : {sCheckBox1, sCheckBox2, sCheckBox3, sCheckBox4})
        box->setChecked(false);
    phoneWriteIndex_ = 0;
    UpdateMarks();
}

void TPhonePanel::sButton6Click()
{
    link_.Shared().activeWindow = kMainWindow;
    const auto edits = Edits();
    std::array<std::string, kPhoneCount> numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = ToWire(edits[i]->Text());
    // A number is either empty (the empty slot) or all ten digits; a partly
    // typed number stops the whole write.
    if (const int invalid = FirstInvalidPhone(numbers)) {
        Alerts::InputError(QStringLiteral("Номер телефона %1 должен содержать десять цифр").arg(invalid), form_);
        return;
    }
    // Validation comes first, so an input error is reported even while the link cannot send.
    if (!link_.CanSend())
        return;
    std::array<PhoneEntry, kPhoneCount> entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].digits = numbers[i];
    entries[0].voice = sCheckBox1->isChecked();
    entries[0].alarm = sCheckBox2->isChecked();
    entries[1].voice = sCheckBox3->isChecked();
    entries[1].alarm = sCheckBox4->isChecked();
    for (int i = 0; i < kPhoneCount; ++i)
        writing_[static_cast<std::size_t>(i)] = Shown(i);
    phoneCommands_ = PhoneWriteCommands(entries);
    // An index of 1 means the first command is out, and each SendNextPhone call advances it.
    phoneWriteIndex_ = 1;
    link_.SendRequest(phoneCommands_[0]);
}

void TPhonePanel::SendNextPhone()
{
    // After a write, calls raise the index from 2 to 5 and send commands 2 to 5, using slot index
    // - 1.
    ++phoneWriteIndex_;
    if (phoneWriteIndex_ < 6) {
        // Nothing to send for a slot no write has prepared (an "F" reply
        // that no number write asked for).
        const std::string& command = phoneCommands_[static_cast<std::size_t>(phoneWriteIndex_ - 1)];
        if (!command.empty())
            link_.SendCommand(command);
        return;
    }
    // Only the call that reaches exactly 6 adopts the snapshot. Any further call only logs again
    // and resends "!RZSf".
    if (phoneWriteIndex_ == 6) {
        // The device took all five: they are its numbers now.
        device_ = writing_;
        UpdateMarks();
    }
    emit LogLine(QStringLiteral("Номера телефонов установлены"), LogKind::MainConfirm);
    link_.SendCommand("!RZSf");
}

void TPhonePanel::ParsePhones(const std::string& frame)
{
    const PhoneLines lines = SplitPhoneReply(frame);
    const auto edits = Edits();
    std::array<bool, kPhoneCount> keep{};
    for (int i = 0; i < kPhoneCount; ++i)
        keep[static_cast<std::size_t>(i)] = RowChanged(i);
    // The rights boxes of both rows depend on each other, so a change in either row keeps all four
    // boxes.
    const bool keepRights = keep[0] || keep[1];
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line that did not arrive leaves its number as it is.
        if (!lines[i])
            continue;
        const QString digits = FromWire(PhoneDigits(*lines[i]));
        // A line marked as the empty slot ("0" in front of its zeros) leaves
        // the edit empty, so that writing the numbers back keeps the slot
        // empty instead of setting the number 0000000000.
        device_[i].digits = lines[i]->starts_with('0') ? QString() : digits;
        if (!keep[i])
            edits[i]->SetText(device_[i].digits);
        // The link gets the digits as received, even for a line marked as the empty slot whose
        // edit is left blank.
        link_.Device().SetNumber(static_cast<int>(i), digits);
    }
    const std::array<std::pair<QCheckBox*, QCheckBox*>, 2> rights{{{sCheckBox1, sCheckBox2}, {sCheckBox3, sCheckBox4}}};
    for (std::size_t i = 0; i < rights.size(); ++i) {
        // Only the first two lines carry rights, and a line that did not arrive keeps its boxes.
        if (!lines[i])
            continue;
        device_[i].voice = PhoneVoiceRight(*lines[i]);
        device_[i].alarm = PhoneAlarmRight(*lines[i]);
        if (!keepRights) {
            rights[i].first->setChecked(device_[i].voice);
            rights[i].second->setChecked(device_[i].alarm);
        }
    }
    // The marks are redrawn once more after all baselines are set, since the redraws triggered
    // inside the loop saw baselines still being updated.
    UpdateMarks();
}

}  // namespace rzk

/*
 * Edits the allowed-command lists of the device's five telephone numbers. «Прочитать» asks the
 * device for the chosen number's list. Each frame handed to ParseAllowedCommands that holds a list
 * line adds it to the list box, with its bytes kept in the item. A double-click turns those bytes
 * into a write command in the edit line. «Установить» checks the edit's command against the
 * prefix, the number and the field rules before it is sent. The radio labels follow every number
 * the device reports.
 */
#include "ui/settings/allowed_commands/allowed_commands_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "link/device_link.h"
#include "link/wire_text.h"
#include "protocol/allowed_commands.h"
#include "protocol/field_rules.h"
#include "protocol/phones.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/geometry.h"
#include "ui/controls/radio_group.h"

namespace rzk {

namespace {
// The bytes of a listed line as the device sent them.
constexpr int kLineBytesRole = Qt::UserRole;
// What a list's write command begins with, the number behind it.
constexpr std::string_view kAllowedWritePrefix = "!RZCU";
}  // namespace

TForm6::TForm6(DeviceLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("Form6"), QStringLiteral("Редактор разрешённых команд для номеров"),
                      QSize(760, 400), parent)
{
    // The zero labels are placeholders that SetNumber replaces as numbers arrive.
    sRadioGroup1 = new TsRadioGroup(QStringLiteral("Номера телефонов"),
                                    {QStringLiteral("1. 0000000000"), QStringLiteral("2. 0000000000"),
                                     QStringLiteral("3. 0000000000"), QStringLiteral("4. 0000000000"),
                                     QStringLiteral("5. 0000000000")},
                                    this);
    sRadioGroup1->setObjectName(QStringLiteral("sRadioGroup1"));
    sRadioGroup1->SetColumns(5);
    sRadioGroup1->setGeometry(8, 8, 744, 60);
    // The first number is preselected, so «Прочитать» works without picking one.
    sRadioGroup1->SetItemIndex(0);

    sListBox1 = new QListWidget(this);
    sListBox1->setObjectName(QStringLiteral("sListBox1"));
    sListBox1->setGeometry(8, 76, 744, 232);

    sEdit1 = new QLineEdit(this);
    sEdit1->setObjectName(QStringLiteral("sEdit1"));
    sEdit1->setGeometry(8, 316, 744, 24);

    sButton1 = Button(this, "sButton1", QStringLiteral("Прочитать"), QRect(8, 354, 120, 30));
    sButton2 = Button(this, "sButton2", QStringLiteral("Установить"), QRect(136, 354, 120, 30));

    // Each button and double-click handler is run inside RunGuarded.
    const auto on = [this](auto* sender, auto signal, void (TForm6::*handler)()) {
        connect(sender, signal, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    on(sButton1, &QPushButton::clicked, &TForm6::sButton1Click);
    on(sButton2, &QPushButton::clicked, &TForm6::sButton2Click);
    on(sListBox1, &QListWidget::itemDoubleClicked, &TForm6::sListBox1DblClick);
    connect(sEdit1, &QLineEdit::textChanged, this, &TForm6::RemoveLineBreaks);
    FollowExchange({sButton1, sButton2});
    // The numbers read so far, then every telephone reply.
    for (int i = 0; i < kPhoneCount; ++i)
        if (const auto digits = link.Device().Number(i))
            SetNumber(i, *digits);
    // Numbers read later keep updating the labels for as long as the window exists.
    connect(&link.Device(), &DeviceState::NumberRead, this, &TForm6::SetNumber);
}

void TForm6::FormShow()
{
    RefreshNumbers();
}

void TForm6::SetNumber(int index, const QString& digits)
{
    // For example, index 0 with digits "9001234567" becomes "1.  9001234567", the slot's number
    // being one-based.
    sRadioGroup1->SetItem(index, QString::number(index + 1) + QStringLiteral(".  ") + digits);
}

void TForm6::ParseAllowedCommands(const std::string& frame)
{
    // Frames that hold no list line are ignored.
    const auto line = AllowedCommandsLine(frame);
    if (!line)
        return;
    auto* item = new QListWidgetItem(FromWire(*line), sListBox1);
    // The shown text is for reading; the double-click builds the command from these stored bytes.
    item->setData(kLineBytesRole, QByteArray::fromStdString(*line));
    sListBox1->scrollToItem(item);
}

// The setText below fires textChanged again, but that second call finds no line breaks and returns
// at once.
void TForm6::RemoveLineBreaks()
{
    const QString text = sEdit1->text();
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return;
    // The cursor keeps its place among the characters that stay.
    const int cursor = sEdit1->cursorPosition();
    // For example, with "ab\ncd" and the cursor at 5, one break lies before the cursor, so it
    // lands at 4 in "abcd".
    const int removedBefore = text.left(cursor).count(QLatin1Char('\r')) + text.left(cursor).count(QLatin1Char('\n'));
    QString kept = text;
    kept.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    sEdit1->setText(kept);
    sEdit1->setCursorPosition(cursor - removedBefore);
}

void TForm6::sButton1Click()
{
    const int index = sRadioGroup1->ItemIndex();
    // The radio group reports a negative index when no number is selected; the request carries the
    // one-based number.
    if (index < 0) {
        Alerts::InputError(QStringLiteral("Не выбран номер телефона"), this);
        return;
    }
    link_.SendRequest(AllowedCommandsRequest(index + 1));
}

void TForm6::sButton2Click()
{
    // An empty command (or blanks alone) would go out as a bare checksum,
    // which is no command at all.
    if (sEdit1->text().trimmed().isEmpty()) {
        Alerts::InputError(QStringLiteral("Не указана команда для отправки"), this);
        return;
    }
    // The edit writes a number's list: "!RZCU", the number, the list. The
    // list passes the rules a saved copy's list is written by: another
    // command hidden in it ("j!RZSR5") would reach the device as well.
    const std::string command = ToWire(sEdit1->text());
    // The character right after the prefix is the number. A command that ends at the prefix gives
    // '\0', which then fails the range check. For example, "!RZCU3abc" gives '3'.
    const char number = command.size() > kAllowedWritePrefix.size() ? command[kAllowedWritePrefix.size()] : '\0';
    if (command.rfind(kAllowedWritePrefix, 0) != 0 || number < '1' || number > '5') {
        Alerts::InputError(QStringLiteral("Команда должна начинаться с «!RZCU» и номера телефона от 1 до 5"), this);
        return;
    }
    const std::string field(1, number);
    const std::string problem =
        FieldWriteProblem(SettingsGroupId::AllowedCommands, field, command.substr(kAllowedWritePrefix.size() + 1));
    if (!problem.empty()) {
        QString title = QString::fromStdString(FieldTitle(SettingsGroupId::AllowedCommands, field));
        // The field's title is capitalised only for the message.
        title[0] = title[0].toUpper();
        Alerts::InputError(title + QStringLiteral(": ") + QString::fromStdString(problem), this);
        return;
    }
    // The command goes out as typed, once its list has passed the field rules.
    link_.SendRequest(command);
}

void TForm6::sListBox1DblClick()
{
    const QListWidgetItem* item = sListBox1->currentItem();
    // Only a current item that is also selected is taken, so a double-click that leaves nothing
    // selected does nothing.
    if (!item || !item->isSelected())
        return;
    sEdit1->clear();
    // The edit line now holds the write command for this line; «Установить» checks it again before
    // it is sent.
    sEdit1->setText(FromWire(AllowedCommandsWrite(item->data(kLineBytesRole).toByteArray().toStdString())));
    sEdit1->setFocus();
}

}  // namespace rzk

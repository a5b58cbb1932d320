/*
 * FTP settings window with two separate exchanges, each with its own read and write buttons: the
 * "ftp" block in the left panel and the transfer modes in the right. Replies reach ParseFtpBlock
 * and ParseTransferModes, which set only the controls whose values came back. Both writes first
 * claim the shared reply target for kFtpWindow. The FTP write checks the edits in form order and
 * stops at the first problem, then tests each value against the device's field rules before
 * FtpWriteCommand builds the command. The two profile buttons only fill the settings edit; the
 * user sends it with a write.
 */
#include "ui/settings/ftp/ftp_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>

#include "link/device_link.h"
#include "link/wire_text.h"
#include "protocol/convert.h"
#include "protocol/dispatch.h"
#include "protocol/field_rules.h"
#include "protocol/tagged_block.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/geometry.h"
#include "ui/controls/group_box.h"
#include "ui/controls/radio_group.h"

namespace rzk {

// Public settings of the operators' Internet access points.
QString TNaFTP::MtsProfile()
{
    return QStringLiteral("bearer_type=gprs; access_point=internet.mts.ru; username=mts; password=mts");
}

// The two profiles use different layouts; each is placed into sEdit7 as it stands and sent as
// typed.
QString TNaFTP::MegafonProfile()
{
    return QStringLiteral("access_point=internet;username=gdata;password=gdata");
}

namespace {

// Shared by both panels' read and write buttons.
const QString kRead = QStringLiteral("Прочитать");
const QString kReadHint = QStringLiteral("Прочитать данные");
const QString kWrite = QStringLiteral("Установить");
const QString kWriteHint = QStringLiteral("Установить данные");

QLineEdit* Edit(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    return edit;
}

// An edit with its caption above it.
QLineEdit* Field(QWidget* parent, const char* name, const QString& caption, int x, int y, int width)
{
    // The caption is 18 high at y and the edit 24 high below it. For y 84 the edit spans 102 to
    // 126, and the next field starts at 134.
    Label(parent, nullptr, caption, QRect(x, y, width, 18));
    return Edit(parent, name, QRect(x, y + 18, width, 24));
}

// The first count characters of a text, a surrogate pair counting as one
// character: each becomes one byte of Windows-1251 on the wire ("?" for one
// it cannot write).
QString FirstCharacters(const QString& text, qsizetype count)
{
    // For "ab", a surrogate-pair character, then "c", with count 3: units grow 1, 2, 4, so the
    // first three characters are kept. A lone high surrogate counts as one character.
    qsizetype units = 0;
    for (qsizetype taken = 0; units < text.size() && taken < count; ++taken) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

}  // namespace

TNaFTP::TNaFTP(DeviceLink& link, QWidget* parent)
    : TSettingsWindow(link, QStringLiteral("NaFTP"), QStringLiteral("Параметры для работы с FTP"), QSize(800, 440),
                      parent)
{
    // A non-modal tool window, so the main window stays usable while it is open.
    setWindowFlag(Qt::Tool);
    setModal(false);
    BuildLayout();

    connect(sButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton1Click(); }); });
    connect(sButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton2Click(); }); });
    connect(sButton3, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton3Click(); }); });
    connect(sButton4, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton4Click(); }); });
    // The profile buttons only set text, so they run without RunGuarded and are not handed to
    // FollowExchange.
    connect(sButton5, &QPushButton::clicked, this, [this] { sButton5Click(); });
    connect(sButton6, &QPushButton::clicked, this, [this] { sButton6Click(); });
    FollowExchange({sButton1, sButton2, sButton3, sButton4});
}

void TNaFTP::BuildLayout()
{
    sPanel1 = Group(this, "sPanel1", QStringLiteral("Доступ к FTP серверу"), QRect(8, 8, 470, 424));
    QWidget* left = sPanel1;
    sRadioGroup4 = RadioGroup(left, "sRadioGroup4", QStringLiteral("Передача состояния на FTP"),
                              {QStringLiteral("Запретить"), QStringLiteral("Разрешить")}, QRect(12, 24, 446, 52));
    sRadioGroup4->SetColumns(2);
    sEdit1 = Field(left, "sEdit1", QStringLiteral("Интервал передачи в минутах"), 12, 84, 446);
    // The fixed widths narrow the interval and name edits below their 446-wide captions.
    sEdit1->setFixedWidth(120);
    sEdit2 = Field(left, "sEdit2", QStringLiteral("Название устройства (10 символов. Латинские буквы и цифры)"), 12,
                   134, 446);
    sEdit2->setFixedWidth(200);
    sEdit3 = Field(left, "sEdit3", QStringLiteral("Адрес FTP - сервера"), 12, 184, 320);
    sEdit4 = Field(left, "sEdit4", QStringLiteral("Порт"), 344, 184, 114);
    sEdit5 = Field(left, "sEdit5", QStringLiteral("Логин"), 12, 234, 218);
    sEdit6 = Field(left, "sEdit6", QStringLiteral("Пароль"), 240, 234, 218);
    sEdit8 = Field(left, "sEdit8", QStringLiteral("Папка (можно не указывать)"), 12, 284, 446);
    Label(left, nullptr, QStringLiteral("Настройки GPRS ОПСОС"), QRect(12, 338, 250, 18));
    sButton5 = Button(left, "sButton5", QStringLiteral("МТС"), QRect(300, 334, 76, 24), QStringLiteral("Код для МТС"));
    sButton6 =
        Button(left, "sButton6", QStringLiteral("Мег"), QRect(382, 334, 76, 24), QStringLiteral("Код для Мегафон"));
    sEdit7 = Edit(left, "sEdit7", QRect(12, 360, 446, 24));
    sButton1 = Button(left, "sButton1", kRead, QRect(232, 390, 110, 28), kReadHint);
    sButton2 = Button(left, "sButton2", kWrite, QRect(348, 390, 110, 28), kWriteHint);

    sPanel2 = Group(this, "sPanel2", QStringLiteral("Параметры передачи"), QRect(486, 8, 306, 424));
    QWidget* right = sPanel2;
    sRadioGroup1 = RadioGroup(right, "sRadioGroup1", QString(),
                              {QStringLiteral("Передача по всем изменениям"), QStringLiteral("Передача по авариям")},
                              QRect(12, 24, 282, 64));
    sRadioGroup2 =
        RadioGroup(right, "sRadioGroup2", QString(),
                   {QStringLiteral("Запретить передачу на ftp"), QStringLiteral("Разрешить передачу на ftp")},
                   QRect(12, 96, 282, 64));
    sRadioGroup3 =
        RadioGroup(right, "sRadioGroup3", QStringLiteral("вызов на аварийный номер"),
                   {QStringLiteral("Запретить передачу по csd"), QStringLiteral("Разрешить передачу по csd")},
                   QRect(12, 168, 282, 76));
    sRadioGroup5 = RadioGroup(right, "sRadioGroup5", QStringLiteral("Использовать csd как резервный"),
                              {QStringLiteral("Запретить"), QStringLiteral("Разрешить")}, QRect(12, 252, 282, 76));
    sButton3 = Button(right, "sButton3", kRead, QRect(12, 390, 135, 28), kReadHint);
    sButton4 = Button(right, "sButton4", kWrite, QRect(159, 390, 135, 28), kWriteHint);

    // Tab follows the form: the left panel top to bottom, then the right.
    QList<QWidget*> chain;
    // The chain lists the controls in form order, and setTabOrder links each one to the next. The
    // right panel's groups follow in the order 1, 2, 3, 5.
    for (int i = 0; i < sRadioGroup4->ItemCount(); ++i)
        chain << sRadioGroup4->Button(i);
    chain << sEdit1 << sEdit2 << sEdit3 << sEdit4 << sEdit5 << sEdit6 << sEdit8 << sButton5 << sButton6 << sEdit7
          << sButton1 << sButton2;
    for (TsRadioGroup* group : {sRadioGroup1, sRadioGroup2, sRadioGroup3, sRadioGroup5})
        for (int i = 0; i < group->ItemCount(); ++i)
            chain << group->Button(i);
    chain << sButton3 << sButton4;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TNaFTP::FormShow()
{
    // sRadioGroup5 is not in this list and keeps its selection from one showing to the next.
    for (TsRadioGroup* group : {sRadioGroup1, sRadioGroup2, sRadioGroup3, sRadioGroup4})
        group->SetItemIndex(-1);
    for (QLineEdit* edit : {sEdit1, sEdit2, sEdit3, sEdit4, sEdit5, sEdit6, sEdit7, sEdit8})
        edit->clear();
}

void TNaFTP::ClaimSharedReplies()
{
    // The shared target changes only when the link can send; otherwise the previous active window
    // stays.
    if (link_.CanSend())
        link_.Shared().activeWindow = kFtpWindow;
}

void TNaFTP::sButton1Click()
{
    SendBlockRequest(kFtpWindow, BlockReadRequest("ftp"));
}

void TNaFTP::sButton2Click()
{
    // The claim comes before the checks, so it still holds when the collection below refuses the
    // write.
    ClaimSharedReplies();
    const auto texts = CollectFtpBlock();
    if (!texts)
        return;
    SendBlockRequest(kFtpWindow, FtpWriteCommand(*texts));
}

void TNaFTP::sButton3Click()
{
    // The transfer modes are read with fixed request text rather than BlockReadRequest.
    SendBlockRequest(kFtpWindow, std::string(kTransferModesRead));
}

void TNaFTP::sButton4Click()
{
    ClaimSharedReplies();
    // The check order 1, 2, 3, 5 is also the order of modes, and the order ParseTransferModes
    // fills. The first group without a choice stops the write.
    const struct {
        TsRadioGroup* group;
        QString message;
    } checks[] = {
        {sRadioGroup1, QStringLiteral("Не выбран режим передачи")},
        {sRadioGroup2, QStringLiteral("Не выбрано разрешение передачи")},
        {sRadioGroup3, QStringLiteral("Не указан режим \"вызов на аварийный номер\"")},
        {sRadioGroup5, QStringLiteral("Не указан режим использования резервного канала\"")},
    };
    std::array<int, 4> modes{};
    for (std::size_t i = 0; i < std::size(checks); ++i) {
        if (checks[i].group->ItemIndex() < 0) {
            Alerts::InputError(checks[i].message, this);
            return;
        }
        // Each mode is the chosen item's index, 0 for the first option and 1 for the second.
        modes[i] = checks[i].group->ItemIndex();
    }
    SendBlockRequest(kFtpWindow, TransferModesCommand(modes));
}

void TNaFTP::sButton5Click()
{
    sEdit7->setText(MtsProfile());
}

void TNaFTP::sButton6Click()
{
    sEdit7->setText(MegafonProfile());
}

std::optional<FtpTexts> TNaFTP::CollectFtpBlock()
{
    // Shows the message and returns an empty result, so each failed check ends the collection with
    // one line.
    const auto refuse = [this](const char* message) {
        Alerts::InputError(QString::fromUtf8(message), this);
        return std::nullopt;
    };
    // An empty edit or a non-integer fails, so "", "abc" and "12a" are all refused.
    const auto isNumber = [](const QLineEdit* edit) {
        int value = 0;
        return TryStrToInt(ToWire(edit->text()), value);
    };
    if (sRadioGroup4->ItemIndex() < 0)
        return refuse("Не выбран режим периодической передачи состояния");
    if (!isNumber(sEdit1))
        return refuse("Не указан интервал передачи");
    if (sEdit2->text().isEmpty())
        return refuse("Не указано название устройства");
    // The device keeps a name of 10 bytes: a longer one is cut in the edit,
    // so that what is shown is what is written.
    if (ToWire(sEdit2->text()).size() > kFtpNameBytes)
        sEdit2->setText(FirstCharacters(sEdit2->text(), kFtpNameBytes));
    if (sEdit3->text().isEmpty())
        return refuse("Не указан адрес ФТП");
    if (!isNumber(sEdit4))
        return refuse("Не указан порт");
    if (sEdit5->text().isEmpty())
        return refuse("Не указан логин пользователя");
    if (sEdit6->text().isEmpty())
        return refuse("Не указан пароль пользователя");
    // The folder edit sEdit8 is never checked and may be left empty.
    if (sEdit7->text().isEmpty())
        return refuse("Не заданы команды настройки");

    FtpTexts t;
    // The radio index gives "0" to forbid or "1" to allow.
    t.enable = std::to_string(sRadioGroup4->ItemIndex());
    t.period = ToWire(sEdit1->text());
    t.name = ToWire(sEdit2->text());
    t.folder = ToWire(sEdit8->text());
    t.host = ToWire(sEdit3->text());
    t.port = ToWire(sEdit4->text());
    t.profile = ToWire(sEdit7->text());
    t.user = ToWire(sEdit5->text());
    t.pass = ToWire(sEdit6->text());

    // Each value as the device's rules take it (the same rules a saved copy
    // is written by): a "<" in a name would open a tag inside the block.
    const struct {
        const char* field;
        const std::optional<std::string>& value;
        QLineEdit* edit;
        QString caption;
    } fields[] = {
        {"period", t.period, sEdit1, QStringLiteral("Интервал передачи в минутах")},
        {"name", t.name, sEdit2, QStringLiteral("Название устройства")},
        {"folder", t.folder, sEdit8, QStringLiteral("Папка")},
        {"host", t.host, sEdit3, QStringLiteral("Адрес FTP - сервера")},
        {"port", t.port, sEdit4, QStringLiteral("Порт")},
        {"profile", t.profile, sEdit7, QStringLiteral("Настройки GPRS ОПСОС")},
        {"user", t.user, sEdit5, QStringLiteral("Логин")},
        {"pass", t.pass, sEdit6, QStringLiteral("Пароль")},
    };
    // The first value that breaks a rule shows its caption with the problem and moves focus to its
    // edit. Every value was set above, so each dereference is filled.
    for (const auto& f : fields) {
        const std::string problem = FieldWriteProblem(SettingsGroupId::Ftp, f.field, *f.value);
        if (!problem.empty()) {
            Alerts::InputError(QStringLiteral("Поле «%1»: %2").arg(f.caption, QString::fromStdString(problem)), this);
            f.edit->setFocus();
            return std::nullopt;
        }
    }
    return t;
}

void TNaFTP::ParseFtpBlock(const std::string& frame)
{
    // Every field is optional: one the reply lacks leaves its control untouched.
    const FtpTexts t = ParseFtpReply(frame);
    // Converted before anything is applied: a value that is no number stops
    // the whole block here.
    if (t.enable)
        sRadioGroup4->SetItemIndex(StrToInt(*t.enable));
    const std::pair<const std::optional<std::string>*, QLineEdit*> fields[] = {
        {&t.period, sEdit1},  {&t.name, sEdit2}, {&t.host, sEdit3}, {&t.port, sEdit4},
        {&t.profile, sEdit7}, {&t.user, sEdit5}, {&t.pass, sEdit6}, {&t.folder, sEdit8},
    };
    // Only present values are written, converted from the wire encoding.
    for (const auto& [value, edit] : fields)
        if (*value)
            edit->setText(FromWire(**value));
}

void TNaFTP::ParseTransferModes(const std::string& frame)
{
    TsRadioGroup* const groups[] = {sRadioGroup1, sRadioGroup2, sRadioGroup3, sRadioGroup5};
    const std::vector<int> digits = TransferModeDigits(frame);
    // Digit i goes to group i in the order 1, 2, 3, 5. With two digits only sRadioGroup1 and
    // sRadioGroup2 change.
    for (std::size_t i = 0; i < digits.size(); ++i)
        groups[i]->SetItemIndex(digits[i]);
}

}  // namespace rzk

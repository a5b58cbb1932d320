// The six-well window's designer controls at their places: telephone numbers
// and the two pressure sensors with the mode on the left, the level grid, the
// automatic control and the inputs in use on the right, the buttons below.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "ui/controls/geometry.h"
#include "ui/controls/group_box.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/radio_group.h"
#include "ui/settings/six_wells/digit_edit.h"
#include "ui/settings/six_wells/six_well_window.h"

namespace rzk {

namespace {

// The designer's width of the window's right column and of the level edits;
// both grow when the edits' font needs more room for a level.
constexpr int kRightColumn = 392;
constexpr int kLevelWidth = 36;
// The level edits take any number of digits; the grid is laid out to show a
// level of up to five digits (99999 cm) whole.
constexpr int kLevelDigitsShown = 5;

const QString kPhoneMask = QStringLiteral("!\\8\\(999\\)999-99-99;0;*");
const QString kSensorMask = QStringLiteral("0,00;0;*");

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

TDigitEdit* LevelEdit(QWidget* parent, const char* name)
{
    auto* edit = new TDigitEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

QLabel* CentredLabel(QWidget* parent, const QString& text, const QRect& geometry)
{
    QLabel* label = Label(parent, nullptr, text, geometry);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* UnderlinedLabel(QWidget* parent, const QString& text, const QRect& geometry)
{
    QLabel* label = Label(parent, nullptr, text, geometry);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

// The red rectangle that frames the emergency column of the level grid.
void RedFrame(QWidget* parent, const QRect& geometry)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(1);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    frame->setPalette(palette);
    frame->setGeometry(geometry);
    frame->lower();
}

}  // namespace

void TForm7::CreateControls()
{
    // Telephone numbers: each edit with its caption to the right.
    TsGroupBox* numbers = Group(this, nullptr, QStringLiteral("Номера телефонов"), QRect(8, 8, 384, 184));
    const struct {
        TsMaskEdit** edit;
        const char* name;
        QString caption;
    } phones[] = {
        {&sMaskEdit33, "sMaskEdit33", QStringLiteral("РЗК №2 (скв.№2, скв.№5)")},
        {&sMaskEdit32, "sMaskEdit32", QStringLiteral("РЗК №3 (скв.№3, скв.№6)")},
        {&sMaskEdit31, "sMaskEdit31", QStringLiteral("номер рзк на башне")},
        {&sMaskEdit30, "sMaskEdit30", QStringLiteral("SMS-управление (0-любой)")},
        {&sMaskEdit29, "sMaskEdit29", QStringLiteral("CSD-контр./упр. (0-любой)")},
    };
    for (int i = 0; i < 5; ++i) {
        const int top = 28 + 30 * i;
        *phones[i].edit = MaskEdit(numbers, phones[i].name, kPhoneMask, QRect(12, top, 140, 24));
        phoneCaptions_[static_cast<std::size_t>(i)] =
            Label(numbers, nullptr, phones[i].caption, QRect(160, top + 2, 218, 20));
    }

    // The two pressure sensors, each with its "Активный" box.
    TsGroupBox* sensor1 = Group(this, nullptr, QStringLiteral("Датчик №1"), QRect(8, 198, 188, 60));
    sMaskEdit34 = MaskEdit(sensor1, "sMaskEdit34", kSensorMask, QRect(12, 26, 56, 24));
    sCheckBox18 = CheckBox(sensor1, "sCheckBox18", QStringLiteral("Активный"), QRect(80, 28, 100, 20));
    TsGroupBox* sensor2 = Group(this, nullptr, QStringLiteral("Датчик №2"), QRect(204, 198, 188, 60));
    sMaskEdit35 = MaskEdit(sensor2, "sMaskEdit35", kSensorMask, QRect(12, 26, 56, 24));
    sCheckBox19 = CheckBox(sensor2, "sCheckBox19", QStringLiteral("Активный"), QRect(80, 28, 100, 20));
    sensorGroups_ = {sensor1, sensor2};

    sRadioGroup13 = new TsRadioGroup(this);
    sRadioGroup13->setObjectName(QStringLiteral("sRadioGroup13"));
    sRadioGroup13->setTitle(QStringLiteral("Режим"));
    sRadioGroup13->SetItems({QStringLiteral("Скважина"), QStringLiteral("Башня")});
    sRadioGroup13->setGeometry(8, 264, 188, 72);

    sCheckBox20 = CheckBox(this, "sCheckBox20", QStringLiteral("Отправлять СМС"), QRect(214, 280, 170, 20));
    sCheckBox21 = CheckBox(this, "sCheckBox21", QStringLiteral("Ротация"), QRect(214, 308, 170, 20));

    // Levels in centimetres: wells 1 to 6 and the emergency column, upper
    // row above the lower one. The columns are as wide as an edit needs to
    // show a level whole, and the right column widens with them.
    TsGroupBox* levels = Group(this, nullptr, QStringLiteral("Уровни (См)"), QRect(404, 8, kRightColumn, 108));
    Label(levels, nullptr, QStringLiteral("Верхний"), QRect(8, 46, 70, 20));
    Label(levels, nullptr, QStringLiteral("Нижний"), QRect(8, 76, 70, 20));
    QLineEdit** upper[] = {&sEdit9, &sEdit11, &sEdit14, &sEdit16, &sEdit18, &sEdit19, &sEdit22};
    QLineEdit** lower[] = {&sEdit10, &sEdit12, &sEdit13, &sEdit15, &sEdit17, &sEdit20, &sEdit21};
    const char* upperNames[] = {"sEdit9", "sEdit11", "sEdit14", "sEdit16", "sEdit18", "sEdit19", "sEdit22"};
    const char* lowerNames[] = {"sEdit10", "sEdit12", "sEdit13", "sEdit15", "sEdit17", "sEdit20", "sEdit21"};
    int levelWidth = kLevelWidth;
    for (int col = 0; col < 7; ++col) {
        TDigitEdit* up = LevelEdit(levels, upperNames[col]);
        levelWidth = std::max(levelWidth, up->WidthToShow(kLevelDigitsShown));
        *upper[col] = up;
        *lower[col] = LevelEdit(levels, lowerNames[col]);
    }
    const int pitch = levelWidth + 4;
    const int emergencyLeft = 84 + pitch * 6 + 16;
    for (int col = 0; col < 7; ++col) {
        const int left = col < 6 ? 84 + pitch * col : emergencyLeft;
        CentredLabel(levels, col < 6 ? QString::number(col + 1) : QStringLiteral("Авария"),
                     QRect(left - 12 + (levelWidth - kLevelWidth) / 2, 22, 58, 18));
        (*upper[col])->setGeometry(left, 44, levelWidth, 24);
        (*lower[col])->setGeometry(left, 74, levelWidth, 24);
    }
    RedFrame(levels, QRect(emergencyLeft - 14, 18, levelWidth + 26, 86));
    const int rightColumn = std::max(kRightColumn, emergencyLeft + levelWidth + 16);
    levels->resize(rightColumn, levels->height());
    const int grown = rightColumn - kRightColumn;

    // Automatic control: the two wells of each RZK under its underlined name.
    TsGroupBox* automatic = Group(this, nullptr, QStringLiteral("Авто-управление"), QRect(404, 122, rightColumn, 98));
    const struct {
        QString rzk;
        QCheckBox** first;
        const char* firstName;
        QString firstCaption;
        QCheckBox** second;
        const char* secondName;
        QString secondCaption;
    } rzks[] = {
        {QStringLiteral("РЗК №1"), &sCheckBox22, "sCheckBox22", QStringLiteral("Скважина №1"), &sCheckBox25,
         "sCheckBox25", QStringLiteral("Скважина №4")},
        {QStringLiteral("РЗК №2"), &sCheckBox23, "sCheckBox23", QStringLiteral("Скважина №2"), &sCheckBox26,
         "sCheckBox26", QStringLiteral("Скважина №5")},
        {QStringLiteral("РЗК №3"), &sCheckBox24, "sCheckBox24", QStringLiteral("Скважина №3"), &sCheckBox27,
         "sCheckBox27", QStringLiteral("Скважина №6")},
    };
    for (int i = 0; i < 3; ++i) {
        const int left = 12 + 126 * i;
        UnderlinedLabel(automatic, rzks[i].rzk, QRect(left, 22, 120, 18));
        *rzks[i].first = CheckBox(automatic, rzks[i].firstName, rzks[i].firstCaption, QRect(left, 44, 120, 20));
        *rzks[i].second = CheckBox(automatic, rzks[i].secondName, rzks[i].secondCaption, QRect(left, 68, 120, 20));
    }

    // Discrete inputs in use, in the block's order, column by column.
    TsGroupBox* inputs = Group(this, nullptr, QStringLiteral("Активность входов"), QRect(404, 226, rightColumn, 110));
    const struct {
        QCheckBox** box;
        const char* name;
        QString caption;
    } discrete[] = {
        {&sCheckBox28, "sCheckBox28", QStringLiteral("Авария 1")},
        {&sCheckBox29, "sCheckBox29", QStringLiteral("Авария 2")},
        {&sCheckBox30, "sCheckBox30", QStringLiteral("Работа 1")},
        {&sCheckBox31, "sCheckBox31", QStringLiteral("Работа 2")},
        {&sCheckBox32, "sCheckBox32", QStringLiteral("Клапан")},
        {&sCheckBox33, "sCheckBox33", QStringLiteral("Охрана")},
        {&sCheckBox34, "sCheckBox34", QStringLiteral("Питание")},
    };
    for (int i = 0; i < 7; ++i) {
        const int column = i < 4 ? i / 2 : 2;
        const int row = i < 4 ? i % 2 : i - 4;
        *discrete[i].box =
            CheckBox(inputs, discrete[i].name, discrete[i].caption, QRect(12 + 126 * column, 26 + 26 * row, 120, 20));
    }

    // The button panel, the buttons at its right end.
    const int width = 804 + grown;
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(0, 346, width, 50);
    sButton37 = Button(panel, "sButton37", QStringLiteral("Прочитать"), QRect(432 + grown, 10, 112, 30));
    sButton38 = Button(panel, "sButton38", QStringLiteral("Установить"), QRect(558 + grown, 10, 112, 30));
    sButton39 = Button(panel, "sButton39", QStringLiteral("Выход"), QRect(684 + grown, 10, 112, 30));
    setFixedSize(width, height());
}

}  // namespace rzk

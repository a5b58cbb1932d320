/*
 * Builds and runs the "Режим работы" group: a combo box of the operating modes, which starts with
 * no selection, and a button that writes the chosen mode. deviceIndex_ holds the mode as the
 * device last reported it. Changed compares the box against it, and every index change, by the
 * user or by a reply, redraws the changed mark. A reply passed to SetOperatingMode always moves
 * the baseline, but it changes the box only while the user has no unwritten choice. FitModeRow
 * squeezes the label, box and button into the group's fixed width.
 */
#include "ui/main/mode_panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <string>

#include "link/device_link.h"
#include "protocol/shown_values.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/changed_mark.h"
#include "ui/controls/geometry.h"
#include "ui/controls/group_box.h"
#include "ui/controls/link_buttons.h"

namespace rzk {

TModePanel::TModePanel(QWidget* form, DeviceLink& link) : QObject(form), form_(form), link_(link)
{
    setObjectName(QStringLiteral("ModePanel"));
    sGroupBox2 = Group(form, "sGroupBox2", QStringLiteral("Режим работы"), QRect(232, 36, 321, 66));
    sLabel2 = Label(sGroupBox2, "sLabel2", QStringLiteral("Передача при"), QRect(6, 32, 97, 18));
    sComboBox2 = new QComboBox(sGroupBox2);
    sComboBox2->setObjectName(QStringLiteral("sComboBox2"));
    sComboBox2->setGeometry(104, 28, 128, 25);
    sComboBox2->setToolTip(QStringLiteral("Режим работы РЗК"));
    for (std::string_view name : kOperatingModeNames)
        sComboBox2->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // No selection equals the initial deviceIndex_ of -1, so the box starts unmarked.
    sComboBox2->setCurrentIndex(-1);
    sButton5 = Button(sGroupBox2, "sButton5", QStringLiteral("Установить"), QRect(235, 27, 81, 27),
                      QStringLiteral("Установить режим работы"));
    FitModeRow();

    connect(sButton5, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton5Click(); }); });
    // SetOperatingMode's setCurrentIndex also triggers this, so the mark follows both user and
    // reply changes.
    connect(sComboBox2, &QComboBox::currentIndexChanged, this, [this] { UpdateMark(); });
    FollowExchange(link_, {sButton5});
}

void TModePanel::FitModeRow()
{
    // The row is narrower than the label, the longest mode and the button side
    // by side: the label takes two lines ("Передача" over "при"), the box
    // takes the room that frees, and should that still be short, its font
    // steps down until the longest mode shows whole in the closed box.
    const int right = sButton5->geometry().left() - 3;
    int labelWidth = 0;
    for (const QString& word : sLabel2->text().split(QLatin1Char(' ')))
        labelWidth = std::max(labelWidth, sLabel2->fontMetrics().horizontalAdvance(word) + 2);
    sLabel2->setWordWrap(true);
    sLabel2->setGeometry(6, 24, labelWidth, 34);
    // The box starts 2 px after the label.
    const int left = 6 + labelWidth + 2;
    QString longest;
    for (int i = 0; i < sComboBox2->count(); ++i)
        if (sComboBox2->itemText(i).size() > longest.size())
            longest = sComboBox2->itemText(i);
    // What the box needs beside its text (frame, margins, arrow) stays.
    const int listWidth = sComboBox2->minimumSizeHint().width();
    const int chrome = listWidth - sComboBox2->fontMetrics().horizontalAdvance(longest);
    QFont font = sComboBox2->font();
    // The loop stops at 9 px even when the text still does not fit. A font with no pixel size
    // reports -1, and then no step is taken.
    while (QFontMetrics(font).horizontalAdvance(longest) > right - left - chrome && font.pixelSize() > 9)
        font.setPixelSize(font.pixelSize() - 1);
    sComboBox2->setFont(font);
    sComboBox2->setGeometry(left, 28, right - left, 25);
    // The open list keeps at least the width the box needed at its starting font.
    sComboBox2->view()->setMinimumWidth(listWidth);
}

void TModePanel::Clear()
{
    deviceIndex_ = -1;
    sComboBox2->setCurrentIndex(-1);
    UpdateMark();
}

bool TModePanel::Changed() const
{
    // Both values use -1 for "nothing selected", so an empty box matches an unread device.
    return sComboBox2->currentIndex() != deviceIndex_;
}

void TModePanel::UpdateMark()
{
    SetChangedMark(sComboBox2, Changed());
}

void TModePanel::SetOperatingMode(int index)
{
    // An index outside the list, such as 7 with five modes, becomes -1 and clears the selection.
    const int item = index >= 0 && index < sComboBox2->count() ? index : -1;
    // Changed must be evaluated before the baseline moves. If the device had 1, the user picked 2
    // and the reply says 3, the box keeps 2 and stays marked against the new baseline 3.
    const bool keep = Changed();
    deviceIndex_ = item;
    if (!keep)
        sComboBox2->setCurrentIndex(item);
    UpdateMark();
}

void TModePanel::sButton5Click()
{
    link_.Shared().activeWindow = kMainWindow;
    const int index = sComboBox2->currentIndex();
    // With no mode chosen, the user gets an input alert and nothing is sent.
    if (index < 0) {
        Alerts::InputError(QStringLiteral("Не выбран режим"), form_);
        return;
    }
    // The index goes out as decimal text. The baseline is not touched here, so the mark stays
    // until a reply calls SetOperatingMode.
    link_.SendRequest("!RZSR" + std::to_string(index));
}

}  // namespace rzk

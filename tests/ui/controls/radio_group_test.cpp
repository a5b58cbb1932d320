/*
 * Checks TsRadioGroup, a titled group of radio buttons driven by an item index. SetItemIndex and
 * user clicks select a button, ItemIndex reads the selection back, and ItemIndexChanged reports
 * each real change of the index. Items can be replaced as a whole list or one caption at a time,
 * and the buttons are laid out in a set number of columns. Out-of-range indices are clamped rather
 * than refused, and -1 stands for no selection.
 */
#include "ui/controls/radio_group.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/controls/qstring_print.h"

namespace rzk {
namespace {

TEST(RadioGroup, ItemIndexIsClampedToTheItems)
{
    struct Case {
        int items;
        int set;
        int expected;
    };
    // A device digit 0 selects the first of two items, any larger digit the second.
    const Case cases[] = {{2, 0, 0}, {2, 1, 1}, {2, 7, 1},  {2, 9, 1},  {2, -1, -1}, {2, -5, -1},
                          {4, 3, 3}, {4, 4, 3}, {0, 0, -1}, {0, 3, -1}, {1, 2, 0}};
    // Per the cases, an index past the items selects the last one, any negative index clears the
    // selection to -1, and with no items every index reads back as -1. Each button must be checked
    // exactly when it is the expected one.
    for (const Case& c : cases) {
        QStringList items;
        for (int i = 0; i < c.items; ++i)
            items << QStringLiteral("item %1").arg(i);
        TsRadioGroup group("g", items);
        group.SetItemIndex(c.set);
        EXPECT_EQ(group.ItemIndex(), c.expected) << c.items << " items, set " << c.set;
        for (int i = 0; i < c.items; ++i)
            EXPECT_EQ(group.Button(i)->isChecked(), i == c.expected) << c.items << " items, set " << c.set;
    }
}

TEST(RadioGroup, ClearingUnchecksEveryButton)
{
    TsRadioGroup group("Режим", {"Скважина", "Башня"});
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(1);
    ASSERT_TRUE(group.Button(1)->isChecked());
    // Setting -1 after a selection must uncheck both buttons rather than leave the last one
    // checked.
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_FALSE(group.Button(0)->isChecked());
    EXPECT_FALSE(group.Button(1)->isChecked());
    // The buttons stay exclusive for the user after clearing.
    QTest::mouseClick(group.Button(0), Qt::LeftButton);
    QTest::mouseClick(group.Button(1), Qt::LeftButton);
    // Button 0 being unchecked after the click on button 1 shows the group is still exclusive.
    EXPECT_FALSE(group.Button(0)->isChecked());
    EXPECT_EQ(group.ItemIndex(), 1);
}

TEST(RadioGroup, ChangedSignalFollowsEveryChangeOfTheIndex)
{
    TsRadioGroup group("Количество насосов", {"1 насос", "2 насоса"});
    QSignalSpy spy(&group, &TsRadioGroup::ItemIndexChanged);
    group.SetItemIndex(0);                               // by the program
    group.SetItemIndex(0);                               // no change: no signal
    QTest::mouseClick(group.Button(1), Qt::LeftButton);  // by the user
    QTest::mouseClick(group.Button(1), Qt::LeftButton);  // the selected one again: stays selected
    group.SetItemIndex(-1);                              // cleared
    // Only the first setting, the user's click on the other button and the clearing change the
    // index, giving three signals that carry 0, 1 and -1.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(2).at(0).toInt(), -1);
}

TEST(RadioGroup, ItemCaptionsChangeAtRunTime)
{
    TsRadioGroup group("Номера телефонов",
                       {"1. 0000000000", "2. 0000000000", "3. 0000000000", "4. 0000000000", "5. 0000000000"});
    group.SetItemIndex(0);
    group.SetItem(2, "3.  9123456789");
    group.SetItem(5, "6.  x");   // outside the items: ignored
    group.SetItem(-1, "0.  x");  // likewise
    // Replacing a caption changes both the item list and the button text, and it leaves the count
    // and the selection as they were.
    EXPECT_EQ(group.Item(2), "3.  9123456789");
    EXPECT_EQ(group.Button(2)->text(), "3.  9123456789");
    EXPECT_EQ(group.ItemCount(), 5);
    EXPECT_EQ(group.ItemIndex(), 0);
}

TEST(RadioGroup, FewerItemsClampTheIndex)
{
    TsRadioGroup group("g", {"a", "b", "c"});
    group.SetItemIndex(2);
    QSignalSpy spy(&group, &TsRadioGroup::ItemIndexChanged);
    group.SetItems({"x", "y"});
    // Shrinking from three items to two moves the selected index 2 to the last item, 1, and emits
    // the change once.
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Button(1)->isChecked());
    EXPECT_EQ(spy.count(), 1);
    group.SetItems({});
    // With no items the index is -1, and Button returns nullptr for an index that has no button.
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.Button(0), nullptr);
}

TEST(RadioGroup, ColumnsAreFilledTopToBottomThenLeftToRight)
{
    TsRadioGroup group("g", {"1", "2", "3", "4", "5"});
    group.SetColumns(5);
    group.resize(500, 60);
    group.show();
    // processEvents lets the layout place the buttons before their positions are read.
    QApplication::processEvents();
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(group.Button(i)->y(), group.Button(0)->y()) << i;
        EXPECT_GT(group.Button(i)->x(), group.Button(i - 1)->x()) << i;
    }

    group.SetColumns(2);  // three in the first column, two in the second
    group.resize(300, 120);
    QApplication::processEvents();
    EXPECT_EQ(group.Button(1)->x(), group.Button(0)->x());
    EXPECT_EQ(group.Button(2)->x(), group.Button(0)->x());
    EXPECT_GT(group.Button(1)->y(), group.Button(0)->y());
    EXPECT_GT(group.Button(2)->y(), group.Button(1)->y());
    EXPECT_GT(group.Button(3)->x(), group.Button(0)->x());
    EXPECT_EQ(group.Button(3)->y(), group.Button(0)->y());
    EXPECT_EQ(group.Button(4)->y(), group.Button(1)->y());

    group.SetColumns(0);
    // A column count below one is stored as one.
    EXPECT_EQ(group.Columns(), 1);
}

}  // namespace
}  // namespace rzk

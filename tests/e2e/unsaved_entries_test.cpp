// Entries the user has made on the main window and not written yet survive
// the telephone refresh of a settings window, which still shows the device's
// own values; only the user's "Прочитать данные" replaces them.
#include <QListWidget>

#include "e2e/program_fixture.h"
#include "ui/settings/drainage/drainage_window.h"

namespace rzk::e2e {
namespace {

bool Marked(const QWidget* field)
{
    return field->property("changed").toBool();
}

QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

TEST_F(ProgramTest, DrainageWindowRefreshKeepsUnsavedEntriesUntilTheUsersRead)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    TForm5* form5 = &program_->Drainage();
    ASSERT_NE(form5, nullptr);

    // The user types number 4 and adds a unit, and writes neither.
    Edit("sMaskEdit6")->SetText(QStringLiteral("9164445566"));
    AddDevice(0, 1, QStringLiteral("077"));
    ASSERT_EQ(LastDeviceRow(), 3);
    ASSERT_TRUE(Marked(Edit("sMaskEdit6")));
    ASSERT_TRUE(CellMarked(3, 3));

    // Meanwhile the device got other numbers and another unit.
    sim_->Update([](sim::DeviceState& s) {
        s.phones[0] = "8916000112210";
        s.phones[3] = "84957654321";
        s.table = "00122"
                  "50002"
                  "00342";
    });

    // "Режим дренажа": the window refreshes the numbers ("!RZSf", then the
    // table); it is closed once that exchange is over.
    const int tableReads = CommandCount("!RZSc");
    const auto sentBefore = static_cast<std::ptrdiff_t>(sim_->CommandLog().size());
    QTimer closer;
    closer.setInterval(50);
    int ticks = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!form5->isVisible())
            return;
        const bool refreshed = CommandCount("!RZSc") > tableReads && form_->Link().State() == LinkState::Idle;
        if (refreshed || ++ticks > 200)
            form5->reject();
    });
    closer.start();
    Click("sButton17");
    closer.stop();
    ASSERT_GT(CommandCount("!RZSc"), tableReads) << Commands();
    const std::vector<std::string> all = CommandTexts();
    const std::vector<std::string> refresh(all.begin() + sentBefore, all.begin() + sentBefore + 2);
    EXPECT_EQ(refresh, (std::vector<std::string>{"!RZSf", "!RZSc"})) << Commands();

    // The drainage window shows the device's numbers and type-0 units ...
    const auto labels = form5->NumberLabels();
    EXPECT_EQ(labels[0]->text(), QStringLiteral("1)  9160001122"));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("2)  9987654321"));
    EXPECT_EQ(labels[3]->text(), QStringLiteral("4)  4957654321"));
    EXPECT_EQ(Items(form5->findChild<QListWidget*>(QStringLiteral("sCheckListBox1"))),
              (QStringList{QStringLiteral("Кордак 3м № 012"), QStringLiteral("Кордак 3м № 034")}));

    // ... while the main window keeps what the user entered, still marked; a
    // number the user did not touch follows the device.
    EXPECT_EQ(Edit("sMaskEdit6")->Text(), QStringLiteral("9164445566"));
    EXPECT_TRUE(Marked(Edit("sMaskEdit6")));
    EXPECT_EQ(Edit("sMaskEdit3")->Text(), QStringLiteral("9160001122"));
    EXPECT_FALSE(Marked(Edit("sMaskEdit3")));
    EXPECT_EQ(LastDeviceRow(), 3);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("Кордак 3М"));
    EXPECT_EQ(Cell(3, 3), QStringLiteral("077"));
    for (int col = 0; col < 4; ++col)
        EXPECT_TRUE(CellMarked(3, col)) << col;

    // "Прочитать данные" is the user's own read: everything shows the device.
    Click("sButton2");
    ASSERT_TRUE(WaitUntilIdle()) << Commands();
    const QString deviceNumbers[] = {QStringLiteral("9160001122"), QStringLiteral("9987654321"),
                                     QStringLiteral("9031234567"), QStringLiteral("4957654321"), QString()};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Edit(kNumberEdits[i])->Text(), deviceNumbers[i]) << i + 1;
        EXPECT_FALSE(Marked(Edit(kNumberEdits[i]))) << i + 1;
    }
    EXPECT_EQ(LastDeviceRow(), 3);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("Кордак 3М"));
    EXPECT_EQ(Cell(3, 2), QStringLiteral("9600"));
    EXPECT_EQ(Cell(3, 3), QStringLiteral("034"));
    for (int row = 1; row <= 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_FALSE(CellMarked(row, col)) << row << "," << col;
}

}  // namespace
}  // namespace rzk::e2e

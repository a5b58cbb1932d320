// The table of attached devices: the editor panel and its checks, delete,
// the write command, the table reply, the drainage window's unit list, the
// header, and rows the user changed and has not written.
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>

#include "main_window_fixture.h"
#include "ui/main/device_table_panel.h"
#include "ui/settings/drainage/drainage_window.h"

namespace rzk::test {
namespace {

using DeviceTableTest = MainWindowTest;

// Tests the main window's device table through the fixture: controls found by object name are
// clicked or set, then grid rows, the last alert and the commands read from the device end are
// checked. Reply sends a whole device frame over the pseudo-terminal, while
// Router().ParseDeviceTable is called directly with frame text. A table body is "RZSc" (reply) or
// "RZSC" (write), a two-digit count, then five-character records of type digit, three-digit number
// and speed digit, so "52000" is type 5, number 200, speed 0. The tests trace that layout through
// the shown type and speed names.
const QStringList kHeader{" №", " Устройство", "  Скорость", "   Номер"};
// How an unused grid row reads: four empty cells.
const QStringList kEmptyRow{"", "", "", ""};

TEST_F(DeviceTableTest, EditorChecksAndTheWriteCommand)
{
    // With the port open but no rows in the table, the write button only raises an alert.
    OpenPort();
    Click("sButton7");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Нет данных для передачи"));

    // OK refuses incomplete input and keeps the panel open.
    Click("sButton10");
    EXPECT_FALSE(Find("sPanel14")->isHidden());
    struct Case {
        int type, speed;
        QString number, message;
    };
    // Each case breaks one rule: type index -1 means no type chosen, speed -1 no speed, and a
    // number needs three digits, so "12" and "1 3" both fail.
    const std::vector<Case> refused{
        {-1, 2, "012", "Вы не ввели тип прибора"},
        {0, -1, "012", "Вы не ввели скорость прибора"},
        {0, 2, "12", "В номере должно быть три цифры"},
        {0, 2, "1 3", "В номере должно быть три цифры"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message.toStdString());
        Combo("sComboBox3")->setCurrentIndex(c.type);
        Combo("sComboBox4")->setCurrentIndex(c.speed);
        Edit("sMaskEdit8")->SetText(c.number);
        Click("sButton11");
        EXPECT_EQ(alerts.Last(), c.message);
        EXPECT_FALSE(Find("sPanel14")->isHidden());
        // A refused OK adds nothing, so the table still has no device rows.
        EXPECT_EQ(LastDeviceRow(), 0);
    }
    // "Отмена" closes the panel without adding a row.
    Click("sButton12");
    EXPECT_TRUE(Find("sPanel14")->isHidden());

    AddDevice(0, 2, "012");
    EXPECT_TRUE(Find("sPanel14")->isHidden());
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "9600", "012"}));
    AddDevice(5, 0, "200");
    EXPECT_EQ(Row(2), (QStringList{"2", "МЕРАН", "2400", "200"}));
    // Set to another window so the next check shows that writing switches the shared active window
    // back to the main one.
    form->Shared().activeWindow = kSixWellWindow;
    Click("sButton7");
    // Count 02, then each row in order as type, number, speed: row 1 (0, 012, 2) gives "00122" and
    // row 2 (5, 200, 0) gives "52000".
    EXPECT_EQ(NextCommand(), "!RZSC02"
                             "00122"
                             "52000");
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    EXPECT_FALSE(ButtonNamed("sButton7")->isEnabled());  // waiting for "C"
    // The device confirms the write with "RZSC02", and only then is the button enabled again.
    device.Reply("RZSC02");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return ButtonNamed("sButton7")->isEnabled(); }));
    EXPECT_FALSE(RowChanged(1));  // written: the device's table now

    // Edit row 1: the boxes show the row, OK overwrites columns 1-3.
    SelectRow(1);
    // Cleared first so the check below proves the edit button refilled the box from the row.
    Combo("sComboBox3")->setCurrentIndex(-1);
    Click("sButton9");
    EXPECT_EQ(Combo("sComboBox3")->currentText(), QStringLiteral("Кордак 3М"));
    EXPECT_EQ(Combo("sComboBox4")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Edit("sMaskEdit8")->Text(), QStringLiteral("012"));
    // Index 3 is 19200, the fastest of the four speeds shown in these tests.
    Combo("sComboBox4")->setCurrentIndex(3);
    Edit("sMaskEdit8")->SetText("013");
    Click("sButton11");
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "19200", "013"}));
    // An edit overwrites its row and never adds one, and only the edited row is marked changed.
    EXPECT_EQ(LastDeviceRow(), 2);
    EXPECT_TRUE(RowChanged(1));
    EXPECT_FALSE(RowChanged(2));
}

TEST_F(DeviceTableTest, WhileTheEditorIsOpenTheTableTakesNoOtherInput)
{
    AddDevice(0, 2, "001");
    AddDevice(1, 1, "002");
    SelectRow(1);
    Click("sButton9");  // "Редактировать" row 1
    for (const char* name : {"sButton10", "sButton9", "sButton8", "sButton7"})
        EXPECT_FALSE(ButtonNamed(name)->isEnabled()) << name;
    EXPECT_FALSE(Grid()->isEnabled());
    // "Удалить" now would move row 2 up under the edit.
    Click("sButton8");
    EXPECT_EQ(LastDeviceRow(), 2);
    Edit("sMaskEdit8")->SetText("009");
    Click("sButton11");
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "9600", "009"}));
    EXPECT_EQ(Row(2), (QStringList{"2", "ТЛ1", "4800", "002"}));
    for (const char* name : {"sButton10", "sButton9", "sButton8", "sButton7"})
        EXPECT_TRUE(ButtonNamed(name)->isEnabled()) << name;
    EXPECT_TRUE(Grid()->isEnabled());

    // "Отмена" ends an edit the same way.
    Click("sButton10");
    // Adding locks the grid just as editing does, until the panel is closed.
    EXPECT_FALSE(Grid()->isEnabled());
    Click("sButton12");
    EXPECT_TRUE(Grid()->isEnabled());
    EXPECT_EQ(LastDeviceRow(), 2);
}

TEST_F(DeviceTableTest, EditAndDeleteNeedADeviceRow)
{
    // Nothing selected yet.
    Click("sButton9");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Не выбрана строка для редактирования"));
    Click("sButton8");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Не выбрана строка для удаления"));

    AddDevice(1, 1, "001");
    AddDevice(2, 1, "002");
    // An empty row below the devices.
    SelectRow(3);
    // Each button is paired with the alert it gives when the selected row holds no device.
    for (const auto& [button, message] : {std::pair{"sButton9", "Не выбрана строка для редактирования"},
                                          {"sButton8", "Не выбрана строка для удаления"}}) {
        SCOPED_TRACE(button);
        Click(button);
        EXPECT_EQ(alerts.Last(), QString::fromUtf8(message));
        EXPECT_EQ(LastDeviceRow(), 2);
    }
    // The header is not a row: it cannot be selected and nothing deletes it.
    EXPECT_FALSE(Grid()->horizontalHeader()->sectionsClickable());
    // After ClearFields row 1 is empty, so the delete below removes nothing and the header must
    // still read as before.
    form->ClearFields();
    SelectRow(1);
    Click("sButton8");
    EXPECT_EQ(HeaderRow(), kHeader);
}

TEST_F(DeviceTableTest, DeleteMovesTheRowsBelowUp)
{
    AddDevice(0, 0, "001");
    AddDevice(1, 1, "002");
    AddDevice(2, 2, "003");
    AddDevice(3, 3, "004");
    // Deleting row 2 moves rows 3 and 4 up one place and renumbers them 2 and 3.
    SelectRow(2);
    Click("sButton8");
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "2400", "001"}));
    EXPECT_EQ(Row(2), (QStringList{"2", "Кордак 4Э", "9600", "003"}));
    EXPECT_EQ(Row(3), (QStringList{"3", "КМРТ16", "19200", "004"}));
    EXPECT_EQ(Row(4), kEmptyRow);
    EXPECT_EQ(LastDeviceRow(), 3);
}

TEST_F(DeviceTableTest, TableReplyFillsOnlyWhatIsThere)
{
    // Rows from an earlier, longer table.
    Reply("RZSc04" + std::string(4 * 5, '1'));
    ASSERT_EQ(LastDeviceRow(), 4);

    struct Case {
        const char* name;
        std::string body;
        int rows;
    };
    // The row count follows the whole records present, not the stated count: an extra count fills
    // nothing, a cut record is skipped, more than 32 records stop at 32, and 00 empties the table.
    const std::vector<Case> cases{
        {"count above the records",
         "RZSc05"
         "00122"
         "52000",
         2},
        {"record cut short",
         "RZSc02"
         "00122"
         "520",
         1},
        {"count above 32", "RZSc99" + std::string(40 * 5, '1'), 32},
        {"count 00 empties", "RZSc00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program->Router().ParseDeviceTable(FrameText(c.body));
        EXPECT_EQ(LastDeviceRow(), c.rows);
        // The grid has 32 rows, so every row after the filled ones must read empty.
        for (int r = c.rows + 1; r <= 32; ++r)
            EXPECT_EQ(Row(r), kEmptyRow) << r;
    }
    program->Router().ParseDeviceTable(FrameText("RZSc02"
                                                 "00122"
                                                 "52000"));
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "9600", "012"}));
    EXPECT_EQ(Row(2), (QStringList{"2", "МЕРАН", "2400", "200"}));

    // A count that is not a number changes nothing.
    EXPECT_THROW(program->Router().ParseDeviceTable(FrameText("RZScX1"
                                                              "00122")),
                 std::exception);
    // The throwing parse leaves the two rows from the earlier good table untouched.
    EXPECT_EQ(LastDeviceRow(), 2);
}

TEST_F(DeviceTableTest, UnknownTypeAndSpeedAreShownAndWrittenBack)
{
    OpenPort();
    Reply("RZSc02"
          "71239"
          "40012");
    // Even with unknown codes, the table reply is followed by the sensor unit's channel request.
    EXPECT_EQ(NextCommand(), "!#MRN000u146\r");  // the sensor unit's channel, asked after every table
    // Type 7 and speed 9 have no name, so their digits are shown as they came.
    EXPECT_EQ(Row(1), (QStringList{"1", "7", "9", "123"}));
    EXPECT_EQ(Row(2), (QStringList{"2", "ПЛЭ", "9600", "001"}));
    Click("sButton7");
    // The raw digits are written back, so the record goes out unchanged as "71239".
    EXPECT_EQ(NextCommand(), "!RZSC02"
                             "71239"
                             "40012");
}

TEST_F(DeviceTableTest, ThirtyThirdDeviceIsRefused)
{
    // Thirty-two records of "00000" fill every row, so "Добавить" is refused before the panel
    // opens.
    Reply("RZSc32" + std::string(32 * 5, '0'));
    ASSERT_EQ(LastDeviceRow(), 32);
    Click("sButton10");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Таблица заполнена: не более 32 устройств"));
    EXPECT_TRUE(Find("sPanel14")->isHidden());
    EXPECT_EQ(Grid()->rowCount(), 32);
}

TEST_F(DeviceTableTest, TheHeaderStaysInViewInTheTableTint)
{
    Reply("RZSc32" + std::string(32 * 5, '0'));
    Grid()->scrollToBottom();
    QHeaderView* header = Grid()->horizontalHeader();
    EXPECT_FALSE(header->isHidden());
    EXPECT_GT(Grid()->verticalScrollBar()->value(), 0);
    // After scrolling to the bottom, the header still sits just inside the grid's frame at the
    // top.
    EXPECT_EQ(header->mapTo(Grid(), QPoint(0, 0)).y(), Grid()->frameWidth());
    EXPECT_TRUE(header->styleSheet().contains(QStringLiteral("rgb(240, 251, 255)")));
    EXPECT_EQ(HeaderRow(), kHeader);
}

TEST_F(DeviceTableTest, RowsTheUserChangedOutliveARefresh)
{
    const std::string deviceTable = "RZSc02"
                                    "00122"
                                    "52000";
    Reply(deviceTable);
    AddDevice(1, 1, "077");
    // The added row 3 is marked changed, while the device's own row 1 is not.
    EXPECT_TRUE(RowChanged(3));
    EXPECT_FALSE(RowChanged(1));

    // A refresh (a settings window's table read): the grid stays as the user
    // left it; the drainage window still gets the device's units.
    TForm5* drainage = &program->Drainage();
    drainage->show();
    // The device now sends three records, but row 3 keeps the user's "077" instead of the device's
    // "03450".
    Reply("RZSc03"
          "00122"
          "52000"
          "03450");
    EXPECT_EQ(LastDeviceRow(), 3);
    EXPECT_EQ(Row(3), (QStringList{"3", "ТЛ1", "4800", "077"}));
    auto* list = drainage->findChild<QListWidget*>("sCheckListBox1");
    // The list takes only the type-0 records (012 and 345) and skips the МЕРАН one.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Кордак 3м № 345"));
    drainage->hide();

    // A reply while the editor is open leaves the grid: the edit lands on its row.
    Reply(deviceTable);
    SelectRow(1);
    Click("sButton9");
    // An empty table arriving while the editor is open leaves all three rows, so OK still lands on
    // row 1.
    Reply("RZSc00");
    EXPECT_EQ(LastDeviceRow(), 3);
    Edit("sMaskEdit8")->SetText("019");
    Click("sButton11");
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "9600", "019"}));

    // "Прочитать данные" empties the grid first: the device's table shows.
    form->ClearFields();
    Reply(deviceTable);
    EXPECT_EQ(LastDeviceRow(), 2);
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "9600", "012"}));
    EXPECT_FALSE(RowChanged(1));
}

TEST_F(DeviceTableTest, DrainageListOnlyWhileTheWindowShows)
{
    OpenPort();
    TForm5* drainage = &program->Drainage();
    auto* list = drainage->findChild<QListWidget*>("sCheckListBox1");
    const std::string table = FrameText("RZSc03"
                                        "00122"
                                        "52000"
                                        "03450");

    program->Router().ParseDeviceTable(table);
    // While the drainage window is hidden, a table reply leaves its list empty.
    EXPECT_EQ(list->count(), 0);

    form->Shared().activeWindow = kDrainageWindow;
    drainage->show();
    // Shown: the telephone numbers are read for the main window.
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    EXPECT_EQ(NextCommand(), "!RZSf");
    program->Router().ParseDeviceTable(table);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Кордак 3м № 012"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Кордак 3м № 345"));
    // New unit entries start unchecked.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);

    program->Router().ParseDeviceTable(FrameText("RZSc00"));
    // A count of 00 empties the list as well as the grid.
    EXPECT_EQ(list->count(), 0);
    drainage->hide();
}

}  // namespace
}  // namespace rzk::test

#pragma once
// The program as start-up creates it (the main window; the others are made
// when first opened), offscreen, with the device
// on a pseudo-terminal. Controls are found by their designer names, as a
// user finds them by their captions: a control may move between panels
// without touching a test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>
#include <string>

#include "app/program.h"
#include "link/reply_router.h"
#include "link/rzk_link.h"
#include "protocol/dispatch.h"
#include "protocol/frame.h"
#include "serial/bcport.h"
#include "ui/controls/alerts.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/qstring_print.h"
#include "ui/controls/status_lamp.h"
#include "ui/main/about_window.h"
#include "ui/main/device_end.h"
#include "ui/main/main_window.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"
#include "ui/settings/drainage/drainage_window.h"
#include "ui/settings/ftp/ftp_window.h"
#include "ui/settings/rzk65/test_window.h"
#include "ui/settings/six_wells/six_well_window.h"
#include "ui/settings/wells/well_window.h"

namespace rzk::test {

// A frame text as the dispatch receives it: "$" + body + checksum, no LF.
inline std::string FrameText(const std::string& body)
{
    std::string framed = AddChecksum("$" + body);
    framed.pop_back();
    return framed;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    // The program started (again: the one before goes first).
    void Start()
    {
        program.reset();
        program = std::make_unique<TProgram>();
        form = &program->Form1();
    }

    // The other windows, made now in this order where not made yet.
    struct Windows {
        TForm3* Form3;
        TNaFTP* NaFTP;
        TForm2* Form2;
        TForm4* Form4;
        TForm5* Form5;
        TForm6* Form6;
        TForm7* Form7;
    };
    Windows EveryWindow()
    {
        TProgram& p = *program;
        return {&p.About(), &p.Ftp(), &p.TestWindow(), &p.Wells(), &p.Drainage(), &p.AllowedCommands(), &p.SixWells()};
    }

    template <typename T = QWidget> T* Find(const char* name) const
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TsMaskEdit* Edit(const char* name) const { return Find<TsMaskEdit>(name); }
    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
    QTableWidget* Grid() const { return Find<QTableWidget>("StringGrid1"); }
    QAbstractButton* ButtonNamed(const char* name) const { return Find<QAbstractButton>(name); }
    void Click(const char* name) { QTest::mouseClick(ButtonNamed(name), Qt::LeftButton); }

    QString StatusText() const { return Find<QLabel>("sStatusBar1Panel1")->text(); }
    QColor LampColor() const { return Find<TStatusLamp>("StatusLamp")->Color(); }

    // A reply as the link hands it to the dispatch.
    void Reply(const std::string& body) { HandleReply(FrameText(body), program->Router()); }

    // Opens the port on the device's pseudo-terminal with "Пуск".
    void OpenPort()
    {
        ASSERT_TRUE(device.Ok());
        Combo("sComboBox1")->setEditText(QString::fromStdString(device.Path()));
        Click("sButton1");
        ASSERT_TRUE(form->Link().IsOpen());
    }
    // The next line the program sent, without LF, checksum checked.
    std::string NextCommand(int waitMs = 3000)
    {
        std::string line = device.ReadLine(waitMs);
        if (line.size() < 3 || line.back() != '\n')
            return "<nothing: " + line + ">";
        line.pop_back();
        if (!VerifyFrame(line))
            return "<bad checksum: " + line + ">";
        return line.substr(0, line.size() - 2);
    }
    // Nothing was sent before this point: the next command is the marker.
    void ExpectNothingSent()
    {
        form->Link().SendCommand("!RZSMARK");
        EXPECT_EQ(NextCommand(), "!RZSMARK");
    }
    // Text and colour of each log line.
    QStringList LogLines() const
    {
        QStringList lines;
        const QTextDocument* doc = Find<QTextEdit>("sRichEdit1")->document();
        if (doc->isEmpty())
            return lines;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QColor color =
                b.begin() != b.end() ? b.begin().fragment().charFormat().foreground().color() : QColor();
            lines << color.name() + " " + b.text();
        }
        return lines;
    }

    // Device rows are 1-32, as the table counts them.
    QString Cell(int row, int col) const
    {
        const QTableWidgetItem* item = Grid()->item(row - 1, col);
        return item ? item->text() : QString();
    }
    QStringList Row(int row) const { return {Cell(row, 0), Cell(row, 1), Cell(row, 2), Cell(row, 3)}; }
    QStringList HeaderRow() const
    {
        QStringList texts;
        for (int c = 0; c < Grid()->columnCount(); ++c)
            texts << Grid()->horizontalHeaderItem(c)->text();
        return texts;
    }
    int LastDeviceRow() const
    {
        int last = 0;
        for (int r = 1; r <= Grid()->rowCount(); ++r)
            if (!Cell(r, 0).isEmpty())
                last = r;
        return last;
    }
    void AddDevice(int type, int speed, const QString& number)
    {
        Click("sButton10");
        Combo("sComboBox3")->setCurrentIndex(type);
        Combo("sComboBox4")->setCurrentIndex(speed);
        Edit("sMaskEdit8")->SetText(number);
        Click("sButton11");
    }
    void SelectRow(int row) { Grid()->setCurrentCell(row - 1, 1); }

    static bool Changed(const QWidget* field) { return field->property("changed").toBool(); }
    bool RowChanged(int row) const { return Grid()->item(row - 1, 1)->data(Qt::UserRole).toBool(); }

    AlertRecorder alerts;
    DeviceEnd device;
    std::unique_ptr<TProgram> program;
    TForm1* form = nullptr;  // the program's main window
};

}  // namespace rzk::test

#pragma once
// The well-control window as start-up creates it, shown, with the port open
// on a pseudo-terminal: requests go out through the real port, replies come
// in through the dispatch. Controls are found by their designer names.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "link/reply_router.h"
#include "link/rzk_link.h"
#include "protocol/dispatch.h"
#include "protocol/frame.h"
#include "ui/controls/alerts.h"
#include "ui/controls/group_box.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/qstring_print.h"
#include "ui/controls/radio_group.h"
#include "ui/main/device_end.h"
#include "ui/main/main_window.h"
#include "ui/settings/wells/well_window.h"

namespace rzk::test::wells {

inline const QString kReceiveError = QStringLiteral("Ошибка при получении данных!");

// The device's stored block, as a read answer.
inline const std::string kBlock = "<type>bsn\r<mode>single\r<strag>3\r<sms>1,2\r<levels>50;00;100;400;00;450\r<rot>0\r";

inline std::string ReadAnswer(const std::string& fields)
{
    return "RZCf<water>" + fields + "</water>";
}

class WellWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<TProgram>();
        form = &program->Form1();
        window = &program->Wells();
        ASSERT_NE(window, nullptr);
        // Shown before the port opens: the number refresh goes nowhere.
        window->show();
        ASSERT_TRUE(device.Ok());
        form->Link().OpenPort(device.Path());
    }

    template <typename T = QWidget> T* Find(const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TsMaskEdit* Edit(const char* name) const { return Find<TsMaskEdit>(name); }
    TsRadioGroup* Group(const char* name) const { return Find<TsRadioGroup>(name); }
    QCheckBox* Box(int number) const { return Find<QCheckBox>(("sCheckBox" + std::to_string(number)).c_str()); }
    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
    SharedSettings& Shared() { return form->Shared(); }

    // A reply as the link hands it to the dispatch, while the window is the
    // active settings window.
    void Reply(const std::string& body)
    {
        Shared().activeWindow = kWellWindow;
        std::string frame = AddChecksum("$" + body);
        frame.pop_back();
        HandleReply(frame, program->Router());
    }

    // The next line the program sent, without checksum and LF.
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
    void ExpectNothingSent()
    {
        form->Link().SendCommand("!RZSMARK");
        EXPECT_EQ(NextCommand(), "!RZSMARK");
    }
    // The device answers the request that is waiting; the exchange ends.
    void Answer(const std::string& body)
    {
        device.Reply(body);
        ASSERT_TRUE(DeviceEnd::WaitFor([&] { return form->Link().State() == LinkState::Idle; }));
    }
    // "Установить": the command it sent (answered with a bare confirmation).
    std::string Write()
    {
        Click("sButton2");
        const std::string command = NextCommand();
        if (command.starts_with("!RZCF"))
            Answer("RZCFY");
        return command;
    }

    // Every level edit filled with a whole number, so that a write goes out.
    void FillLevels(const QString& digits)
    {
        for (const char* name : {"sMaskEdit1", "sMaskEdit2", "sMaskEdit3", "sMaskEdit4", "sMaskEdit5", "sMaskEdit6"})
            Edit(name)->SetText(digits);
    }

    // The window's controls in one line: the index of each radio group
    // (Choices), each recipient box (Boxes: x checked, . free, - disabled),
    // each level edit as shown (Levels: edit 1 to 6, "-" when disabled).
    std::string Choices() const
    {
        std::string s;
        for (const char* name : {"sRadioGroup1", "sRadioGroup2", "sRadioGroup3", "sRadioGroup4", "sRadioGroup5"})
            s += (s.empty() ? "" : " ") + std::to_string(Group(name)->ItemIndex());
        return s;
    }
    std::string Boxes() const
    {
        std::string s;
        for (int n = 1; n <= 5; ++n)
            s += Box(n)->isChecked() ? 'x' : Box(n)->isEnabled() ? '.' : '-';
        return s;
    }
    std::string Levels() const
    {
        std::string s;
        for (int n = 1; n <= 6; ++n) {
            const TsMaskEdit* edit = Edit(("sMaskEdit" + std::to_string(n)).c_str());
            s += (s.empty() ? "" : " ") + edit->EditText().toStdString() + (edit->isEnabled() ? "" : "-");
        }
        return s;
    }
    std::string State() const { return Choices() + " " + Boxes() + " " + Levels(); }

    // Nothing chosen, nothing entered.
    void ClearControls()
    {
        for (const char* name : {"sRadioGroup1", "sRadioGroup2", "sRadioGroup3", "sRadioGroup4", "sRadioGroup5"})
            Group(name)->SetItemIndex(-1);
        for (int n = 1; n <= 5; ++n)
            Box(n)->setChecked(false);
        FillLevels(QString());
    }

    // A state the user might have entered, to see that a reply leaves it alone.
    void EnterUserState()
    {
        Group("sRadioGroup1")->SetItemIndex(2);
        Group("sRadioGroup2")->SetItemIndex(1);
        Group("sRadioGroup3")->SetItemIndex(0);
        Group("sRadioGroup4")->SetItemIndex(0);
        Group("sRadioGroup5")->SetItemIndex(1);
        Box(3)->setChecked(true);
        FillLevels(QStringLiteral("0777"));
    }

    AlertRecorder alerts;
    DeviceEnd device;
    std::unique_ptr<TProgram> program;
    TForm1* form = nullptr;
    TForm4* window = nullptr;
};

}  // namespace rzk::test::wells

#pragma once
// The well-control window on a fake link, shown, with the port open: the
// requests it sends are read from the link, replies come in through the
// dispatch. Controls are found by their designer names.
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

#include "ui/controls/group_box.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/radio_group.h"
#include "ui/settings/fake_link.h"
#include "ui/settings/wells/well_window.h"

namespace rzk::test::wells {

inline const QString kReceiveError = QStringLiteral("Ошибка при получении данных!");

// The device's stored block, as a read answer.
inline const std::string kBlock = "<type>bsn\r<mode>single\r<strag>3\r<sms>1,2\r<levels>50;00;100;400;00;450\r<rot>0\r";

inline std::string ReadAnswer(const std::string& fields)
{
    return "RZCf<water>" + fields + "</water>";
}

class WellWindowTest : public FakeLinkTest {
protected:
    void SetUp() override
    {
        window = std::make_unique<TForm4>(link);
        link.Router().Attached().water = window.get();
        // Shown before the port opens: the number refresh goes nowhere.
        window->show();
        OpenPort();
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

    // A reply as the link hands it to the dispatch, while the window is the
    // active settings window.
    void Reply(const std::string& body)
    {
        Shared().activeWindow = kWellWindow;
        link.Reply(body);
    }

    // The device answers the request that is waiting; the exchange ends.
    void Answer(const std::string& body)
    {
        link.Answer(body);
        ASSERT_EQ(link.State(), LinkState::Idle);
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

    std::unique_ptr<TForm4> window;
};

}  // namespace rzk::test::wells

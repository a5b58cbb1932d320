#pragma once
// The six-well window as start-up creates it, shown, with a device block to
// reply with and a user's entries to write; every control is found by its
// designer name within the window.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/qstring_print.h"
#include "ui/controls/radio_group.h"
#include "ui/main/main_window_fixture.h"
#include "ui/settings/six_wells/six_well_window.h"

namespace rzk::test::six_wells {

using Snapshot = std::map<QString, QString>;

struct Field {
    std::string tag;
    std::string value;
};

// A block as the simulated device keeps it, every field different from the
// state UserEntries() puts into the controls.
inline std::vector<Field> DeviceFields()
{
    return {
        {"mode", "0"},
        {"auto", "101001"},
        {"rzkNumber1", "9161112233"},
        {"rzkNumber2", "9162223344"},
        {"towerNumber", "9163334455"},
        {"SmsNumber", "0"},
        {"CsdNumber", "9005556677"},
        {"pressureType1", "025"},
        {"pressureType2", "140"},
        {"analogChannel", "2"},
        {"lowLevels", "10;20;30;40;50;60"},
        {"hiLevels", "110;120;130;140;150;160"},
        {"lowEmerg", "5"},
        {"hiEmerg", "300"},
        {"rotationEnable", "0"},
        {"discreteActive", "1010011"},
        {"smsEnable", "1"},
    };
}

// The fields with one of them changed, or left out (nullopt).
inline std::vector<Field> With(const std::string& tag, std::optional<std::string> value)
{
    std::vector<Field> out;
    for (Field f : DeviceFields()) {
        if (f.tag == tag) {
            if (!value)
                continue;
            f.value = *value;
        }
        out.push_back(f);
    }
    return out;
}

// A reply body ("RZC" + letter + the block) for the dispatch.
inline std::string ReplyBody(const std::vector<Field>& fields, char letter = 'f')
{
    std::string body = std::string("RZC") + letter + "<options>";
    for (const Field& f : fields)
        body += "<" + f.tag + ">" + f.value + "\r";
    return body + "</options>";
}

// What DeviceFields() shows.
inline const Snapshot kDeviceShown = {
    {"sRadioGroup13", "0"},
    {"sMaskEdit33", "8(916)111-22-33"},
    {"sMaskEdit32", "8(916)222-33-44"},
    {"sMaskEdit31", "8(916)333-44-55"},
    {"sMaskEdit30", "8(***)***-**-**"},
    {"sMaskEdit29", "8(900)555-66-77"},
    {"sMaskEdit34", "0,25"},
    {"sMaskEdit35", "1,40"},
    {"sCheckBox18", "0"},
    {"sCheckBox19", "1"},
    {"sEdit10", "10"},
    {"sEdit12", "20"},
    {"sEdit13", "30"},
    {"sEdit15", "40"},
    {"sEdit17", "50"},
    {"sEdit20", "60"},
    {"sEdit9", "110"},
    {"sEdit11", "120"},
    {"sEdit14", "130"},
    {"sEdit16", "140"},
    {"sEdit18", "150"},
    {"sEdit19", "160"},
    {"sEdit21", "5"},
    {"sEdit22", "300"},
    {"sCheckBox22", "1"},
    {"sCheckBox23", "0"},
    {"sCheckBox24", "1"},
    {"sCheckBox25", "0"},
    {"sCheckBox26", "0"},
    {"sCheckBox27", "1"},
    {"sCheckBox28", "1"},
    {"sCheckBox29", "0"},
    {"sCheckBox30", "1"},
    {"sCheckBox31", "0"},
    {"sCheckBox32", "0"},
    {"sCheckBox33", "1"},
    {"sCheckBox34", "1"},
    {"sCheckBox20", "1"},
    {"sCheckBox21", "0"},
};

// The write of the user's entries (UserEntries()), without its checksum.
inline const std::string kUserWrite =
    "!RZCF<options><mode>1\r<auto>010110\r<rzkNumber1>9031234567\r<rzkNumber2>0\r<towerNumber>9037654321\r"
    "<SmsNumber>0\r<CsdNumber>9991112233\r<pressureType1>007\r<pressureType2>250\r<analogChannel>1\r"
    "<lowLevels>15;0;35;045;55;65\r<hiLevels>115;125;0;145;155;165\r<lowEmerg>0\r<hiEmerg>400\r"
    "<rotationEnable>1\r<discreteActive>0101100\r<smsEnable>0\r</options>";

class SixWellWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        win = &program->SixWells();
        ASSERT_NE(win, nullptr);
        win->show();
    }

    template <typename T = QWidget> T* W(const char* name) const
    {
        T* w = win->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TsMaskEdit* Mask(const char* name) const { return W<TsMaskEdit>(name); }
    QLineEdit* Level(const char* name) const { return W<QLineEdit>(name); }
    QCheckBox* Check(const char* name) const { return W<QCheckBox>(name); }
    TsRadioGroup* Mode() const { return W<TsRadioGroup>("sRadioGroup13"); }
    void Press(const char* name) { QTest::mouseClick(W<QPushButton>(name), Qt::LeftButton); }

    // What every control of the window shows: the mask edits as shown, the
    // level edits' text, the boxes "1"/"0", the mode's item index.
    Snapshot Shown() const
    {
        Snapshot s;
        for (const QLineEdit* e : win->findChildren<QLineEdit*>()) {
            if (const auto* m = qobject_cast<const TsMaskEdit*>(e))
                s[e->objectName()] = m->EditText();
            else if (e->objectName().startsWith(QLatin1String("sEdit")))
                s[e->objectName()] = e->text();
        }
        for (const QCheckBox* b : win->findChildren<QCheckBox*>())
            s[b->objectName()] = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        s[QStringLiteral("sRadioGroup13")] = QString::number(Mode()->ItemIndex());
        return s;
    }

    // A user's entries, all different from what DeviceFields() shows.
    void UserEntries()
    {
        Mode()->SetItemIndex(1);
        for (const char* name : {"sCheckBox23", "sCheckBox25", "sCheckBox26"})
            Check(name)->setChecked(true);
        Mask("sMaskEdit33")->SetText(QStringLiteral("9031234567"));
        Mask("sMaskEdit31")->SetText(QStringLiteral("9037654321"));
        Mask("sMaskEdit29")->SetText(QStringLiteral("9991112233"));
        Mask("sMaskEdit34")->SetText(QStringLiteral("007"));
        Mask("sMaskEdit35")->SetText(QStringLiteral("250"));
        Check("sCheckBox18")->setChecked(true);
        const std::pair<const char*, const char*> levels[] = {
            {"sEdit10", "15"},  {"sEdit13", "35"},  {"sEdit15", "045"}, {"sEdit17", "55"},
            {"sEdit20", "65"},  {"sEdit9", "115"},  {"sEdit11", "125"}, {"sEdit16", "145"},
            {"sEdit18", "155"}, {"sEdit19", "165"}, {"sEdit22", "400"},
        };
        for (const auto& [name, text] : levels)
            Level(name)->setText(QString::fromLatin1(text));
        Check("sCheckBox21")->setChecked(true);
        for (const char* name : {"sCheckBox29", "sCheckBox31", "sCheckBox32"})
            Check(name)->setChecked(true);
    }

    // Lets the device confirm the last request, so the next one may start.
    void Confirm()
    {
        device.Reply("RZCFY");
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Link().CanSend(); }, 5000));
    }

    TForm7* win = nullptr;
};

}  // namespace rzk::test::six_wells

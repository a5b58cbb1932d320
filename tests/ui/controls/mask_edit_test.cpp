/*
 * Checks TsMaskEdit against the mask strings the windows use. A mask is a row of places and
 * literals, followed after semicolons by a flag for whether literals go into the value and by the
 * character that marks an empty place. Parameterised suites run tables of cases through the same
 * steps: build an edit with a mask, put in a value with SetText or with typed keys, then compare
 * EditText, the shown form, with Text, the value. Fixed tests cover editing keys, paste, undo,
 * read-only, mask changes, the ValueChanged signal, completeness and calls made through the
 * QLineEdit base.
 */
#include "ui/controls/mask_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/controls/qstring_print.h"

namespace rzk {
namespace {

// A backslash makes the next character a literal, so kPhone shows 8(***)***-**-**, fifteen
// characters. In kCoefficient the leading 0 and the point are literals, while in kPressure the
// unescaped 0 is a place that must be filled.
const QString kPhone = QStringLiteral("!\\8\\(999\\)999-99-99;0;*");
const QString kBusNumber = QStringLiteral("999;0;*");
const QString kSensorValue = QStringLiteral("#9CCC;0;*");
const QString kPressure = QStringLiteral("0,00;0;*");
const QString kCoefficient = QStringLiteral("\\09\\.999;0;*");

// One mask and the text an empty edit shows for it: every literal in its position, and each place
// as the blank character from the last field.
struct EmptyCase {
    QString mask;
    QString shown;
};

class MaskShownEmpty : public ::testing::TestWithParam<EmptyCase> {};

// An empty edit shows every literal and blank, reads back an empty value and returns its mask
// unchanged. Its length is limited to the shown width, so for kPhone maxLength is 15.
TEST_P(MaskShownEmpty, ShowsLiteralsAndBlanks)
{
    const EmptyCase& c = GetParam();
    TsMaskEdit edit(c.mask);
    EXPECT_EQ(edit.EditText(), c.shown);
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_EQ(edit.EditMask(), c.mask);
    EXPECT_EQ(edit.maxLength(), c.shown.size());
}

// The last cases cover the rarer mask characters. An underscore in the mask shows as a space
// ("99_99" gives "** **"), an escaped semicolon is a literal rather than the start of a field, and
// a comma may lead, sit inside or close the places.
INSTANTIATE_TEST_SUITE_P(WindowMasks, MaskShownEmpty,
                         ::testing::Values(EmptyCase{kPhone, "8(***)***-**-**"}, EmptyCase{kBusNumber, "***"},
                                           EmptyCase{kSensorValue, "*****"}, EmptyCase{kPressure, "*,**"},
                                           EmptyCase{kCoefficient, "0*.***"}, EmptyCase{",999;0;*", ",***"},
                                           EmptyCase{"9,99;0;*", "*,**"}, EmptyCase{"99,9;0;*", "**,*"},
                                           EmptyCase{"9999,;0;*", "****,"}, EmptyCase{"999,;0;*", "***,"},
                                           EmptyCase{"9999;0;*", "****"}, EmptyCase{"LLL;0;_", "___"},
                                           EmptyCase{"99_99;0;*", "** **"}, EmptyCase{"\\;99;0;*", ";**"}));

// A value put in, what is shown and the value read back.
struct PutCase {
    // input goes to SetText, shown is the expected EditText and value the expected Text.
    QString mask;
    QString input;
    QString shown;
    QString value;
};

// Names a case by its mask and input in gtest messages. gtest finds this overload by
// argument-dependent lookup in the namespace of the case type.
void PrintTo(const PutCase& c, std::ostream* os)
{
    *os << c.mask.toStdString() << " <- \"" << c.input.toStdString() << "\"";
}

class MaskSetText : public ::testing::TestWithParam<PutCase> {};

TEST_P(MaskSetText, FillsPlacesFromTheLeft)
{
    const PutCase& c = GetParam();
    TsMaskEdit edit(c.mask);
    edit.SetText(c.input);
    EXPECT_EQ(edit.EditText(), c.shown);
    EXPECT_EQ(edit.Text(), c.value);
    // What is read back goes in again unchanged.
    TsMaskEdit again(c.mask);
    again.SetText(edit.Text());
    EXPECT_EQ(again.EditText(), c.shown);
}

// SetText fills places from the left and passes over characters a place refuses: for kPhone,
// "9a1-2" gives 912. A blank empties a place and stays in the value as a space, so "9 1" reads
// back as "9 1", while empty places at the end are left out of the value. Input past the last
// place is dropped, so fourteen digits keep ten. In kSensorValue, "x12.3" loses the x at the
// sign-or-digit place, so every character lands one place to the left. In kCoefficient the point
// in "1.23" takes no place, giving 01.23*.
INSTANTIATE_TEST_SUITE_P(
    WindowMasks, MaskSetText,
    ::testing::Values(
        // Telephone numbers: ten digits from the device, short and empty lines.
        PutCase{kPhone, "9123456789", "8(912)345-67-89", "9123456789"},
        PutCase{kPhone, "0000000000", "8(000)000-00-00", "0000000000"},
        PutCase{kPhone, "912", "8(912)***-**-**", "912"}, PutCase{kPhone, "", "8(***)***-**-**", ""},
        PutCase{kPhone, "0", "8(0**)***-**-**", "0"},
        PutCase{kPhone, "91234567890123", "8(912)345-67-89", "9123456789"},
        PutCase{kPhone, "9a1-2", "8(912)***-**-**", "912"}, PutCase{kPhone, "9 1", "8(9*1)***-**-**", "9 1"},
        PutCase{kPhone, "  3", "8(**3)***-**-**", "  3"},
        // Bus number.
        PutCase{kBusNumber, "012", "012", "012"}, PutCase{kBusNumber, "7", "7**", "7"},
        // Sensor values: sign or digit, digit, three of any kind.
        PutCase{kSensorValue, "+12.3", "+12.3", "+12.3"}, PutCase{kSensorValue, "-02.0", "-02.0", "-02.0"},
        PutCase{kSensorValue, "+1.25", "+1.25", "+1.25"}, PutCase{kSensorValue, "012.5", "012.5", "012.5"},
        PutCase{kSensorValue, "+1", "+1***", "+1"}, PutCase{kSensorValue, "x12.3", "12.3*", "12.3"},
        // Pressure setting and calibration coefficient.
        PutCase{kPressure, "025", "0,25", "025"}, PutCase{kPressure, "5", "5,**", "5"},
        PutCase{kCoefficient, "1000", "01.000", "1000"}, PutCase{kCoefficient, "1.23", "01.23*", "123"},
        // Level masks.
        PutCase{",999;0;*", "045", ",045", "045"}, PutCase{"9,99;0;*", "123", "1,23", "123"},
        PutCase{"99,9;0;*", "12", "12,*", "12"}, PutCase{"9999,;0;*", "1234", "1234,", "1234"},
        PutCase{"999,;0;*", "12345", "123,", "123"}, PutCase{"9999;0;*", "000", "000*", "000"},
        // Letters and case directives.
        PutCase{">LL<ll;0;_", "abCD", "ABcd", "ABcd"}, PutCase{"AA;0;_", "1Я", "1Я", "1Я"},
        // Literals kept in the value.
        PutCase{"\\8\\(999\\);1;_", "8(12", "8(12_)", "8(12"}));

// Keys typed into an edit holding a value, with the cursor at the start.
struct TypeCase {
    // before is put in with SetText and keys are typed from cursor position 0; shown and value are
    // the expected EditText and Text.
    QString mask;
    QString before;
    QString keys;
    QString shown;
    QString value;
};

void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.mask.toStdString() << " typed \"" << c.keys.toStdString() << "\"";
}

class MaskTyping : public ::testing::TestWithParam<TypeCase> {};

TEST_P(MaskTyping, OverwritesPlacesAndSkipsLiterals)
{
    const TypeCase& c = GetParam();
    TsMaskEdit edit(c.mask);
    edit.SetText(c.before);
    // Position 0 lies before the literals 8( of kPhone, and the expected values show that typing
    // steps over them to the first place.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, c.keys);
    EXPECT_EQ(edit.EditText(), c.shown);
    EXPECT_EQ(edit.Text(), c.value);
}

// Typed keys overwrite places rather than insert them: with 9123456789 held, typing 44 gives
// 4423456789, and a typed blank empties its place, so 4 then a space gives 8(4*2)... Refused keys
// such as x, ( and - move nothing, and keys past the last place are lost. A typed comma or point
// that matches the next literal takes no place, as "0,25" in kPressure shows with the value 025.
INSTANTIATE_TEST_SUITE_P(WindowMasks, MaskTyping,
                         ::testing::Values(TypeCase{kPhone, "", "9123456789", "8(912)345-67-89", "9123456789"},
                                           TypeCase{kPhone, "", "912", "8(912)***-**-**", "912"},
                                           TypeCase{kPhone, "", "9x1(-2 ", "8(912)***-**-**", "912"},
                                           TypeCase{kPhone, "", "912345678955", "8(912)345-67-89", "9123456789"},
                                           TypeCase{kPhone, "9123456789", "44", "8(442)345-67-89", "4423456789"},
                                           TypeCase{kPhone, "9123456789", "4 ", "8(4*2)345-67-89", "4 23456789"},
                                           TypeCase{kBusNumber, "", "2a00", "200", "200"},
                                           TypeCase{kSensorValue, "", "-02.0", "-02.0", "-02.0"},
                                           TypeCase{kSensorValue, "", "+12.5", "+12.5", "+12.5"},
                                           TypeCase{kSensorValue, "", "a1", "1****", "1"},
                                           TypeCase{kPressure, "", "0,25", "0,25", "025"},
                                           TypeCase{kCoefficient, "", "1000", "01.000", "1000"},
                                           TypeCase{kCoefficient, "", "1.234", "01.234", "1234"},
                                           TypeCase{",999;0;*", "", "12", ",12*", "12"},
                                           TypeCase{"9,99;0;*", "", "123", "1,23", "123"},
                                           TypeCase{"9999,;0;*", "", "12345", "1234,", "1234"},
                                           TypeCase{"9999;0;*", "", "1-2", "12**", "12"}));

// Each test starts from kPhone holding 9123456789. In the shown form, positions 0 and 1 are the
// literals 8 and (, the places sit at 2-4, 6-8, 10-11 and 13-14, and the literals ), - and - sit
// at 5, 9 and 12.
class MaskEditKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit.SetEditMask(kPhone);
        edit.SetText("9123456789");  // 8(912)345-67-89
    }
    TsMaskEdit edit;
};

TEST_F(MaskEditKeys, BackspaceEmptiesThePlaceBeforeTheCursor)
{
    // From the end, position 15, two backspaces empty places 14 and 13 and leave the cursor at 13.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.EditText(), "8(912)345-67-**");
    EXPECT_EQ(edit.Text(), "91234567");
    EXPECT_EQ(edit.cursorPosition(), 13);

    // Across literals: from before "3" it empties the "2" and leaves ")" in place.
    edit.setCursorPosition(6);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.EditText(), "8(91*)345-67-**");
    // The emptied place inside the value is kept as a space, and the cursor moves back over the )
    // literal to position 4, the place it emptied.
    EXPECT_EQ(edit.Text(), "91 34567");
    EXPECT_EQ(edit.cursorPosition(), 4);
}

TEST_F(MaskEditKeys, BackspaceAtTheFirstPlaceChangesNothing)
{
    // Only the literals 8( lie before position 2, so there is no place to empty.
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.EditText(), "8(912)345-67-89");
}

TEST_F(MaskEditKeys, DeleteEmptiesThePlaceAtTheCursor)
{
    edit.setCursorPosition(5);  // on ")"
    QTest::keyClick(&edit, Qt::Key_Delete);
    // Delete on the literal ) steps to the place after it, position 6, and empties the 3 there;
    // the cursor stays at 5.
    EXPECT_EQ(edit.EditText(), "8(912)*45-67-89");
    EXPECT_EQ(edit.Text(), "912 456789");
    EXPECT_EQ(edit.cursorPosition(), 5);
}

TEST_F(MaskEditKeys, SelectionIsEmptiedByBackspaceAndByTyping)
{
    edit.setSelection(2, 3);  // "912"
    // Typing over a selection of three places puts the 4 in the first of them and empties the
    // other two, which the value keeps as two spaces.
    QTest::keyClicks(&edit, "4");
    EXPECT_EQ(edit.EditText(), "8(4**)345-67-89");
    EXPECT_EQ(edit.Text(), "4  3456789");

    edit.selectAll();
    // Backspace over a whole selection empties every place and keeps the literals.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.EditText(), "8(***)***-**-**");
    EXPECT_EQ(edit.Text(), QString());
}

TEST_F(MaskEditKeys, UndoDoesNotBypassTheMask)
{
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, "5");
    // After 5 is typed over the first digit, Ctrl+Z must leave the typed text in place, as the
    // expected value shows.
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.EditText(), "8(512)345-67-89");
}

TEST_F(MaskEditKeys, PasteGoesThroughThePlaces)
{
    // The pasted text goes through the places as typed keys would. The parentheses and dashes are
    // refused, the blank after ) empties the place at position 6, and of the digits 1234567 only
    // six fit, so the 7 is lost.
    QGuiApplication::clipboard()->setText("(495) 123-45-67");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    // The blank in the pasted text leaves a place empty, as a typed blank does.
    EXPECT_EQ(edit.EditText(), "8(495)*12-34-56");
    QGuiApplication::clipboard()->setText("4951234567");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), "4951234567");
}

TEST_F(MaskEditKeys, ReadOnlyRefusesEdits)
{
    // Neither the typed keys nor Backspace may change the value of a read-only edit.
    edit.setReadOnly(true);
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, "55");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), "9123456789");
}

TEST(MaskEdit, ChangedMaskKeepsWhatFits)
{
    // A changed mask takes the old value into its own places: 1234 fits ,999 only as 123, and
    // maxLength follows the new shown width of 4.
    TsMaskEdit edit("9999;0;*");
    edit.SetText("1234");
    edit.SetEditMask(",999;0;*");
    EXPECT_EQ(edit.EditText(), ",123");
    EXPECT_EQ(edit.Text(), "123");
    EXPECT_EQ(edit.maxLength(), 4);

    // Going from kSensorValue holding +12.3 to 9999,, the sign and the point are refused by the
    // digit places, so 1, 2 and 3 fill three places and the fourth stays blank.
    TsMaskEdit sensor(kSensorValue);
    sensor.SetText("+12.3");
    sensor.SetEditMask("9999,;0;*");
    EXPECT_EQ(sensor.EditText(), "123*,");
    EXPECT_EQ(sensor.Text(), "123");

    sensor.SetEditMask(QString());  // no mask: a plain edit holding the value
    EXPECT_EQ(sensor.Text(), "123");
    EXPECT_EQ(sensor.EditText(), "123");
}

// An edit holding a value (put in, or typed keys) whose mask is changed.
struct MaskChangeCase {
    // from and to are masks, an empty one meaning a plain edit; value goes in under from, and
    // shown and kept are the expected EditText and Text under to.
    QString from;
    QString value;
    QString to;
    QString shown;
    QString kept;
};

void PrintTo(const MaskChangeCase& c, std::ostream* os)
{
    *os << c.from.toStdString() << " holding \"" << c.value.toStdString() << "\" -> " << c.to.toStdString();
}

class MaskChange : public ::testing::TestWithParam<MaskChangeCase> {};

TEST_P(MaskChange, KeepsOfTheValueWhatTheNewPlacesTake)
{
    const MaskChangeCase& c = GetParam();
    TsMaskEdit edit(c.from);
    edit.SetText(c.value);
    edit.SetEditMask(c.to);
    EXPECT_EQ(edit.EditText(), c.shown);
    EXPECT_EQ(edit.Text(), c.kept);
    // A plain edit has no shown width to match, so maxLength is checked only when the new mask is
    // not empty.
    if (!c.to.isEmpty()) {
        EXPECT_EQ(edit.maxLength(), c.shown.size());
    }
}

// In "A#8)09_0;0" and "\\0000;0" the third field is missing, and the cases show an underscore as
// the blank then. Refused characters are dropped and blanks kept, so +1 .3 goes into 9999 as 1,
// blank, 3. Text held by a plain edit enters a mask as input would: "ab12" keeps 12, and "x" keeps
// nothing.
INSTANTIATE_TEST_SUITE_P(ShorterLongerAndEqual, MaskChange,
                         ::testing::Values(
                             // Shorter masks: the old shown text is longer than the new one.
                             MaskChangeCase{"9999,;0;*", "1 3", ",999;0;*", ",1*3", "1 3"},
                             MaskChangeCase{kPhone, "9123456789", "9999;0;*", "9123", "9123"},
                             MaskChangeCase{"A#8)09_0;0", "", "\\0000;0", "0___", ""},
                             MaskChangeCase{kPhone, "912", "999;0;*", "912", "912"},
                             MaskChangeCase{kPhone, "", kBusNumber, "***", ""},
                             MaskChangeCase{"9999,;0;*", "12", "9,99;0;*", "1,2*", "12"},
                             MaskChangeCase{kSensorValue, "+1 .3", "9999;0;*", "1*3*", "1 3"},
                             MaskChangeCase{"99_99;0;*", "1  4", "9,99;0;*", "1,**", "1"},
                             // Longer masks.
                             MaskChangeCase{kBusNumber, "0 7", kPhone, "8(0*7)***-**-**", "0 7"},
                             MaskChangeCase{",999;0;*", "045", "9999,;0;*", "045*,", "045"},
                             MaskChangeCase{kPressure, "025", kCoefficient, "00.25*", "025"},
                             // Equal lengths, and to and from a plain edit.
                             MaskChangeCase{"99,9;0;*", " 2", "9,99;0;*", "*,2*", " 2"},
                             MaskChangeCase{"9999;0;*", "", "9,99;0;*", "*,**", ""},
                             MaskChangeCase{QString(), "ab12", "99;0;*", "12", "12"},
                             MaskChangeCase{QString(), "x", kPhone, "8(***)***-**-**", ""},
                             MaskChangeCase{kPhone, "9123456789", QString(), "9123456789", "9123456789"}));

// Changing the mask is putting the value into a fresh edit with the new mask,
// for every pair of the windows' masks.
TEST(MaskEdit, ChangedMaskEqualsAFreshEditGivenTheValue)
{
    // Every ordered pair of the fifteen masks is tried with each of the eight values, 1800
    // comparisons in all. held is what the from mask keeps of the value, and it is what the fresh
    // edit with the to mask is given.
    const QString masks[] = {kPhone,     kBusNumber,   kSensorValue, kPressure,   kCoefficient,
                             ",999;0;*", "9,99;0;*",   "99,9;0;*",   "9999,;0;*", "999,;0;*",
                             "9999;0;*", "A#8)09_0;0", "\\0000;0",   "99_99;0;*", ">LL<ll;0;_"};
    const QString values[] = {"", "9123456789", "1 3", " 5", "+12.3", "0", "abCD", "12345678901234"};
    for (const QString& from : masks)
        for (const QString& value : values) {
            TsMaskEdit edit(from);
            edit.SetText(value);
            const QString held = edit.Text();
            for (const QString& to : masks) {
                TsMaskEdit changed(from);
                changed.SetText(value);
                changed.SetEditMask(to);
                TsMaskEdit fresh(to);
                fresh.SetText(held);
                EXPECT_EQ(changed.EditText(), fresh.EditText())
                    << from.toStdString() << " holding " << held.toStdString() << " -> " << to.toStdString();
                EXPECT_EQ(changed.Text(), fresh.Text());
            }
        }
}

TEST(MaskEdit, TypedValueSurvivesAShorterMask)
{
    TsMaskEdit edit(kPhone);
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, "9123456789");
    // The spy starts after the typing, so it counts only what the mask change emits: a single
    // signal that carries the kept value.
    QSignalSpy spy(&edit, &TsMaskEdit::ValueChanged);
    edit.SetEditMask("9999;0;*");
    EXPECT_EQ(edit.Text(), "9123");
    ASSERT_EQ(spy.count(), 1);  // one change, straight to the kept value
    EXPECT_EQ(spy.at(0).at(0).toString(), "9123");
}

TEST(MaskEdit, ValueChangedOnlyWhenTheValueChanges)
{
    TsMaskEdit edit(kBusNumber);
    QSignalSpy spy(&edit, &TsMaskEdit::ValueChanged);
    edit.SetText("12");
    edit.SetText("12");
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, "3x");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.SetEditMask("9999;0;*");  // the value stays "12"
    // The first SetText emits and the repeated one does not. Typing 3 at the third place emits
    // 123, and the refused x emits nothing. Backspace emits 12, and the wider mask keeps 12, so it
    // emits nothing.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), "12");
    EXPECT_EQ(spy.at(1).at(0).toString(), "123");
    EXPECT_EQ(spy.at(2).at(0).toString(), "12");
}

TEST(MaskEdit, CompletenessFollowsTheRequiredPlaces)
{
    struct Case {
        QString mask;
        QString value;
        bool complete;
    };
    // Per these cases, places written 0 and C must be filled for the edit to be complete, while 9
    // places may stay empty. A blank in a required place counts as empty, so +1 .3 is incomplete.
    const Case cases[] = {
        {kSensorValue, "+1", false}, {kSensorValue, "+12.3", true}, {kSensorValue, "+1 .3", false},
        {kPressure, "02", false},    {kPressure, "025", true},      {kPhone, "", true},
        {kCoefficient, "1", true},
    };
    for (const Case& c : cases) {
        TsMaskEdit edit(c.mask);
        edit.SetText(c.value);
        EXPECT_EQ(edit.IsMaskComplete(), c.complete) << c.mask.toStdString() << " " << c.value.toStdString();
    }
}

TEST(MaskEdit, BaseClassPathsStayUnderTheMask)
{
    TsMaskEdit edit(kPhone);
    // setText and clear called through the QLineEdit pointer reach the base members rather than
    // TsMaskEdit's SetText, so the edit must still apply its mask to what they set.
    QLineEdit* base = &edit;
    QSignalSpy spy(&edit, &TsMaskEdit::ValueChanged);
    base->setText("8(912)345-67-89");  // the shown form is recognised
    EXPECT_EQ(edit.Text(), "9123456789");
    base->setText("4951234567");  // any other text is taken as a value
    EXPECT_EQ(edit.EditText(), "8(495)123-45-67");
    base->clear();
    EXPECT_EQ(edit.EditText(), "8(***)***-**-**");
    EXPECT_EQ(edit.Text(), QString());
    // Each of the three base calls changed the value, so each emitted ValueChanged once.
    EXPECT_EQ(spy.count(), 3);
}

TEST(MaskEdit, FocusPutsTheCursorOnTheFirstPlaceOfAnEmptyEdit)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* edit = new TsMaskEdit(kPhone, &window);
    window.show();
    other->setFocus();
    // The cursor is left past the last place and the click lands near the right edge. The 9 typed
    // afterwards landing in the first place shows that focusing an empty edit puts the cursor
    // there.
    edit->setCursorPosition(15);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 3, edit->height() / 2));
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(edit->Text(), "9");
}

TEST(MaskEdit, WithoutMaskItIsAPlainEdit)
{
    // A default-built edit has no mask: it takes any typed text, shows just what it holds and
    // counts as complete.
    TsMaskEdit edit;
    QTest::keyClicks(&edit, "ab c");
    EXPECT_EQ(edit.Text(), "ab c");
    edit.SetText("xyz");
    EXPECT_EQ(edit.EditText(), "xyz");
    EXPECT_TRUE(edit.IsMaskComplete());
}

}  // namespace
}  // namespace rzk

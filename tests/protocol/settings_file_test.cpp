// The settings file: a snapshot written and read back is the same snapshot,
// byte for byte in every value, and a file that is cut short, holds an
// unknown group, is not UTF-8 or otherwise malformed is refused with a
// Russian message and no snapshot.
#include <gtest/gtest.h>

#include "protocol/settings_file.h"
#include "wire_charset.h"

namespace rzk {
namespace {

using test::Charset;

// Sample builds a snapshot that uses each state the file can hold: read groups with fields, a
// refused group and an absent group that both keep the device's answer, and a group with no
// answer; groups it never touches are still written, as not-read.
SettingsSnapshot Sample()
{
    SettingsSnapshot s;
    s.program = "ПрогРЗК 1.14";
    s.saved = "2026-12-12 20:10:05";
    s.device = std::string("RZK65 v3.05 \xCC\xC5\xD0\xC0\xCD");  // "МЕРАН" in Windows-1251
    // Group hands back a reference into s, so the assignments through mode, phones and the rest
    // change the snapshot that is returned.
    auto& mode = s.Group(SettingsGroupId::Mode);
    mode.state = GroupState::Read;
    mode.fields = {{"mode", "2"}};
    auto& phones = s.Group(SettingsGroupId::Phones);
    phones.state = GroupState::Read;
    phones.fields = {{"1", "8912345678910"}, {"2", "8998765432101"}, {"3", "89031234567"}, {"4", "00000000000"}};
    auto& ftp = s.Group(SettingsGroupId::Ftp);
    ftp.state = GroupState::Read;
    // A Cyrillic name, an empty folder, a backslash, a control byte, the one
    // byte Windows-1251 has no character for, a blank at the end, and line
    // breaks inside a value (a device sent them: the copy keeps them).
    ftp.fields = {{"enable", "1"},          {"name", "\xD1\xCA\xC2-1"}, {"folder", ""},
                  {"host", "a\\b\x1A\x98"}, {"user", "rzk "},           {"pass", "x\r\ny"}};
    auto& brn = s.Group(SettingsGroupId::Drainage);
    brn.state = GroupState::Read;
    // "level" appears twice on purpose: a group keeps repeated field names in their order, and the
    // round trip has to keep both entries.
    brn.fields = {{"enable", "1"}, {"level", "100;400"}, {"level", "150;450"}, {"rot", "0"}};
    auto& water = s.Group(SettingsGroupId::Water);
    // A refused group stores the device's answer, which the writer puts after the state on the
    // section line, as the next test expects.
    water.state = GroupState::Refused;
    water.answer = "$RZCZ";
    s.Group(SettingsGroupId::Options).state = GroupState::NoAnswer;
    auto& sensor = s.Group(SettingsGroupId::SensorChannels);
    sensor.state = GroupState::Absent;
    sensor.answer = "$~N";
    return s;
}

TEST(SettingsFile, ASnapshotWrittenAndReadBackIsTheSameSnapshot)
{
    const SettingsSnapshot saved = Sample();
    const std::string text = WriteSettingsFile(saved, Charset());
    const SettingsFileResult back = ParseSettingsFile(text, Charset());
    // On failure the parser's message and the whole written text are printed, so the offending
    // line can be found.
    ASSERT_TRUE(back.snapshot) << back.error << "\n" << text;
    EXPECT_EQ(*back.snapshot, saved);
    // Written once more, the text is the same: two saves diff clean.
    EXPECT_EQ(WriteSettingsFile(*back.snapshot, Charset()), text);
}

// The expectations spell out the layout: one section line per group with its state, "name=value"
// lines under read groups, escapes for what would not survive as text, and "[end]" last.
TEST(SettingsFile, TheTextKeepsOneGroupASectionAndCyrillicReadable)
{
    const std::string text = WriteSettingsFile(Sample(), Charset());
    // The search starts with a line break, so the format line is a line of its own and not the
    // first line of the file.
    EXPECT_NE(text.find("\nprogrzk-settings 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("device=RZK65 v3.05 МЕРАН\n"), std::string::npos) << text;
    // A backslash is doubled, and the control byte, the unmapped byte, a trailing blank, CR and LF
    // each become a backslash escape with two hexadecimal digits; the Cyrillic name and the empty
    // folder stay as they are.
    EXPECT_NE(
        text.find(
            "[ftp] read\nenable=1\nname=СКВ-1\nfolder=\nhost=a\\\\b\\x1A\\x98\nuser=rzk\\x20\npass=x\\x0D\\x0Ay\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("[water] refused $RZCZ\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[options] no-answer\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[sensor_channels] absent $~N\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[sensor_calibration] not-read\n"), std::string::npos) << text;
    // These six bytes are exactly what the "cut before the end line" case below removes.
    EXPECT_EQ(text.substr(text.size() - 6), "[end]\n");
}

TEST(SettingsFile, EditorHabitsAreAccepted)
{
    // A byte-order mark, CR LF line ends, comments and blank lines.
    std::string text = WriteSettingsFile(Sample(), Charset());
    // The UTF-8 byte-order mark, a comment line and a blank line all come before the header, so
    // the parser must skip them before it looks for the format line.
    std::string crlf = "\xEF\xBB\xBF# edited by hand\r\n\r\n";
    // Every LF becomes CR LF; values hold no raw line breaks because the writer escapes them.
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const SettingsFileResult back = ParseSettingsFile(crlf, Charset());
    ASSERT_TRUE(back.snapshot) << back.error;
    EXPECT_EQ(*back.snapshot, Sample());

    // A CR alone inside the header's time does not end its line: a blank
    // there, so the copy saves again as it opened.
    const auto at = text.find("saved=2026-12-12 ");
    ASSERT_NE(at, std::string::npos);
    // at + 16 is the blank between date and time, since "saved=" is six characters and the date
    // ten.
    text[at + 16] = '\r';
    const SettingsFileResult lone = ParseSettingsFile(text, Charset());
    ASSERT_TRUE(lone.snapshot) << lone.error;
    EXPECT_EQ(lone.snapshot->saved, "2026-12-12 20:10:05");
    // Writing the opened copy again and parsing it must give the same snapshot, so the lone CR
    // leaves no trace.
    EXPECT_EQ(ParseSettingsFile(WriteSettingsFile(*lone.snapshot, Charset()), Charset()).snapshot, lone.snapshot);
}

// The first occurrence is replaced; a missing pattern throws, so a case built on text that is not
// there fails instead of quietly testing the good file.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("no " + from);
    return text.replace(at, from.size(), to);
}

TEST(SettingsFile, AMalformedFileIsRefusedWithARussianMessage)
{
    const std::string good = WriteSettingsFile(Sample(), Charset());
    struct Case {
        const char* what;
        std::string text;
        const char* message;  // a part of the error
    };
    // The length 6 is passed because the text holds NUL bytes; this is a little-endian UTF-16
    // byte-order mark followed by three UTF-16 characters.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("p\0r\0o\0", 6);
    // The three bound cases measure the value after unescaping, in device bytes: the Cyrillic name
    // with seven more digits and eleven escaped bytes both come to 11 bytes against a 10-byte
    // bound, and the first case also checks that the message names the line.
    const Case cases[] = {
        {"empty", "", "Файл пуст"},
        {"cut before the end line", good.substr(0, good.size() - 6), "Файл обрезан"},
        {"cut inside a group", good.substr(0, good.find("[brn]") + 3), "Файл обрезан"},
        {"cut in the middle of a line", good.substr(0, good.find("name=") + 7), "Файл обрезан"},
        {"unknown group", Replace(good, "[options] no-answer", "[pumps] read"), "неизвестная группа настроек «pumps»"},
        {"not UTF-8 (saved in Windows-1251)", Replace(good, "МЕРАН", "\xCC\xC5\xD0\xC0\xCD"), "не в кодировке UTF-8"},
        {"UTF-16", utf16, "не в кодировке UTF-8"},
        {"not a settings file", "[mode] read\n", "это не файл настроек РЗК"},
        {"a newer format", Replace(good, "progrzk-settings 1", "progrzk-settings 2"), "более новой версией"},
        {"unknown field", Replace(good, "enable=1\nname", "enable=1\nspeed=9600\nname"), "нет поля «speed»"},
        {"unknown state", Replace(good, "[options] no-answer", "[options] maybe"), "неизвестное состояние"},
        {"fields in a group that was not read", Replace(good, "[options] no-answer\n", "[options] no-answer\nmode=0\n"),
         "нет прочитанных значений"},
        {"a group twice", Replace(good, "[options] no-answer\n", "[options] no-answer\n[options] no-answer\n"),
         "встречается дважды"},
        {"groups out of order", Replace(Replace(good, "[mode] read\nmode=2\n", ""), "[end]", "[mode] read\n[end]"),
         "не на своём месте"},
        {"a malformed escape", Replace(good, "\\x1A", "\\x1"), "записано неверно"},
        {"a character without a Windows-1251 form", Replace(good, "name=СКВ-1", "name=水"), "записано неверно"},
        {"a single field twice", Replace(good, "mode=2\n", "mode=2\nmode=3\n"), "встречается слишком часто"},
        {"text after the end", good + "mode=1\n", "после строки «[end]»"},
        {"a value past its field's bound", Replace(good, "name=СКВ-1", "name=СКВ-1234567"),
         "Строка 21: значение поля «name» группы «ftp» длиннее 10 байт"},
        {"a megabyte in one value", Replace(good, "name=СКВ-1", "name=" + std::string(1 << 20, 'x')),
         "значение поля «name» группы «ftp» длиннее 10 байт"},
        {"a bound reached by escapes",
         Replace(good, "name=СКВ-1", "name=\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41\\x41"),
         "длиннее 10 байт"},
    };
    // Each case must give no snapshot and an error that contains the expected part, whatever else
    // the message says.
    for (const auto& c : cases) {
        const SettingsFileResult result = ParseSettingsFile(c.text, Charset());
        EXPECT_FALSE(result.snapshot) << c.what;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << c.what << ": " << result.error;
    }
}

TEST(SettingsFile, EveryByteSurvivesTheEscape)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // All 256 byte values go through the escape; no CR or LF may remain, so any value fits on one
    // line of the file.
    const std::string escaped = EscapeWireValue(all, Charset());
    EXPECT_EQ(escaped.find('\n'), std::string::npos);
    EXPECT_EQ(escaped.find('\r'), std::string::npos);
    // The result is optional; an empty result would mean the escaped text could not be read back.
    const auto back = UnescapeWireValue(escaped, Charset());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);
}

}  // namespace
}  // namespace rzk

// Text between the controls and the line: Windows-1251 both ways, and a
// character the device's encoding has no form for goes out as "?", never as
// a control byte.
#include <gtest/gtest.h>

#include <QString>

#include "link/wire_text.h"

namespace rzk::test {
namespace {

TEST(WireText, ControlsTextToWindows1251AndBack)
{
    struct Case {
        QString text;
        std::string wire;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Кордак 3м № 012"), "\xCA\xEE\xF0\xE4\xE0\xEA 3\xEC \xB9 012"},
        {QStringLiteral("ftp.example.org/папка"), "ftp.example.org/\xEF\xE0\xEF\xEA\xE0"},
        {QStringLiteral("€"), "\x88"},
        {QStringLiteral("a漢b"), "a?b"},                   // no form in the device's encoding
        {QString::fromUtf8("x\xF0\x9F\x98\x80y"), "x?y"},  // one character outside the basic plane: one "?"
        {QString(QChar(0x1A)), "\x1A"},                    // the control byte itself stays what it is
        {QString(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWire(c.text), c.wire) << c.text.toStdString();
        if (c.wire.find('?') == std::string::npos) {
            EXPECT_EQ(FromWire(c.wire), c.text) << c.text.toStdString();
        }
    }
}

}  // namespace
}  // namespace rzk::test

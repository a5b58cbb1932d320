// Whatever a device sends, the main window's reply handling stays inside the
// text: every cut-short form of real replies, and random frames with a valid
// checksum, go through the dispatch into the real windows. A malformed number
// may raise the conversion error (the application reports it); nothing else
// may happen. Run under the address sanitizer this also proves no read leaves
// a reply.
#include <gtest/gtest.h>

#include <QTableWidget>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "link/reply_router.h"
#include "protocol/clock.h"
#include "protocol/convert.h"
#include "protocol/dispatch.h"
#include "protocol/frame.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/main/device_table_panel.h"
#include "ui/main/main_window.h"

namespace rzk::test {
namespace {

// A frame text as dispatch receives it: "$" + body + checksum, no LF.
std::string FrameText(const std::string& body)
{
    std::string framed = AddChecksum("$" + body);
    framed.pop_back();
    return framed;
}

void Dispatch(TProgram& program, const std::string& frame)
{
    try {
        HandleReply(frame, program.Router());
    } catch (const EConvertError&) {
        // a field that is not a number: reported by the application, handling stops
    }
}

class ReplyRobustness : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<TProgram>();
        form = &program->Form1();
        // Every window made, so that each reply reaches the window it is for.
        program->Ftp();
        program->TestWindow();
        program->Wells();
        program->Drainage();
        program->AllowedCommands();
        program->SixWells();
    }
    AlertRecorder alerts;
    FixedClock clock{LocalTime{2026, 12, 12, 10, 0, 0}};
    std::unique_ptr<TProgram> program;
    TForm1* form = nullptr;
};

TEST_F(ReplyRobustness, EveryCutShortFormOfRealReplies)
{
    const std::vector<std::string> bodies = {
        "RZSV" + std::string("RZK65 v3.05") + '\0',
        "RZSr1",
        "RZSR0",
        "RZSf8912345678910\r8903000112201\r84951234567\r00000000000\r88005553535\r",
        "RZSc0200122520000",
        "RZSc32",  // a count with no records behind it
        "RZST00100000\r",
        "~000u12080100000000",
        "~N",
        "RZSZ",
    };
    for (int window : {kMainWindow, kFtpWindow, kWellWindow, kDrainageWindow, kSixWellWindow}) {
        form->Shared().activeWindow = window;
        for (const std::string& body : bodies) {
            const std::string whole = "$" + body;
            for (std::size_t n = 0; n <= whole.size(); ++n)
                Dispatch(*program, FrameText(whole.substr(1, n > 0 ? n - 1 : 0)));
        }
    }
    // The grid never holds a row past 32.
    EXPECT_EQ(form->findChild<QTableWidget*>("StringGrid1")->rowCount(), 32);
    EXPECT_LE(form->DeviceTablePanel().LastDeviceRow(), 32);
}

TEST_F(ReplyRobustness, RandomFramesWithValidChecksums)
{
    std::mt19937 random(20261212);
    const std::string letters = "VrRfFcCDTWuUZKx";
    const std::string alphabet = std::string("0123456789;<>/~$\r\0N ", 21) + "\xC0\xFF\x80";
    for (int i = 0; i < 3000; ++i) {
        form->Shared().activeWindow = static_cast<int>(random() % 6);
        std::string body = (random() % 8 == 0) ? "~" : "RZ";
        body += (random() % 2) ? 'S' : 'C';
        body += letters[random() % letters.size()];
        const std::size_t length = random() % 200;
        for (std::size_t k = 0; k < length; ++k)
            body += alphabet[random() % alphabet.size()];
        Dispatch(*program, FrameText(body));
    }
    EXPECT_LE(form->DeviceTablePanel().LastDeviceRow(), 32);
}

TEST_F(ReplyRobustness, AConversionErrorShowsTheDeviceTextDecoded)
{
    // "АБ" in Windows-1251 where the mode digit should be.
    try {
        HandleReply(FrameText("RZSr\xC0\xC1"), program->Router());
        FAIL() << "the mode digit converted";
    } catch (const std::exception& e) {
        ReportException(e);
    }
    EXPECT_EQ(alerts.Last(), QStringLiteral("'А' не является допустимым целым числом"));
}

}  // namespace
}  // namespace rzk::test

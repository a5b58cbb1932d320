/*
 * Drives HandleReply and HandleSensorReply with framed device replies and compares the calls each
 * reply leaves in a RecordingContext against an exact expected list. Every case builds its frame
 * by appending the checksum to a body, sets the context's active window, decimal point or fixed
 * clock, and runs the dispatch once. The cases cover three things. First, routing by the letter
 * after the "$RZS" or "$RZC" prefix, including letters whose meaning depends on the active window.
 * Second, the device-clock check that follows every status reply. Third, the "$~" sensor frames,
 * whose routing letters are searched with the checksum left out.
 */
#include "protocol/dispatch.h"

#include <gtest/gtest.h>

#include "protocol/clock.h"
#include "protocol/convert.h"
#include "protocol/frame.h"
#include "recording_context.h"

namespace rzk {
namespace {

using test::RecordingContext;
using Calls = std::vector<std::string>;

// A frame text as the receive side delivers it: body and its checksum.
std::string Frame(const std::string& body)
{
    // HexByte yields the two checksum characters, so a three-character body becomes a
    // five-character frame, as the sensor test below asserts.
    return body + HexByte(Checksum(body));
}

// Expected calls name the frame as "@"; replaced here by the frame text.
Calls Expand(Calls calls, const std::string& frame)
{
    for (auto& call : calls) {
        // Only the first "@" in each call is replaced. The list is taken by value, so the caller's
        // expectations stay as written.
        const auto at = call.find('@');
        if (at != std::string::npos)
            call.replace(at, 1, frame);
    }
    return calls;
}

// One table row. The body is framed inside RunCases, so expectations never spell out a checksum.
struct DispatchCase {
    const char* name;
    int window;
    std::string body;
    Calls expected;
    // At -1 the device's decimal point is unknown, and a device-table reply then also sends a
    // request for it (the "position unknown" case). A value of 0 or 3 suppresses that request.
    int decimalPoint = -1;
};

void RunCases(const std::vector<DispatchCase>& cases)
{
    for (const auto& c : cases) {
        // A fresh context per case keeps recorded calls and window state from carrying over
        // between rows.
        RecordingContext ctx;
        ctx.activeWindow = c.window;
        ctx.decimalPoint = c.decimalPoint;
        const std::string frame = Frame(c.body);
        HandleReply(frame, ctx);
        // The case name and frame are printed so that a failing row can be told apart from the
        // many others in one test.
        EXPECT_EQ(ctx.calls, Expand(c.expected, frame)) << c.name << ": " << frame;
    }
}

TEST(HandleReply, MainWindowLetters)
{
    // The character after "$RZS" or "$RZC" picks the handler. Version text is whatever follows
    // "$RZSV", without the checksum and with a trailing NUL dropped, so a bare "$RZSV" prints an
    // empty version. Read replies go on to the next initial request, while write replies confirm
    // instead. A mode digit outside the known modes is still passed on. "Z" and "K" report errors
    // whatever the window, and unknown letters, a lowercase form of an uppercase-only letter or a
    // missing letter record nothing.
    RunCases({
        {"version with NUL",
         0,
         std::string("$RZSVRZK65 v1.14") + '\0',
         {"[blue] Версия", "device [blue] RZK65 v1.14", "SendNextInitialRequest"}},
        {"version", 0, "$RZSV\xD0\xC7\xCA", {"[blue] Версия", "device [blue] \xD0\xC7\xCA", "SendNextInitialRequest"}},
        {"version of five characters", 0, "$RZSV", {"[blue] Версия", "device [blue] ", "SendNextInitialRequest"}},
        {"mode read", 0, "$RZSr1", {"SetOperatingMode 1", "SendNextInitialRequest"}},
        {"mode read beyond the list", 0, "$RZSr7", {"SetOperatingMode 7", "SendNextInitialRequest"}},
        {"mode written", 0, "$RZSR0", {"SetOperatingMode 0", "[green] Режим работы установлен"}},
        {"phones read", 0, "$RZSf80000000000\r", {"ParsePhones @", "SendNextInitialRequest"}},
        {"phone written", 0, "$RZSF", {"SendNextPhone"}},
        {"table with position unknown", 0, "$RZSc00", {"ParseDeviceTable @", "send !#MRN000u146\r"}},
        {"table with position known", 0, "$RZSc00", {"ParseDeviceTable @"}, 0},
        {"table with position 3", 0, "$RZSc00", {"ParseDeviceTable @"}, 3},
        {"table written", 0, "$RZSC", {"[green] Конфигурация установлена", "DeviceTableWritten"}},
        {"clock written", 0, "$RZCD", {"[green] Дата и время установлены"}},
        {"keys", 0, "$RZCW11", {"ParseKeyReply @"}},
        {"allowed commands", 0, "$RZCu1", {"ParseAllowedCommands @"}},
        {"allowed commands written",
         0,
         "$RZCU",
         {"[green] Список разрешённых команд для номеров учтановлен", "ParseAllowedCommands @"}},
        {"unknown command", 3, "$RZSZ", {"[red] Несуществующая или запрещённая команда"}},
        {"device checksum mismatch", 0, "$RZSK", {"[red] Несовпадение контрольной суммы"}},
        {"letter not in the table", 0, "$RZSx123", {}},
        {"lowercase of an uppercase-only letter", 0, "$RZSz", {}},
        {"no code letter", 0, "$RZ", {}},
    });
}

TEST(HandleReply, SharedLettersFollowTheActiveWindow)
{
    // Windows used here are 1 FTP, 2 well control, 3 drainage and 4 six wells. "f" parses the
    // active window's block, "F" parses it and adds a confirmation, and an "N" body after "R" or
    // "F" is a write error. A window with no handler for a letter records nothing, as well control
    // and drainage do for "r" and "R".
    RunCases({
        {"r to FTP", 1, "$RZCr0101", {"ParseTransferModes @"}},
        {"r to well control: nothing", 2, "$RZCr1", {}},
        {"R to FTP", 1, "$RZCR0101", {"ParseTransferModes @", "[blue] Режимы передачи изменений установлены"}},
        {"R refused by FTP", 1, "$RZCRN", {"[red] Ошибка записи"}},
        {"R to well control: nothing", 2, "$RZCR1", {}},
        {"R to drainage: nothing", 3, "$RZCR1", {}},
        {"f to FTP", 1, "$RZCf<ftp>", {"ParseFtpBlock @"}},
        {"f to well control", 2, "$RZCf<water>", {"ParseWaterBlock @"}},
        {"f to drainage", 3, "$RZCf<brn>", {"ParseDrainageBlock @"}},
        {"f to six wells", 4, "$RZCf<options>", {"ParseOptionsBlock @"}},
        {"f to an unknown window", 9, "$RZCf<x>", {}},
        {"F to FTP", 1, "$RZCF<ftp>", {"ParseFtpBlock @", "[blue] Параметры ФТП сервера установлены"}},
        {"F refused by FTP", 1, "$RZCFN", {"[red] Ошибка записи"}},
        {"F to FTP with the block",
         1,
         "$RZCF<ftp><name>N\r</ftp>",
         {"ParseFtpBlock @", "[blue] Параметры ФТП сервера установлены"}},
        {"F to FTP, bare", 1, "$RZCFY", {"ParseFtpBlock @", "[blue] Параметры ФТП сервера установлены"}},
        {"F to well control",
         2,
         "$RZCF<water>",
         {"ParseWaterBlock @", "[blue] Уставки для системы управления скважинами установлены"}},
        {"F to drainage",
         3,
         "$RZCF<brn>",
         {"ParseDrainageBlock @", "[blue] Уставки для системы управления дренажными насосами установлены"}},
        {"F to six wells",
         4,
         "$RZCF<options>",
         {"ParseOptionsBlock @", "[blue] Уставки для системы управления скважинами установлены"}},
        {"F refused by well control", 2, "$RZCFN", {"[red] Ошибка записи"}},
        {"F refused by drainage", 3, "$RZCFN", {"[red] Ошибка записи"}},
        {"F refused by six wells", 4, "$RZCFN", {"[red] Ошибка записи"}},
        {"F to an unknown window", 7, "$RZCFN", {}},
    });
}

TEST(HandleReply, WriteAnswerWithoutBodyIsNotARefusal)
{
    RecordingContext ctx;
    ctx.activeWindow = kDrainageWindow;
    // A hex checksum never holds "N", so a bodiless "$RZCF" cannot be read as a refusal and the
    // drainage block parser still runs.
    const std::string frame = Frame("$RZCF");
    HandleReply(frame, ctx);
    EXPECT_EQ(ctx.calls, Calls({"ParseDrainageBlock " + frame,
                                "[blue] Уставки для системы управления дренажными насосами установлены"}));
}

TEST(HandleReply, ModeDigitThatIsNotADigitRaises)
{
    // Each body either has a non-digit where the mode digit goes or ends before it. The exception
    // comes before anything is recorded, so no mode is set from bad input.
    for (const std::string body : {"$RZSrx", "$RZSR-", "$RZSr", "$RZSR "}) {
        RecordingContext ctx;
        // "$RZSr" + checksum: the checksum digits are not read as the mode.
        EXPECT_THROW(HandleReply(Frame(body), ctx), EConvertError) << body;
        EXPECT_TRUE(ctx.calls.empty()) << body;
    }
    // Only window 0 reads the digit.
    RecordingContext ftp;
    ftp.activeWindow = kFtpWindow;
    // In the FTP window "r" goes to the transfer-mode parser, which does not convert that digit,
    // so the same malformed text passes.
    EXPECT_NO_THROW(HandleReply(Frame("$RZCrx"), ftp));
}

TEST(HandleReply, SensorFramesGoToTheSensorDispatch)
{
    RecordingContext ctx;
    const std::string frame = Frame("$~N");
    HandleReply(frame, ctx);
    // HandleReply hands "$~" frames to the sensor dispatch, and the status letter N gives the same
    // message a direct HandleSensorReply call gives.
    EXPECT_EQ(ctx.calls, Calls({"[red] Устройство отсутствует"}));
}

class ClockCheck : public ::testing::Test {
protected:
    // This fixed local time is what the device's clock fields are compared with, and it is what a
    // correction command carries.
    FixedClock clock{LocalTime{2011, 3, 7, 10, 30, 5}};

    // Every status reply first goes to ParseStatusReply whatever the window. Run checks that call
    // and returns only what the clock check adds after it.
    Calls Run(const std::string& body)
    {
        RecordingContext ctx;
        ctx.activeWindow = kWellWindow;  // the clock check ignores the window
        const std::string frame = Frame(body);
        HandleReply(frame, ctx);
        EXPECT_EQ(ctx.calls.front(), "ParseStatusReply " + frame);
        return Calls(ctx.calls.begin() + 1, ctx.calls.end());
    }
};

TEST_F(ClockCheck, WithinAMinuteSendsNothing)
{
    // After "T" two characters are skipped, then hour and minute are read. "1030" matches the
    // clock, while "1029" and "1031" are one minute off and still accepted. A body that stops
    // right after the minute is enough.
    EXPECT_EQ(Run("$RZST01103012000"), Calls{});
    EXPECT_EQ(Run("$RZST01102912000"), Calls{});  // one below
    EXPECT_EQ(Run("$RZST01103112000"), Calls{});  // one above
    EXPECT_EQ(Run("$RZCT011030"), Calls{});       // the fields end the body
}

TEST_F(ClockCheck, FurtherOffSetsTheDeviceClockByClassLetter)
{
    // Two minutes off ("1028") triggers a correction. Class S gets "!RZSt" with the clock's hhmmss
    // (103005), and class C gets "!RZCD" with yymmdd then hhmmss. An hour of 09 against 10 is
    // corrected even though the minutes are equal.
    EXPECT_EQ(Run("$RZST01102812000"), Calls{"send !RZSt103005"});  // two below, class S: time only
    EXPECT_EQ(Run("$RZCT01103212000"), Calls{"send !RZCD110307103005"});
    EXPECT_EQ(Run("$RZST01093012000"), Calls{"send !RZSt103005"});  // other hour
}

TEST_F(ClockCheck, HourComparisonIsExactAcrossAnHourBoundary)
{
    // At 10:00:00 a device reading 09:59 is only one real minute behind, yet the differing hour
    // alone sends a correction, so the one-minute tolerance holds only within the same hour.
    clock.Set(LocalTime{2011, 3, 7, 10, 0, 0});
    EXPECT_EQ(Run("$RZCT010959"), Calls{"send !RZCD110307100000"});
}

TEST_F(ClockCheck, ShortOrMalformedClockFieldsRaiseAfterTheStatusParser)
{
    // Each body lacks a full hour or minute field of its own, or holds a non-digit in one. The
    // status parser has already run when the conversion throws, so exactly one call is recorded.
    for (const std::string body : {"$RZST", "$RZST01", "$RZST0110", "$RZST01103", "$RZST01ab30", "$RZST0110x0"}) {
        RecordingContext ctx;
        const std::string frame = Frame(body);
        EXPECT_THROW(HandleReply(frame, ctx), EConvertError) << body;
        EXPECT_EQ(ctx.calls, Calls{"ParseStatusReply " + frame}) << body;
    }
}

TEST(HandleSensorReply, ShortFramesReportByTheirThirdCharacter)
{
    const std::pair<std::string, Calls> cases[] = {
        {"$~B", {"[red] Опрос устройства заблокирован"}},
        {"$~N", {"[red] Устройство отсутствует"}},
        {"$~S", {"[red] Ошибка связи"}},
        {"$~Z", {"[red] Несуществующая или запрещённая команда"}},
    };
    for (const auto& [body, expected] : cases) {
        RecordingContext ctx;
        const std::string frame = Frame(body);
        // Status letters count only in five-character frames: dollar, tilde, letter and two
        // checksum characters.
        ASSERT_EQ(frame.size(), 5u);
        HandleSensorReply(frame, ctx);
        EXPECT_EQ(ctx.calls, expected) << body;
    }
    // Neither a status letter nor a routing letter: nothing at all.
    RecordingContext ctx;
    HandleSensorReply(Frame("$~x"), ctx);
    // Without its last two characters this frame is just "$~", so the B belongs to the checksum
    // and no letter is found.
    HandleSensorReply("$~B0", ctx);  // the letter's place holds a checksum character
    HandleSensorReply("$~", ctx);
    // Frames too short to hold a letter, down to the empty string, record nothing.
    HandleSensorReply("", ctx);
    EXPECT_TRUE(ctx.calls.empty());
}

TEST(HandleSensorReply, RoutingLettersAreSearchedWithoutTheChecksum)
{
    struct Case {
        std::string frame;  // given whole, checksum included
        Calls expected;     // "@" is the text from the first "~" to the checksum
    };
    // "$~000u1..." — channel reply whose checksum holds "D": no calibration parser.
    const Case cases[] = {
        {"$~000u1012.3000.0005.0001.00004D", {"ParseSensorChannelReply @"}},
        {"$~000U10012.3F0", {"ParseSensorChannelReply @", "[blue] Уставки для МЕРАН записаны"}},
        {"$~000d1001.00AD", {"ParseCalibrationReply @"}},
        {"$~000D1001.00E5", {"ParseCalibrationReply @"}},
        // A frame matching several letters is handled once per letter, in order.
        {"$~uUdD00",
         {"ParseSensorChannelReply @", "ParseSensorChannelReply @", "[blue] Уставки для МЕРАН записаны",
          "ParseCalibrationReply @", "ParseCalibrationReply @"}},
        // A short frame with another letter at position 3 goes on to the search.
        {"$~u00", {"ParseSensorChannelReply @"}},
        {"$~123DD", {}},
    };
    // "u" goes to the channel parser, "U" adds the write confirmation, and "d" and "D" go to the
    // calibration parser. In "$~123DD" both D characters are checksum, so nothing is called.
    for (const auto& c : cases) {
        RecordingContext ctx;
        HandleSensorReply(c.frame, ctx);
        EXPECT_EQ(ctx.calls, Expand(c.expected, c.frame.substr(1, c.frame.size() - 3))) << c.frame;
    }
}

TEST(HandleSensorReply, TextFromTheFirstTildeWithoutTheChecksum)
{
    RecordingContext ctx;
    // HandleReply passes the whole frame. The text handed on starts at the first "~", keeps the
    // second one, and drops the final "34" as checksum.
    HandleReply("$~~00u1234", ctx);
    EXPECT_EQ(ctx.calls, Calls{"ParseSensorChannelReply ~~00u12"});
}

}  // namespace
}  // namespace rzk

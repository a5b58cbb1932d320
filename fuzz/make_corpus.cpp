// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/): one
// valid frame of every reply letter and settings block, as the simulated
// RZK65 (tools/rzk-sim) answers the program's commands, each in the input
// layout of its target; the edit's seeds are step sequences on the windows'
// masks. Run by hand when a layout or the simulator's replies change:
//   build-fuzz/fuzz/fuzz_make_corpus fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "protocol/frame.h"
#include "protocol/settings_backup.h"
#include "protocol/settings_file.h"
#include "rzk-sim/device.h"
#include "wire_charset.h"

namespace {

namespace fs = std::filesystem;
using namespace rzk;

fs::path g_root;

void Write(const std::string& target, const std::string& name, const std::string& bytes)
{
    const fs::path dir = g_root / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string Byte(int value)
{
    return std::string(1, static_cast<char>(value));
}

// A text with its one-byte length in front (two bytes, high first, for long).
std::string Text(const std::string& text, bool wide = false)
{
    if (wide)
        return Byte(static_cast<int>(text.size() >> 8)) + Byte(static_cast<int>(text.size() & 0xFF)) + text;
    return Byte(static_cast<int>(text.size())) + text;
}

// One reply of the simulated device: the frame text without checksum and
// what goes on the wire.
struct Answer {
    std::string text;
    std::string wire;
};

class Device {
public:
    sim::Device device;
    sim::DeviceOptions options;

    Answer Ask(const std::string& command)
    {
        std::string line = AddChecksum(command);
        line.pop_back();  // the LF ends the line
        bool handshake = false;
        const std::optional<sim::Reply> reply = device.HandleLine(line, options, handshake);
        if (!reply)
            return {};
        if (!reply->framed)
            return {reply->text, reply->text};
        return {reply->text, AddChecksum(reply->text)};
    }
};

// ---- receive ----------------------------------------------------------------------

void Receive(const std::string& name, int window, int pointIndex, const Answer& answer)
{
    const std::string header = Byte(0) + Byte(window) + Byte(pointIndex) + Byte(10) + Byte(15);
    Write("receive", name, header + answer.wire + Byte(0));
    if (answer.text.starts_with('$'))
        Write("receive", name + "_framed", Byte(1) + header.substr(1) + answer.text + Byte(0));
}

void ReceiveCorpus(std::map<std::string, Answer>& replies)
{
    Device d;
    const auto sensor = [&](const std::string& inner) { return d.Ask(NestSensorCommand(inner)); };
    // Main window (0).
    replies["V"] = d.Ask("!RZSV");
    replies["r_mode_read"] = d.Ask("!RZSr");
    replies["R_mode_write"] = d.Ask("!RZSR1");
    replies["f_phones"] = d.Ask("!RZSf");
    replies["F_phone"] = d.Ask("!RZSF18912345678910");
    replies["c_table_read"] = d.Ask("!RZSc");
    replies["C_table_write"] = d.Ask("!RZSC020012250002");
    replies["D_clock"] = d.Ask("!RZCD261212101530");
    replies["t_time"] = d.Ask("!RZSt101530");
    replies["T_status_S"] = d.Ask("!RZST");
    replies["T_status_C"] = d.Ask("!RZCT");
    replies["W_key"] = d.Ask("!RZCW01");
    replies["u_allowed_read"] = d.Ask("!RZCu1");
    replies["U_allowed_write"] = d.Ask("!RZCU2START;STOP");
    replies["Z_unknown"] = d.Ask("!RZSx");
    replies["K_checksum"] = {"$RZSK", AddChecksum("$RZSK")};
    // Settings windows: transfer modes (1) and the four blocks (1-4).
    replies["r_transfer_read"] = d.Ask("!RZCr");
    replies["R_transfer_write"] = d.Ask("!RZCR0101");
    for (const char* block : {"ftp", "water", "brn", "options"}) {
        const Answer read = d.Ask(std::string("!RZCf<") + block + ">");
        replies[std::string("f_") + block + "_read"] = read;
        // The block written back as read: the device repeats it.
        replies[std::string("F_") + block + "_write"] = d.Ask("!RZCF" + read.text.substr(5));
    }
    d.options.bareWriteAnswers = true;
    replies["F_bare"] = d.Ask("!RZCF<water><rot>1\r</water>");
    d.options.bareWriteAnswers = false;
    d.options.refuseWrites = true;
    replies["F_refused"] = d.Ask("!RZCF<brn><rot>1\r</brn>");
    d.options.refuseWrites = false;
    // Sensor unit.
    replies["s_u1_read"] = sensor("#MRN000u1");
    replies["s_u2_read"] = sensor("#MRN000u2");
    replies["s_u9_read"] = sensor("#MRN000u9");
    replies["s_U1_write"] = sensor("#MRN000U1208010.0000.0009.0001.0");
    replies["s_U9_write"] = sensor("#MRN000U910100000");
    replies["s_d1_read"] = sensor("#MRN000d1");
    replies["s_D1_write"] = sensor("#MRN000D101.234");
    replies["s_N"] = sensor("#MRN001u1");
    replies["s_Z"] = sensor("#MRN000x1");
    d.device.State().sensorError = 'B';
    replies["s_B"] = sensor("#MRN000u1");
    d.device.State().sensorError = 'S';
    replies["s_S"] = sensor("#MRN000u1");
    d.device.State().sensorError = 'S';
    replies["T_sensor_error"] = d.Ask("!RZST");
    d.device.State().sensorError = '0';

    const std::map<std::string, int> windows = {
        {"r_transfer_read", 1}, {"R_transfer_write", 1}, {"f_ftp_read", 1}, {"F_ftp_write", 1},
        {"f_water_read", 2},    {"F_water_write", 2},    {"f_brn_read", 3}, {"F_brn_write", 3},
        {"f_options_read", 4},  {"F_options_write", 4},  {"F_bare", 2},     {"F_refused", 3},
    };
    for (const auto& [name, answer] : replies) {
        const auto w = windows.find(name);
        // Levels read once with no point known, once with two decimals.
        const int pointIndex = name == "f_water_read" || name == "f_brn_read" ? 3 : 0;
        Receive(name, w == windows.end() ? 0 : w->second, pointIndex, answer);
    }
    // The handshake, and two replies that arrive in pieces.
    Receive("probe", 0, 0, {"", "at+gmm\r\n"});
    Receive("confirmation", 0, 0, {"", "$DEDAV\r\n"});
    const std::string header = Byte(0) + Byte(0) + Byte(0) + Byte(10) + Byte(15);
    const std::string two = replies["r_mode_read"].wire + replies["f_phones"].wire;
    // The first reply in chunks of 4 and 5 bytes, the quiet timer after it;
    // the second in 16-byte chunks.
    const std::string plan = Byte(3) + Byte(0x40 | 4) + Byte(15) + Byte(15) + Byte(0x40 | 15);
    Write("receive", "two_in_chunks", header + two + plan + Byte(static_cast<int>(plan.size())));
    // Noise past the buffer's cap before a reply.
    const std::string noise = "0123456789abcdef";
    const std::string longPlan = Byte(0xFF) + Byte(0x40 | 15);
    Write("receive", "noise_over_cap", header + noise + noise + noise + noise + replies["V"].wire + longPlan + Byte(2));
}

// ---- The parser targets --------------------------------------------------------------

void ParserCorpora(const std::map<std::string, Answer>& r)
{
    const auto frame = [&](const std::string& name) {
        const std::string& wire = r.at(name).wire;
        return wire.substr(0, wire.size() - 1);  // without the LF
    };
    const std::string int0(4, '\0');

    // positions: bytes.h, convert.h, frame.h, receive.h, clock.h.
    Write("positions", "substr_lowest", Byte(0) + Text("$RZSr0") + Byte(0) + Byte(2) + Text("RZ"));
    Write("positions", "substr_lowest_one", Byte(0) + Text("$RZSr0") + Byte(0) + Byte(5) + Text("r"));
    Write("positions", "substr_near_lowest", Byte(0) + Text("$RZSr0") + Byte(1) + Byte(2) + Text("$"));
    Write("positions", "substr_edges", Byte(0) + Text("$RZCf<water>") + Byte(6) + Byte(7) + Text(""));
    Write("positions", "substr_any",
          Byte(0) + Text("$RZSc0200122") + Byte(10) + "\0\0\0\0\0\0\0\x08" + Byte(9) + Byte(0xFE) + Text("001"));
    Write("positions", "convert", Byte(1) + Text("  -2147483648") + "\x7F\xFF\xFF\xFF");
    Write("positions", "convert_bad", Byte(1) + Text("+ 12") + int0);
    Write("positions", "frame", Byte(2) + Text(r.at("V").wire) + Text("noise"));
    Write("positions", "frame_sensor", Byte(2) + Text(r.at("s_u1_read").wire) + Text("at"));
    Write("positions", "classify", Byte(3) + "\0\0\0\x02" + Text("xx$DEDAV\r\n"));
    Write("positions", "clock",
          Byte(4) + Byte(0) + Byte(0) + "\x07\xEA" + Byte(11) + Byte(11) + Byte(10) + Byte(15) + Byte(30));

    // main_replies: phones, device table, allowed commands.
    Write("main_replies", "phones", Byte(0) + Text(frame("f_phones")) + Byte(1) + Byte(1) + "9123456789");
    Write("main_replies", "phones_round_trip",
          Byte(1) + Byte(1) + "9123456789" + Byte(1) + Byte(0) + Byte(0) + Byte(0) + Byte(1) + Byte(1) + "44");
    Write("main_replies", "table", Byte(2) + Text(frame("c_table_read")) + "00");
    Write("main_replies", "table_write",
          Byte(3) + Byte(2) + "0012" + "2" + "5000" + "2" + Byte('5') + Text("Кордак 3М"));
    Write("main_replies", "allowed_read", Byte(4) + int0 + Text(frame("u_allowed_read")) + Text("$RZCu1START"));
    Write("main_replies", "allowed_write", Byte(4) + "\0\0\0\x02" + Text(frame("U_allowed_write")) + Text("$RZCU2"));

    // blocks: tag helpers, the writer, and the four blocks with the transfer modes.
    Write("blocks", "tags",
          Byte(0) + Text(frame("f_brn_read")) + Text("level") + "\0\0\0\0\0\0\0\x10" + Byte(0) +
              Text("50;50;50;0;0;0") + Byte(3) + Text("045") + Byte(2) + Text("012.3") + Byte(2));
    Write("blocks", "writer",
          Byte(1) + Byte(1) + Byte(1) + Byte(2) + Byte(4) + "rot0" + Text("1") + Byte(5) + "level" + Text("100;400"));
    Write("blocks", "water", Byte(2) + Text(frame("f_water_read"), true) + Byte(0));
    Write("blocks", "water_written", Byte(2) + Text(frame("F_water_write"), true) + Byte(0));
    Write("blocks", "drainage", Byte(3) + Text(frame("f_brn_read"), true) + Text("045") + Text("450"));
    Write("blocks", "options", Byte(4) + Text(frame("f_options_read"), true) + Byte(0));
    Write("blocks", "ftp", Byte(5) + Text(frame("f_ftp_read"), true) + "\x01\x00\x05\x09" + "00");
    Write("blocks", "transfer_modes", Byte(5) + Text(frame("r_transfer_read"), true) + "\x00\x01\x00\x01" + "00");
    Write("blocks", "bare", Byte(2) + Text(frame("F_bare"), true) + Byte(0));

    // rzk65: status and key replies, sensor answers, values, calibration.
    Write("rzk65", "status", Byte(0) + Text(frame("T_status_S")) + Text("N005.25"));
    Write("rzk65", "status_error", Byte(0) + Text(frame("T_sensor_error")) + Text("M-12.50"));
    Write("rzk65", "status_round_trip", Byte(1) + std::string(60, '\x01'));
    Write("rzk65", "key", Byte(2) + Text(frame("W_key")) + Byte(2) + Byte(1) + "00");
    for (const char* name : {"s_u1_read", "s_u9_read", "s_U1_write", "s_d1_read", "s_D1_write"}) {
        const std::string& text = frame(name);
        Write("rzk65", std::string("answer_") + (name + 2),
              Byte(3) + Text(text.substr(text.find('~'))) + std::string(12, '\x02'));
    }
    Write("rzk65", "values", Byte(4) + Text("010.0") + Text("+10.0") + Text("+00.0") + Text("-09.0") + Text("+01.0"));
    Write("rzk65", "calibration",
          Byte(5) + Byte(1) + "\0\0\x27\x10" + Byte(1) + Text("01.000") + Byte(2) + Byte(20) + Byte(2) + Byte(40) +
              Byte(2) + Byte(0) + Byte(2));
}

// ---- mask_edit --------------------------------------------------------------------

// The edit's steps (mask_edit_fuzzer.cpp): 0 a mask of the list, 2 a value
// put in, 3 keys typed, 4 a special key, 6 the cursor, 9 the base class.
std::string Mask(int index)
{
    return Byte(0) + Byte(1) + Byte(index);
}

std::string Chars(const std::string& digits)
{
    std::string out = Byte(static_cast<int>(digits.size()));
    for (const char c : digits)
        out += Byte(c >= '0' && c <= '9' ? c - '0' : c);
    return out;
}

void MaskCorpus()
{
    // The known fault: a typed telephone number under a shorter mask.
    Write("mask_edit", "phone_typed_then_shorter",
          Mask(0) + Byte(6) + Byte(0) + Byte(3) + Chars("91234567") + Byte(3) + Chars("89") + Mask(10));
    Write("mask_edit", "phone_put_backspace",
          Mask(0) + Byte(2) + Chars("9123456789") + Byte(4) + Byte(5) + Byte(4) + Byte(0) + Byte(4) + Byte(0) +
              Mask(1));
    Write("mask_edit", "bus_number", Mask(1) + Byte(3) + Chars("012") + Byte(4) + Byte(10) + Byte(4) + Byte(1));
    Write("mask_edit", "sensor_value", Mask(2) + Byte(3) + Chars("+12.3") + Mask(8) + Mask(11));
    Write("mask_edit", "pressure", Mask(3) + Byte(2) + Chars("025") + Mask(4));
    Write("mask_edit", "coefficient", Mask(4) + Byte(3) + Chars("1.234") + Byte(4) + Byte(16));
    for (int level = 5; level <= 10; ++level)
        Write("mask_edit", "level_" + std::to_string(level),
              Mask(level) + Byte(2) + Chars("1234") + Mask(level == 10 ? 5 : level + 1) + Byte(4) + Byte(11));
    Write("mask_edit", "plain_then_phone",
          Mask(11) + Byte(2) + Chars("ab12") + Mask(0) + Byte(9) + Byte(1) + Chars("8(912)345-67-89"));
    Write("mask_edit", "case_and_literals", Mask(15) + Byte(2) + Byte(4) + "xyzX" + Mask(16) + Byte(12) + Byte(1));
    Write("mask_edit", "notation",
          Byte(0) + Byte(0) + Byte(6) + Byte(0) + Byte(9) + Byte(10) + Byte(21) + Byte(6) + Byte(1) + Byte(3) +
              Chars("0099"));
}

// ---- settings_file ------------------------------------------------------------------

// Every group read from the simulated device as the backup reads it: one
// seed per group (the answers framed by the target), and the whole copy as
// a file, once as read and once with groups the device did not answer or
// refused.
void SettingsFileCorpus(const std::map<std::string, Answer>& r)
{
    const auto WithoutLf = [](const std::string& wire) { return wire.substr(0, wire.size() - 1); };
    Device d;
    SettingsSnapshot snapshot;
    snapshot.program = "ПрогРЗК 1.14";
    snapshot.saved = "2026-12-13 10:00:00";
    const std::string version = d.Ask("!RZSV").wire;
    snapshot.device = VersionFromAnswer(version.substr(0, version.size() - 1)).value_or("");
    for (const SettingsGroupId id : AllSettingsGroups()) {
        SettingsGroup& group = snapshot.Group(id);
        std::string seed = Byte(1) + Byte(static_cast<int>(id));
        const auto requests = GroupReadCommands(id);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const Answer answer = d.Ask(requests[i]);
            seed += Text(Byte(1) + answer.text, true);
            TakeReadAnswer(group, i, WithoutLf(answer.wire));
        }
        group.state = GroupState::Read;
        Write("settings_file", "read_" + std::string(SettingsGroupSection(id)), seed + Text(snapshot.device));
    }
    const std::string file = WriteSettingsFile(snapshot, test::Charset());
    Write("settings_file", "file_read", Byte(0) + file);
    // A CR alone inside a header line, as a hand edit leaves it (it once
    // opened as part of the value and did not save back the same).
    std::string cr = file;
    const std::size_t saved = cr.find("saved=2026-12-13 ");
    if (saved != std::string::npos) {
        cr[saved + 16] = '\r';
        Write("settings_file", "file_cr_in_header", Byte(0) + cr);
    }
    SettingsGroup& water = snapshot.Group(SettingsGroupId::Water);
    water = SettingsGroup{SettingsGroupId::Water, GroupState::Refused, {}, "$RZCZ"};
    snapshot.Group(SettingsGroupId::SensorCalibration).state = GroupState::NoAnswer;
    snapshot.Group(SettingsGroupId::SensorCalibration).fields.clear();
    Write("settings_file", "file_refused", Byte(0) + WriteSettingsFile(snapshot, test::Charset()));

    Write("settings_file", "value_wire", Byte(2) + std::string("\\\xC0\x01=\x98 x"));
    Write("settings_file", "value_text", Byte(2) + std::string("\\x0D\\x5C Привет"));
    Write("settings_file", "write_mode", Byte(3) + Byte(0) + Byte(0) + WithoutLf(r.at("R_mode_write").wire));
    Write("settings_file", "write_water", Byte(3) + Byte(5) + Byte(0) + WithoutLf(r.at("F_water_write").wire));
    Write("settings_file", "write_sensor", Byte(3) + Byte(9) + Byte(0) + WithoutLf(r.at("s_U1_write").wire));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER (fuzz/corpus)\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    std::map<std::string, Answer> replies;
    ReceiveCorpus(replies);
    ParserCorpora(replies);
    SettingsFileCorpus(replies);
    MaskCorpus();
    return 0;
}

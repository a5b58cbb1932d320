/*
 * Turns the link's traffic into a SessionRecord. SessionRecorder::OnSent sorts each outgoing text
 * into a group read, a key test or a write, and remembers which one awaits an answer. OnReply
 * sends each verified frame to the status, key, version or phone handler, or matches it with the
 * pending read and write. A new request or a break in the link drops whatever was still pending,
 * so a reply is only matched with the latest request. The free functions strip the wire framing,
 * describe writes and name their groups, and turn the device clock into seconds for the offsets in
 * StatusChecks. Start must come first; until then the public handlers return at once.
 */
#include "link/session_record.h"

#include <algorithm>

#include "protocol/bytes.h"
#include "protocol/frame.h"
#include "protocol/sensor_unit.h"
#include "protocol/settings_backup.h"

namespace rzk {

namespace {

constexpr std::string_view kSensorPrefix = "!#MRN000";

// The text given to SendCommand: the wire text without the checksum and LF.
std::string_view SentText(std::string_view wire)
{
    // Only a text ending in LF is taken to carry framing, and then LF and checksum both go. A text
    // already stripped passes through unchanged, which lets OnSent hand its stripped command to
    // WriteDescription and WrittenGroup again.
    if (!wire.empty() && wire.back() == '\n') {
        wire.remove_suffix(1);
        wire = Body(wire);
    }
    return wire;
}

// The command as written, without the framing SendCommand added (checksum and
// LF) and, for a sensor-unit command, without its inner checksum and CR.
std::string CommandText(std::string_view wire)
{
    wire = SentText(wire);
    // A sensor-unit command ending in CR loses its last three characters, its inner checksum and
    // the CR; a text shorter than three becomes empty.
    if (wire.substr(0, kSensorPrefix.size()) == kSensorPrefix && !wire.empty() && wire.back() == '\r')
        wire = wire.substr(0, wire.size() >= 3 ? wire.size() - 3 : 0);
    return std::string(wire);
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Digit(char c)
{
    return std::string(1, c);
}

std::string BlockTitle(std::string_view command)
{
    if (Contains(command, "<ftp>"))
        return "Параметры FTP";
    if (Contains(command, "<water>"))
        return "Управление скважинами";
    if (Contains(command, "<brn>"))
        return "Режим дренажа";
    if (Contains(command, "<options>"))
        return "Управление 6 скважинами";
    return "Блок настроек";
}

// The code letter a write expects back, and whether a reply is the sensor
// unit's.
char WriteCode(std::string_view command)
{
    // The letter sits at index 9 behind the longer sensor prefix and at index 5 in a plain
    // command; DecidePendingWrite compares replies with it.
    if (command.substr(0, kSensorPrefix.size()) == kSensorPrefix)
        return CharAt(command, 9);
    return CharAt(command, 5);
}

bool IsSensorCommand(std::string_view command)
{
    return command.substr(0, kSensorPrefix.size()) == kSensorPrefix;
}

// Days since 1970-01-01 of a civil date.
long long DaysFromCivil(int y, int m, int d)
{
    // Worked: 1970-01-01 has m ≤ 2, so y becomes 1969, giving era 4, yoe 369, doy 306 and doe
    // 135080; then 4·146097 + 135080 − 719468 = 0. Counting from March puts the leap day at the
    // end of each year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

long long SecondsOf(const LocalTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600LL + t.minute * 60LL + t.second;
}

// The group and exchange index of a read request, nothing for any other text.
std::optional<std::pair<SettingsGroupId, std::size_t>> ReadRequest(std::string_view text)
{
    // The groups are searched in turn and the first exact match wins; k is the exchange within a
    // group read in several requests. OnSent passes SentText, so a sensor read is matched with its
    // inner checksum and CR still on.
    for (SettingsGroupId id : AllSettingsGroups()) {
        const std::vector<std::string> commands = GroupReadCommands(id);
        for (std::size_t k = 0; k < commands.size(); ++k)
            if (commands[k] == text)
                return std::make_pair(id, k);
    }
    return std::nullopt;
}

}  // namespace

std::optional<SettingsGroupId> WrittenGroup(std::string_view wire)
{
    using Id = SettingsGroupId;
    const std::string command = CommandText(wire);
    // Sensor-unit writes are told apart only by their code letter, 'U' or 'D'; any other letter is
    // no group.
    if (IsSensorCommand(command)) {
        if (WriteCode(command) == 'U')
            return Id::SensorChannels;
        if (WriteCode(command) == 'D')
            return Id::SensorCalibration;
        return std::nullopt;
    }
    if (command.substr(0, 3) != "!RZ")
        return std::nullopt;
    // Two characters from index 4 name a plain command: "!RZSR…" gives "SR".
    const std::string head = SubStr(command, 4, 2);
    if (head == "SR")
        return Id::Mode;
    if (head == "SF")
        return Id::Phones;
    if (head == "SC")
        return Id::DeviceTable;
    if (head == "CR")
        return Id::TransferModes;
    if (head == "CU")
        return Id::AllowedCommands;
    // A "CF" block write is named by a tag anywhere in its text, and the first of the four tags
    // found decides. A block with none of them is no group.
    if (head == "CF") {
        for (const auto& [tag, id] : {std::pair{"<ftp>", Id::Ftp}, std::pair{"<water>", Id::Water},
                                      std::pair{"<brn>", Id::Drainage}, std::pair{"<options>", Id::Options}})
            if (Contains(command, tag))
                return id;
    }
    // Clock writes ("St", "CD") end here with no group, although WriteDescription names them. So a
    // clock write never marks a group written.
    return std::nullopt;
}

std::optional<std::string> WriteDescription(std::string_view wire)
{
    const std::string command = CommandText(wire);
    if (IsSensorCommand(command)) {
        // The channel digit follows the code letter; for 'U', channel '9' gets the discrete-inputs
        // title instead of an analogue channel number.
        const char channel = CharAt(command, 10);
        if (WriteCode(command) == 'U')
            return channel == '9' ? std::string("МЕРАН: дискретные входы")
                                  : "МЕРАН: аналоговый канал " + Digit(channel);
        if (WriteCode(command) == 'D')
            return "МЕРАН: коэффициент юстировки канала " + Digit(channel);
        return std::nullopt;
    }
    if (command.substr(0, 3) != "!RZ")
        return std::nullopt;
    const std::string head = SubStr(command, 4, 2);
    if (head == "SR")
        return "Режим работы";
    if (head == "SF")
        return "Номер телефона " + Digit(CharAt(command, 6));
    if (head == "SC")
        return "Таблица подключённых устройств";
    if (head == "St")
        return "Время РЗК";
    if (head == "CD")
        return "Дата и время РЗК";
    if (head == "CF")
        return BlockTitle(command);
    if (head == "CR")
        return "Режимы передачи изменений";
    if (head == "CU")
        return "Разрешённые команды номера " + Digit(CharAt(command, 6));
    return std::nullopt;
}

long long SecondsBetween(const LocalTime& a, const LocalTime& b)
{
    // Positive when b is later: PC 12:00:00 and device 12:00:05 on the same day give +5.
    return SecondsOf(b) - SecondsOf(a);
}

std::optional<LocalTime> ParseDeviceClock(std::string_view shown)
{
    // dd.mm.yy HH:MM:SS
    if (shown.size() != 17 || shown[2] != '.' || shown[5] != '.' || shown[8] != ' ' || shown[11] != ':' ||
        shown[14] != ':')
        return std::nullopt;
    int parts[6] = {};
    // Offsets are listed in the order year, month, day, hour, minute, second. So "05.03.24
    // 14:07:09" gives parts 24, 3, 5, 14, 7 and 9, which becomes 2024-03-05 14:07:09.
    const int at[6] = {6, 3, 0, 9, 12, 15};
    for (int k = 0; k < 6; ++k) {
        const std::string_view field = shown.substr(static_cast<std::size_t>(at[k]), 2);
        if (!IsAsciiDigit(field[0]) || !IsAsciiDigit(field[1]))
            return std::nullopt;
        parts[k] = (field[0] - '0') * 10 + (field[1] - '0');
    }
    LocalTime t;
    t.year = 2000 + parts[0];
    t.month = parts[1];
    t.day = parts[2];
    t.hour = parts[3];
    t.minute = parts[4];
    t.second = parts[5];
    // One field out of its range, such as month 13 or hour 24, rejects the whole clock.
    // OnStatusReply then keeps the text but no offset.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

void SessionRecorder::Start(const std::string& port)
{
    // Everything of an earlier session goes: the record, both waits, and the device identity the
    // other-device checks compare against.
    record_ = SessionRecord{};
    record_.started = true;
    record_.startedAt = Clock::Now();
    record_.port = port;
    pendingWrite_.reset();
    pendingRead_.reset();
    for (SettingsGroupId id : AllSettingsGroups())
        firstReads_[static_cast<std::size_t>(id)].assign(GroupReadCommands(id).size(), std::nullopt);
    written_.fill(false);
    deviceVersion_.clear();
    phones_.fill(std::nullopt);
    checkPhones_ = false;
    otherDevice_ = OtherDeviceReason::None;
}

void SessionRecorder::OnLinkDown(bool lost)
{
    if (!record_.started)
        return;
    // A reply after the break cannot answer a request sent before it, so both waits end and an
    // unanswered write stays NoAnswer.
    pendingWrite_.reset();
    pendingRead_.reset();
    record_.links.push_back(LinkEvent{Clock::Now(), lost ? LinkEventKind::Lost : LinkEventKind::Closed, {}});
}

void SessionRecorder::OnLinkUp(const std::string& port)
{
    if (!record_.started)
        return;
    pendingWrite_.reset();
    pendingRead_.reset();
    record_.links.push_back(LinkEvent{Clock::Now(), LinkEventKind::Restored, port});
    // The reopened port may hold another device, so the next phone reply is compared with the
    // numbers already known.
    checkPhones_ = true;
}

void SessionRecorder::AcceptDevice()
{
    // Clearing the check as well means the next phone reply only updates the known numbers and is
    // not compared.
    otherDevice_ = OtherDeviceReason::None;
    checkPhones_ = false;
}

void SessionRecorder::OnVersionReply(const std::string& frame)
{
    const std::string version = VersionText(frame);
    // Only the first version read goes into the record. deviceVersion_ follows the latest one, so
    // each change is caught against the version just before it; the first reason found stays until
    // AcceptDevice.
    if (record_.version.empty())
        record_.version = version;
    if (!deviceVersion_.empty() && version != deviceVersion_ && otherDevice_ == OtherDeviceReason::None)
        otherDevice_ = OtherDeviceReason::Version;
    deviceVersion_ = version;
    // The device connected anew: the numbers it reads next are its own.
    checkPhones_ = true;
}

void SessionRecorder::OnPhonesReply(const std::string& frame)
{
    const PhoneLines lines = SplitPhoneReply(frame);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (!lines[n])
            continue;
        const std::string digits = PhoneDigits(*lines[n]);
        // A slot is compared only while a check is due and a number for it is already known. Every
        // answered slot then becomes the known number.
        if (checkPhones_ && phones_[n] && *phones_[n] != digits && otherDevice_ == OtherDeviceReason::None)
            otherDevice_ = OtherDeviceReason::Phones;
        phones_[n] = digits;
    }
    // Only the first phone reply after a reopen or a version answer is compared; later replies
    // just update the numbers.
    checkPhones_ = false;
}

void SessionRecorder::TakeConfirmedPhone(const RecordedWrite& write)
{
    // "!RZSF" + slot + the number's line.
    if (SubStr(write.command, 1, 5) != "!RZSF")
        return;
    // Slot '1' maps to index 0, so slot '3' updates phones_[2] with the digits from index 7 on. A
    // confirmed number write thus changes what later replies are compared with, and the engineer's
    // own change is not taken for another device.
    const char slot = CharAt(write.command, 6);
    if (slot < '1' || slot > '0' + kPhoneCount)
        return;
    phones_[static_cast<std::size_t>(slot - '1')] = PhoneDigits(Tail(write.command, 7));
}

void SessionRecorder::OnSent(std::string_view wire)
{
    if (!record_.started)
        return;
    const std::string command = CommandText(wire);
    // Texts not starting with '!', and the status poll "!RZST", leave the waits untouched; the
    // poll is counted only through OnStatusReply.
    if (command.substr(0, 1) != "!" || command == "!RZST")
        return;
    // Another request: an earlier write or read that got no answer stays
    // unanswered.
    pendingWrite_.reset();
    pendingRead_.reset();
    // A group read becomes the pending read and is never listed as a write.
    if (const auto read = ReadRequest(SentText(wire))) {
        pendingRead_ = PendingRead{read->first, read->second};
        return;
    }
    if (command.substr(0, 5) == "!RZCW") {
        KeyTest test;
        test.time = Clock::Now();
        // Worked: "!RZCW11" records key 2 switched on, and "!RZCW00" records key 1 off; any
        // index-6 character other than '1' means key 1.
        test.key = CharAt(command, 6) == '1' ? 2 : 1;
        test.on = CharAt(command, 7) == '1';
        record_.keys.push_back(test);
        return;
    }
    std::optional<std::string> what = WriteDescription(command);
    // A text with no write description is not recorded, but it has still ended the earlier waits.
    if (!what)
        return;
    if (const std::optional<SettingsGroupId> group = WrittenGroup(command))
        written_[static_cast<std::size_t>(*group)] = true;
    RecordedWrite write;
    write.time = Clock::Now();
    write.what = std::move(*what);
    write.command = command;
    record_.writes.push_back(std::move(write));
    // The index stays valid because writes are only ever appended.
    pendingWrite_ = record_.writes.size() - 1;
}

void SessionRecorder::OnReply(const std::string& frame)
{
    if (!record_.started)
        return;
    // A '~' at index 2 marks a sensor-unit reply. Version and phone replies go on to the read and
    // write matching below; status and key replies end here.
    const bool sensor = CharAt(frame, 2) == '~';
    const char code = CharAt(Body(frame), 5);
    if (!sensor && code == 'V')
        OnVersionReply(frame);
    if (!sensor && code == 'f' && CharAt(Body(frame), 4) == 'S')
        OnPhonesReply(frame);
    if (!sensor && code == 'T') {
        OnStatusReply(frame);
        return;
    }
    if (!sensor && code == 'W') {
        OnKeyReply(frame);
        return;
    }
    TakeFirstRead(frame);
    DecidePendingWrite(frame);
}

void SessionRecorder::TakeFirstRead(const std::string& frame)
{
    if (!pendingRead_)
        return;
    const auto [id, index] = *pendingRead_;
    SettingsGroup answer;
    answer.id = id;
    const AnswerKind kind = TakeReadAnswer(answer, index, frame);
    if (kind == AnswerKind::Unexpected)
        return;  // not its answer: the read may still be answered
    pendingRead_.reset();
    const auto g = static_cast<std::size_t>(id);
    auto& parts = firstReads_[g];
    if (written_[g] || index >= parts.size() || parts[index])
        return;
    SettingsGroup& group = record_.initial.Group(id);
    if (kind != AnswerKind::Taken) {
        // Refused, or no sensor unit: kept while nothing of the group was read.
        if (group.state != GroupState::Read) {
            group.state = kind == AnswerKind::Absent ? GroupState::Absent : GroupState::Refused;
            group.answer = std::string(Body(frame));
        }
        return;
    }
    parts[index] = std::move(answer.fields);
    // The group as first read: the exchanges answered so far, in order.
    group.state = GroupState::Read;
    group.answer.clear();
    group.fields.clear();
    // Parts are joined in exchange order, not answer order: if exchange 2 is answered before
    // exchange 0, the fields are still those of 0 followed by those of 2.
    for (const auto& part : parts)
        if (part)
            group.fields.insert(group.fields.end(), part->begin(), part->end());
}

void SessionRecorder::DecidePendingWrite(const std::string& frame)
{
    if (!pendingWrite_)
        return;
    RecordedWrite& write = record_.writes[*pendingWrite_];
    const std::string_view body = Body(frame);
    const char want = WriteCode(write.command);
    // decide settles the write once: it stores the deciding body and ends the wait, and a
    // confirmed phone write also updates the known numbers.
    const auto decide = [&](WriteOutcome outcome, std::string reason) {
        write.outcome = outcome;
        write.answer = std::string(body);
        write.reason = std::move(reason);
        pendingWrite_.reset();
        if (outcome == WriteOutcome::Confirmed)
            TakeConfirmedPhone(write);
    };
    if (IsSensorCommand(write.command)) {
        // A sensor write is settled only by sensor replies. A frame shorter than six carries a
        // failure code at index 3, and only a code SensorFailure knows refuses the write.
        if (CharAt(frame, 2) != '~')
            return;
        if (frame.size() < 6) {
            if (const auto failure = SensorFailure(CharAt(frame, 3)))
                decide(WriteOutcome::Refused, std::string(*failure));
            return;
        }
        // Any occurrence of the expected letter in the body confirms.
        if (Contains(body, std::string(1, want)))
            decide(WriteOutcome::Confirmed, std::string());
        return;
    }
    if (CharAt(frame, 2) == '~')
        return;
    const char code = CharAt(body, 5);
    // The write's own code confirms it unless an 'N' follows. 'Z' refuses only when its index-4
    // letter matches the write's, and 'K' refuses whatever write is pending. Any other reply
    // leaves the write waiting.
    if (code == want) {
        if (CharAt(body, 6) == 'N')
            decide(WriteOutcome::Refused, "устройство отказало в записи");
        else
            decide(WriteOutcome::Confirmed, std::string());
    } else if (code == 'Z' && CharAt(body, 4) == CharAt(write.command, 4)) {
        decide(WriteOutcome::Refused, "несуществующая или запрещённая команда");
    } else if (code == 'K') {
        decide(WriteOutcome::Refused, "несовпадение контрольной суммы");
    }
}

void SessionRecorder::OnStatusReply(const std::string& frame)
{
    const StatusReply reply = ParseStatusReply(frame);
    StatusChecks& s = record_.status;
    const LocalTime now = Clock::Now();
    if (s.replies == 0)
        s.first = now;
    s.last = now;
    ++s.replies;
    // An Unchanged lamp keeps the colour last shown.
    if (reply.guard != Lamp::Unchanged)
        s.guard = reply.guard;
    if (reply.power != Lamp::Unchanged)
        s.power = reply.power;
    if (reply.clock) {
        s.deviceClock = *reply.clock;
        // The clock text is kept even when it does not parse. The offset is device minus PC, so a
        // device 5 s ahead gives +5.
        if (const std::optional<LocalTime> device = ParseDeviceClock(*reply.clock)) {
            const long long offset = SecondsBetween(now, *device);
            if (!s.firstClockOffset)
                s.firstClockOffset = offset;
            s.lastClockOffset = offset;
        }
    }
    if (reply.signal) {
        s.signal = reply.signal;
        // Min and max both start from the first level seen.
        s.signalMin = s.signalMin ? std::min(*s.signalMin, *reply.signal) : *reply.signal;
        s.signalMax = s.signalMax ? std::max(*s.signalMax, *reply.signal) : *reply.signal;
    }
    if (reply.sensor)
        s.sensor = reply.sensor;
}

void SessionRecorder::OnKeyReply(const std::string& frame)
{
    const std::optional<KeyReply> reply = ParseKeyReply(frame);
    if (!reply || !reply->done)
        return;
    // Searching from the newest press gives the verdict to the latest unanswered test of that key.
    // A reply that does not parse, or whose done does not test true, changes nothing.
    for (auto it = record_.keys.rbegin(); it != record_.keys.rend(); ++it) {
        if (it->key == reply->key && !it->done) {
            it->done = reply->done;
            return;
        }
    }
}

}  // namespace rzk

#pragma once
// The commissioning record of one session: what the device was when the
// session began, every write the program made and whether the device
// confirmed it, the checks made in the RZK65 test window, the settings at the
// end and the engineer's note. The recorder builds it from the traffic of the
// link (each text written, each verified reply); it owns no widgets, so tests
// drive it with texts alone.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/clock.h"
#include "protocol/phones.h"
#include "protocol/settings_file.h"
#include "protocol/status_reply.h"

namespace rzk {

enum class WriteOutcome {
    NoAnswer,   // no answer came before the next request (or before the report)
    Confirmed,  // the device answered with the write's own code
    Refused,    // the device refused it, or reported the command broken
};

// One write the program sent to the device.
struct RecordedWrite {
    LocalTime time;
    std::string what;     // UTF-8: "Режим работы", "Номер телефона 3", ...
    std::string command;  // Windows-1251: the text as sent, without checksum and LF
    WriteOutcome outcome = WriteOutcome::NoAnswer;
    std::string answer;  // Windows-1251: the deciding answer without its checksum
    std::string reason;  // UTF-8: why it was refused
};

// A press of a key button in the test window and the device's verdict.
struct KeyTest {
    LocalTime time;
    int key = 1;  // 1 or 2
    bool on = true;
    std::optional<bool> done;  // absent: no answer (yet)
};

// What the test window showed from the device's status replies.
struct StatusChecks {
    int replies = 0;
    LocalTime first;  // the PC clock at the first and at the last status reply
    LocalTime last;
    std::string deviceClock;  // Windows-1251, "dd.mm.yy HH:MM:SS" of the last reply
    // Device clock minus PC clock, in seconds, at the first and the last reply
    // that carried a whole clock.
    std::optional<long long> firstClockOffset;
    std::optional<long long> lastClockOffset;
    std::optional<int> signal;  // the last level 0-31, and the range seen
    std::optional<int> signalMin;
    std::optional<int> signalMax;
    Lamp guard = Lamp::Unchanged;  // the last lamp colours
    Lamp power = Lamp::Unchanged;
    std::optional<SensorUnitStatus> sensor;  // the sensor unit's last line
};

// A break in the connection with the device, and its end.
enum class LinkEventKind {
    Closed,    // the port was closed ("Стоп", or "Пуск" again)
    Lost,      // the device went away while the port was open
    Restored,  // the port opened again
};

struct LinkEvent {
    LocalTime time;
    LinkEventKind kind = LinkEventKind::Closed;
    std::string port;  // UTF-8: the port opened again (Restored)
};

// Why the device on the port is not the device of the record.
enum class OtherDeviceReason { None, Version, Phones };

struct SessionRecord {
    bool started = false;
    LocalTime startedAt;
    std::string port;     // UTF-8, as typed in the port box
    std::string version;  // Windows-1251: the device's version text, empty until read
    // The settings as first read: each group (or each exchange of a group
    // read in several) as the session first read it, before any write to it;
    // groups the session did not read before writing them stay not read.
    SettingsSnapshot initial;
    std::optional<SettingsSnapshot> final;  // the settings at the end, read all at once
    std::vector<RecordedWrite> writes;
    std::vector<KeyTest> keys;
    StatusChecks status;
    std::vector<LinkEvent> links;  // the breaks in the connection, in order
    std::string note;              // UTF-8, typed by the engineer
};

// What a sent text writes to the device (UTF-8), nothing for a read, a poll
// or a key command. The text is the command as sent, checksum and LF or not.
std::optional<std::string> WriteDescription(std::string_view command);
// The settings group a write changes; nothing for a text that is no write of
// a group (the clock).
std::optional<SettingsGroupId> WrittenGroup(std::string_view command);

// The seconds from one local time to another (b − a), calendar aware.
long long SecondsBetween(const LocalTime& a, const LocalTime& b);

// The device clock of a status reply as the test window shows it
// ("dd.mm.yy HH:MM:SS", the year in this century); nothing when it is not whole.
std::optional<LocalTime> ParseDeviceClock(std::string_view shown);

class SessionRecorder {
public:
    // A new record: everything before is forgotten. The time comes from Clock.
    void Start(const std::string& port);
    bool Started() const { return record_.started; }

    // The connection broke (the port closed or was lost): the record goes on,
    // marking the break; a write or read still waiting stays unanswered.
    void OnLinkDown(bool lost);
    // The port opened again: the record goes on, marking it, and the next
    // answers show whether the same device is on the port.
    void OnLinkUp(const std::string& port);

    // The device on the port answered with another version or other
    // telephone numbers than the record's device (the numbers as last read,
    // with the confirmed writes since): set until AcceptDevice.
    OtherDeviceReason OtherDevice() const { return otherDevice_; }
    // After a reopen or a version answer, the telephone numbers that show
    // which device is on the port are still to come.
    bool CheckingDevice() const { return checkPhones_; }
    // The device on the port is the record's device from now on.
    void AcceptDevice();

    // A text the link wrote to the port (as it went out). The status poll is
    // only counted by its answers; every other request ends the wait for the
    // answer of an earlier write.
    void OnSent(std::string_view wire);
    // A reply that passed its checksum test (the frame text as dispatched).
    void OnReply(const std::string& frame);

    void SetFinalSettings(const SettingsSnapshot& snapshot) { record_.final = snapshot; }
    void SetNote(const std::string& note) { record_.note = note; }

    const SessionRecord& Record() const { return record_; }

private:
    void OnStatusReply(const std::string& frame);
    void OnKeyReply(const std::string& frame);
    void DecidePendingWrite(const std::string& frame);
    void TakeFirstRead(const std::string& frame);
    void OnVersionReply(const std::string& frame);
    void OnPhonesReply(const std::string& frame);
    void TakeConfirmedPhone(const RecordedWrite& write);

    struct PendingRead {
        SettingsGroupId group;
        std::size_t index;  // of the group's read requests
    };

    SessionRecord record_;
    std::optional<std::size_t> pendingWrite_;  // index of the write waiting for its answer
    std::optional<PendingRead> pendingRead_;   // a group read waiting for its answer
    // Per group: the fields of each read exchange as first answered, and
    // whether the session has written the group (then nothing more is taken).
    std::array<std::vector<std::optional<std::vector<SettingsField>>>, kSettingsGroupCount> firstReads_;
    std::array<bool, kSettingsGroupCount> written_{};
    // The device the record is about: its version and its telephone numbers
    // (digits per slot) as last known.
    std::string deviceVersion_;
    std::array<std::optional<std::string>, kPhoneCount> phones_;
    bool checkPhones_ = false;
    OtherDeviceReason otherDevice_ = OtherDeviceReason::None;
};

}  // namespace rzk

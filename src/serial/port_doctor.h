#pragma once
// The port doctor: when a port does not open, what this machine shows about
// it, for the user in plain words next to the port's own message. It looks
// at three things, none of which needs root:
// - the device path: missing, a link whose device is gone, or an adapter
//   that came back under another ttyUSB name;
// - the user's right to open the device: owner, group and mode against the
//   process's user and groups (the group to join, and the one command);
// - the processes that hold the device open (/proc/*/fd): another copy of
//   the program, a terminal program, ModemManager or brltty probing the
//   port (with a udev rule that keeps ModemManager away from this adapter,
//   shown for copying, never installed).
// What cannot be read (other users' processes, an attribute) is left out.
// While the port is open and a request goes unanswered, it looks for the
// processes that opened the port without a lock (a `cat` left on it reads
// the device's answers away).
//
// Names that come from the system (link targets, process names, users and
// groups, an adapter's serial number) are untrusted: they appear only in a
// note's text, with control characters shown as escapes, never in a
// command. Commands are the doctor's own templates, their arguments checked
// and quoted for the shell.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "serial/usb_identity.h"

namespace rzk {

// Who the program runs as.
struct TProcessIds {
    pid_t pid = 0;
    uid_t uid = 0;                   // effective user
    std::vector<gid_t> gids;         // effective group and supplementary groups
    std::string userName;            // empty when unknown
    std::vector<gid_t> accountGids;  // the user's groups in the account database; empty when unknown
    // Names of users and groups (the system's databases unless a test sets them).
    std::function<std::string(gid_t)> groupName;
    std::function<std::string(uid_t)> userNameOf;

    // This process, with the system's databases.
    static TProcessIds Current();
};

enum class THolderKind { Self, SameProgram, ModemManager, Brltty, Terminal, Other };

struct TPortHolder {
    pid_t pid = 0;
    std::string name;  // the process's name (comm); may be empty
    std::string user;  // its user's name; empty when unknown
    THolderKind kind = THolderKind::Other;
};

// The user may not open the device for reading and writing.
struct TAccessProblem {
    std::string owner;            // the owning user's name (or number)
    std::string group;            // the owning group's name (or number)
    std::string mode;             // "crw-rw----"
    bool userIsOwner = false;     // the user owns it, yet its owner may not open it
    bool groupMayOpen = false;    // members of the group may open it, and the user is neither owner nor member
    bool inGroupAccount = false;  // the user is in the group, but not in this login session
};

struct TPortFindings {
    std::string port;        // as the user gave it
    std::string devicePath;  // the path that was opened
    bool missing = false;    // no device at that path
    std::string goneTarget;  // the path is a link to this device, which is gone
    bool hasAccessProblem = false;
    TAccessProblem access;
    std::vector<TPortHolder> holders;
    bool someProcessesUnread = false;  // processes whose open files could not be read
    TUsbIdentity identity;             // of the device, when it is there
    std::string kernelName;            // "ttyUSB0", when sysfs shows it
    std::string userName;              // who the program runs as; empty when unknown
    // For a missing device: the remembered adapter found under another name
    // (renumbered.name empty when not), else the USB adapters present now
    // (adaptersRead: sysfs could be read, so an empty list means none).
    TUsbPort renumbered;
    bool adaptersRead = false;
    std::vector<TUsbPort> adaptersPresent;
};

// Looks at the port. remembered: the identity of the adapter last opened
// under this port name (or an empty one).
TPortFindings ExaminePort(const std::string& port, const TSystemRoots& roots, const TProcessIds& ids,
                          const TUsbIdentity& remembered = {});

// The findings in plain Russian, one note each: its text, to be shown as
// plain text (one line: no control characters), and the commands to copy
// that come with it, each shown apart from the text. The texts of the doctor
// live in port_doctor_texts.cpp and nowhere else.
struct TDoctorNote {
    std::string text;
    std::vector<std::string> commands;
};
std::vector<TDoctorNote> DescribeFindings(const TPortFindings& findings);

// The notes as one text for reading (standard error, tests): paragraphs
// separated by a blank line, each command on its own line indented by four
// spaces. Empty when nothing was found. Not for showing as commands: only
// the notes themselves tell a text from a command.
std::string DoctorText(const std::vector<TDoctorNote>& notes);

// A name from the system as the doctor shows it: control characters, line
// and paragraph separators, direction marks and bytes that are no UTF-8 are
// written as escapes ("\n", "\x1b", "\u202e"); the rest stays as it is.
std::string VisibleText(const std::string& text);

// An argument for a command line: as it is when it holds only characters
// the shell takes literally, else in single quotes ("it's" -> 'it'\''s').
std::string ShellQuote(const std::string& argument);

// An adapter for people: "FT232R USB UART (0403:6001, серийный номер A1B2C3)",
// and in short: "FT232R USB UART" (or its maker, or "0403:6001"), with its
// names made visible.
std::string DescribeAdapter(const TUsbIdentity& identity);
std::string AdapterName(const TUsbIdentity& identity);

// The udev rule that makes ModemManager leave the adapter alone, and the
// file it belongs in. The rule names the adapter by its serial number only
// when SerialFitsRule: udev reads "*", "?", "[" and "|" in a match as a
// pattern (a "*" would match every adapter of the model), and a quote or a
// line break would end the rule; without it the rule names the model. Empty
// when neither the adapter's identity nor the kernel's name fits a rule.
std::string ModemManagerRule(const TUsbIdentity& identity, const std::string& kernelName);
bool SerialFitsRule(const std::string& serial);
extern const char* const kModemManagerRuleFile;

// The processes other than this one that hold the port open. While this
// program has the port open with its lock, they opened it without one.
std::vector<TPortHolder> OtherHolders(const std::string& port, const TSystemRoots& roots, const TProcessIds& ids);

// The log line for such a process: it may read the device's answers away.
std::string UnlockedHolderText(const TPortHolder& holder);

// What the program looks at when a request on the open port goes
// unanswered: the processes that hold the port without a lock. It looks at
// most once a period (a device that never answers would make it read /proc
// on every time-out) and tells only of the processes that were not there
// at its last look.
class TUnansweredWatch {
public:
    using Clock = std::chrono::steady_clock;
    explicit TUnansweredWatch(Clock::duration period = std::chrono::seconds(10)) : period_(period) {}

    // A look would be made now (the period since the last one is over).
    bool Due(Clock::time_point now) const { return !looked_ || now - lastLook_ >= period_; }
    // A request went unanswered: the log lines (none when nothing new).
    std::vector<std::string> Unanswered(const std::string& port, const TSystemRoots& roots, const TProcessIds& ids,
                                        Clock::time_point now);
    // The port was opened or closed: the next unanswered request looks anew.
    void Reset();

private:
    Clock::duration period_;
    bool looked_ = false;
    Clock::time_point lastLook_{};
    std::vector<std::pair<pid_t, std::string>> known_;  // the holders of the last look
};

}  // namespace rzk

// Every text of the port doctor, in plain Russian: what was found on this
// machine and the command that fixes it. Only facts the examination read.
#include "serial/port_doctor.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace rzk {

// The full path goes unquoted into the tee command; it contains no character the shell treats
// specially.
const char* const kModemManagerRuleFile = "/etc/udev/rules.d/99-progrzk-modemmanager.rules";

namespace {

std::string Escape(const char* prefix, unsigned value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, value);
    return buf;
}

// Characters that show nothing, turn the text's direction or break its line.
bool Hidden(char32_t c)
{
    // Covers C1 controls, zero-width characters and direction marks, line and paragraph
    // separators, embedding and override controls, invisible operators and isolates, and the byte
    // order mark.
    return (c >= 0x80 && c <= 0x9f) || (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) ||
           (c >= 0x2060 && c <= 0x2069) || c == 0xfeff;
}

// The length of the UTF-8 sequence at i and its character; 0 when the bytes
// there are no well-formed sequence.
size_t Utf8At(const std::string& s, size_t i, char32_t& c)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    // Leads 0xc0 and 0xc1, which only begin overlong forms, and leads above 0xf4 give 0. So does a
    // sequence cut short by the end of the string.
    const size_t len = lead >= 0xc2 && lead <= 0xdf   ? 2
                       : lead >= 0xe0 && lead <= 0xef ? 3
                       : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                      : 0;
    if (len == 0 || len > s.size() - i)
        return 0;
    // The mask keeps the lead byte's payload bits: 5, 4 or 3 of them.
    c = lead & (len == 2 ? 0x1f : len == 3 ? 0x0f : 0x07);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3f);
    }
    // Rejects overlong three- and four-byte forms, surrogates and values above U+10FFFF.
    // "\xe0\x80\x80" decodes to 0, which is below 0x800, so it gives 0.
    if ((len == 3 && (c < 0x800 || (c >= 0xd800 && c <= 0xdfff))) || (len == 4 && (c < 0x10000 || c > 0x10ffff)))
        return 0;
    return len;
}

// An argument from the system fits a command when it shows as it is (no
// control character or foreign byte) and cannot be taken for an option.
bool FitsCommand(const std::string& argument)
{
    // A leading '-' would be read as an option. Equality with VisibleText means no escape was
    // needed.
    return !argument.empty() && argument[0] != '-' && VisibleText(argument) == argument;
}

bool AllOf(const std::string& s, const char* extra)
{
    // Accepts ASCII letters and digits plus the extra characters; an empty string fails.
    return !s.empty() && std::all_of(s.begin(), s.end(), [extra](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               std::string_view(extra).find(c) != std::string_view::npos;
    });
}

bool HexId(const std::string& s)
{
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The rule names the adapter by vendor and product (and serial number).
bool RuleByIdentity(const TUsbIdentity& id)
{
    // Requires a known identity whose vendor and product are each four hex digits.
    return id.Known() && HexId(id.vendor) && HexId(id.product);
}

std::string Who(const std::string& userName)
{
    return userName.empty() ? "текущий пользователь" : "пользователь " + userName;
}

// The same at the start of a sentence.
std::string WhoFirst(const std::string& userName)
{
    return userName.empty() ? "Текущий пользователь" : "Пользователь " + userName;
}

// "(процесс 812, пользователь root)"; the names as read, made visible with
// the whole note.
std::string ProcessText(const TPortHolder& h)
{
    // The pid is always shown, the user only when known.
    std::string s = "процесс " + std::to_string(h.pid);
    if (!h.user.empty())
        s += ", пользователь " + h.user;
    return "(" + s + ")";
}

TDoctorNote HolderNote(const TPortHolder& h, const TPortFindings& f)
{
    // The leading space keeps an empty name from leaving a double space in the sentence.
    const std::string named = h.name.empty() ? std::string() : " " + h.name;
    switch (h.kind) {
    case THolderKind::Self:
        return {"Порт уже открыт этой же программой " + ProcessText(h) + ".", {}};
    case THolderKind::SameProgram:
        return {"Порт открыт другой копией этой программы" + named + " " + ProcessText(h) +
                    ": закройте порт в ней или закройте её.",
                {}};
    case THolderKind::Terminal:
        return {"Порт открыт программой терминала" + named + " " + ProcessText(h) + ": закройте её.", {}};
    case THolderKind::ModemManager: {
        TDoctorNote note{"Порт открыла служба модемов ModemManager " + ProcessText(h) +
                             ": устройство отвечает на AT-запрос, и служба принимает его за модем.",
                         {}};
        // An empty rule, when neither identity nor kernel name fits, leaves a note without
        // commands.
        const std::string rule = ModemManagerRule(f.identity, f.kernelName);
        if (!rule.empty()) {
            const TUsbIdentity& id = f.identity;
            std::string what = "этот порт";
            // Mirrors what ModemManagerRule matches on. An adapter whose serial fits is named
            // alone; otherwise the model is named; and a rule by kernel name covers "этот порт".
            if (RuleByIdentity(id) && !id.serial.empty() && SerialFitsRule(id.serial))
                what = "этот адаптер";
            else if (RuleByIdentity(id))
                what = "адаптеры этой модели (" + id.vendor + ":" + id.product + ")";
            // The raw serial goes into the text; DescribeFindings escapes the whole note
            // afterwards.
            if (RuleByIdentity(id) && !id.serial.empty() && !SerialFitsRule(id.serial))
                note.text += " Серийный номер адаптера " + id.serial +
                             " содержит знаки, которые udev читает как шаблон или которые обрывают правило, "
                             "поэтому правило называет только модель.";
            note.text += " Чтобы служба не трогала " + what +
                         ", добавьте правило udev этими командами, затем выньте адаптер и вставьте снова:";
            // The rule contains double quotes and braces, so ShellQuote always wraps it in single
            // quotes.
            note.commands = {"echo " + ShellQuote(rule) + " | sudo tee " + kModemManagerRuleFile,
                             "sudo udevadm control --reload-rules"};
        }
        return note;
    }
    case THolderKind::Brltty:
        return {"Порт захватила служба дисплеев Брайля brltty " + ProcessText(h) +
                    ". Если дисплей Брайля не нужен, удалите её этой командой, затем выньте адаптер и вставьте снова:",
                {"sudo apt remove brltty"}};
    case THolderKind::Other:
        break;
    }
    return {"Порт открыт " + (h.name.empty() ? std::string("процессом") : "программой" + named) + " " + ProcessText(h) +
                ".",
            {}};
}

TDoctorNote AccessNote(const TPortFindings& f)
{
    const TAccessProblem& a = f.access;
    // "$USER" stays unquoted in the command so the shell expands it.
    const std::string user = f.userName.empty() ? std::string("$USER") : f.userName;
    // inGroupAccount implies groupMayOpen, so it is checked first; ownership comes next, then the
    // group.
    if (a.inGroupAccount)
        return {WhoFirst(f.userName) + " уже входит в группу " + a.group +
                    ", но программа запущена раньше, чем он туда попал: выйдите из системы, войдите снова и "
                    "запустите программу.",
                {}};
    if (a.userIsOwner) {
        const std::string text = "Права устройства " + f.devicePath + " (" + a.mode + ", владелец " + a.owner +
                                 ", группа " + a.group + ") не дают чтения и записи даже владельцу, а владелец — " +
                                 Who(f.userName) + ". Владелец может вернуть их себе";
        // A device path that would not stand as a command argument gets only the text, without a
        // command.
        if (!FitsCommand(f.devicePath))
            return {text + " командой chmod u+rw.", {}};
        return {text + " этой командой:", {"chmod u+rw " + ShellQuote(f.devicePath)}};
    }
    if (a.groupMayOpen) {
        const std::string text = "Открыть " + f.devicePath + " может владелец " + a.owner + " и группа " + a.group +
                                 " (права " + a.mode + "), а " + Who(f.userName) + " в группу " + a.group +
                                 " не входит. Добавьте его в группу";
        const std::string then = ", затем выйдите из системы и войдите снова";
        // When the group or a known user name does not fit a command, the command is left out.
        if (!FitsCommand(a.group) || (user != "$USER" && !FitsCommand(user)))
            return {text + then + ".", {}};
        return {text + " этой командой" + then + ":",
                {"sudo usermod -aG " + ShellQuote(a.group) + " " + (user == "$USER" ? user : ShellQuote(user))}};
    }
    // Neither the owner's fix nor joining the group would help here, so no command is offered.
    return {"Права устройства " + f.devicePath + " (" + a.mode + ", владелец " + a.owner + ", группа " + a.group +
                ") не позволяют открыть его для чтения и записи: " + Who(f.userName) + " не владелец.",
            {}};
}

void MissingNotes(const TPortFindings& f, std::vector<TDoctorNote>& notes)
{
    // A dangling link is told apart from a path with nothing at it.
    if (!f.goneTarget.empty())
        notes.push_back({f.devicePath + " — ссылка на " + f.goneTarget + ", а этого устройства сейчас нет.", {}});
    else
        notes.push_back({"Устройства " + f.devicePath + " сейчас нет.", {}});
    // A renumbered adapter is enough, so no list of present adapters is added.
    if (!f.renumbered.name.empty()) {
        notes.push_back({"Адаптер " + DescribeAdapter(f.renumbered.identity) +
                             ", который был этим портом, теперь "
                             "подключён как " +
                             f.renumbered.name + ": выберите " + f.renumbered.name + " в списке портов.",
                         {}});
        return;
    }
    // Without a readable sysfs, nothing is said about which adapters are present.
    if (!f.adaptersRead)
        return;
    if (f.adaptersPresent.empty()) {
        notes.push_back({"USB-адаптеров последовательного порта сейчас не видно: проверьте, вставлен ли адаптер.", {}});
        return;
    }
    std::string list;
    for (const auto& p : f.adaptersPresent)
        list += (list.empty() ? "" : "; ") + p.name + " — " + DescribeAdapter(p.identity);
    notes.push_back({"Сейчас подключены: " + list +
                         ". Если устройство подключено через этот адаптер, выберите его "
                         "порт в списке портов.",
                     {}});
}

}  // namespace

std::string VisibleText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            char32_t u = 0;
            const size_t len = Utf8At(text, i, u);
            if (len == 0)
                out += Escape("\\x", c, 2);
            else if (Hidden(u))
                out += Escape("\\u", static_cast<unsigned>(u), 4);
            else
                out.append(text, i, len);
            // After a malformed byte, only one byte is skipped, so the next byte is examined as a
            // possible start of a sequence.
            i += len == 0 ? 1 : len;
            continue;
        }
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f)
            out += Escape("\\x", c, 2);
        else
            out += static_cast<char>(c);
        ++i;
    }
    return out;
}

std::string ShellQuote(const std::string& argument)
{
    // "dialout" is returned bare. An empty argument fails AllOf and becomes ''. "my group" becomes
    // 'my group'.
    if (AllOf(argument, "@%_+=:,./-"))
        return argument;
    std::string out = "'";
    for (const char c : argument)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string AdapterName(const TUsbIdentity& id)
{
    // The product name is preferred, then the manufacturer, then vendor:product.
    if (!id.productName.empty())
        return VisibleText(id.productName);
    return VisibleText(!id.manufacturer.empty() ? id.manufacturer : id.vendor + ":" + id.product);
}

std::string DescribeAdapter(const TUsbIdentity& id)
{
    std::string name = !id.productName.empty() ? id.productName : id.manufacturer;
    std::string ids = id.vendor + ":" + id.product;
    if (!id.serial.empty())
        ids += ", серийный номер " + id.serial;
    // The whole text is escaped once, including the serial.
    return VisibleText(name.empty() ? ids : name + " (" + ids + ")");
}

bool SerialFitsRule(const std::string& serial)
{
    // Besides letters and digits, only these characters are allowed; an empty serial does not fit.
    return AllOf(serial, " -_.:+,=@#~/&");
}

std::string ModemManagerRule(const TUsbIdentity& id, const std::string& kernelName)
{
    if (RuleByIdentity(id)) {
        std::string rule =
            "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + id.vendor + "\", ATTRS{idProduct}==\"" + id.product + "\", ";
        // The serial is matched only when it fits; otherwise the rule covers every adapter with
        // this vendor and product.
        if (SerialFitsRule(id.serial))
            rule += "ATTRS{serial}==\"" + id.serial + "\", ";
        return rule + "ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    }
    // The fallback is by kernel name, such as "ttyUSB0", limited to letters, digits and "_.-". An
    // empty kernel name gives no rule.
    if (AllOf(kernelName, "_.-"))
        return "SUBSYSTEM==\"tty\", KERNEL==\"" + kernelName + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    return {};
}

std::string UnlockedHolderText(const TPortHolder& h)
{
    // The whole line is escaped because the process name comes from the system.
    if (h.name.empty())
        return VisibleText("Порт открыт ещё и процессом " + ProcessText(h) +
                           " без блокировки: он может забирать ответы РЗК себе. Завершите его.");
    return VisibleText("Порт открыт ещё и программой " + h.name + " " + ProcessText(h) +
                       " без блокировки: она может забирать ответы РЗК себе. Закройте её.");
}

std::vector<TDoctorNote> DescribeFindings(const TPortFindings& f)
{
    std::vector<TDoctorNote> notes;
    // A missing device gets only the missing notes. Otherwise the access note comes first, then
    // one note per holder.
    if (f.missing) {
        MissingNotes(f, notes);
    } else {
        if (f.hasAccessProblem)
            notes.push_back(AccessNote(f));
        for (const auto& h : f.holders)
            notes.push_back(HolderNote(h, f));
        // The note about unreadable processes appears only when nothing else explains the failure.
        if (f.holders.empty() && !f.hasAccessProblem && f.someProcessesUnread)
            notes.push_back(
                {"Среди процессов, которые видны " +
                     (f.userName.empty() ? std::string("этому пользователю") : "пользователю " + f.userName) +
                     ", порт никто не держит; процессы других пользователей видны только администратору.",
                 {}});
    }
    // The names read from the system are in the texts: whatever they hold
    // shows as plain characters on the note's one line.
    for (auto& note : notes)
        note.text = VisibleText(note.text);
    return notes;
}

std::string DoctorText(const std::vector<TDoctorNote>& notes)
{
    std::string out;
    for (const auto& n : notes) {
        // Notes are separated by a blank line, and each command goes on its own line indented by
        // four spaces.
        if (!out.empty())
            out += "\n\n";
        out += n.text;
        for (const auto& c : n.commands)
            out += "\n    " + c;
    }
    return out;
}

}  // namespace rzk

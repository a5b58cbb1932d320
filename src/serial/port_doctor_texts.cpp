// Every text of the port doctor, in plain Russian: what was found on this
// machine and the command that fixes it. Only facts the examination read.
#include "serial/port_doctor.h"

namespace rzk {

const char* const kModemManagerRuleFile = "/etc/udev/rules.d/99-progrzk-modemmanager.rules";

namespace {

// A serial number as a udev match value inside a shell's single quotes:
// characters that would end either are matched by "?".
std::string RuleValue(const std::string& s)
{
    std::string out;
    for (const char c : s)
        out += (c == '"' || c == '\'' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    return out;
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

// "(процесс 812, пользователь root)"
std::string ProcessText(const TPortHolder& h)
{
    std::string s = "процесс " + std::to_string(h.pid);
    if (!h.user.empty())
        s += ", пользователь " + h.user;
    return "(" + s + ")";
}

TDoctorNote HolderNote(const TPortHolder& h, const TPortFindings& f)
{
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
        const std::string rule = ModemManagerRule(f.identity, f.kernelName);
        if (!rule.empty()) {
            note.text += std::string(" Чтобы служба не трогала ") +
                         (f.identity.Known() ? "этот адаптер" : "этот порт") +
                         ", добавьте правило udev этими командами, затем выньте адаптер и вставьте снова:";
            note.commands = {"echo '" + rule + "' | sudo tee " + kModemManagerRuleFile,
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
    const std::string user = f.userName.empty() ? std::string("$USER") : f.userName;
    if (a.inGroupAccount)
        return {WhoFirst(f.userName) + " уже входит в группу " + a.group +
                    ", но программа запущена раньше, чем он туда попал: выйдите из системы, войдите снова и "
                    "запустите программу.",
                {}};
    if (a.userIsOwner)
        return {"Права устройства " + f.devicePath + " (" + a.mode + ", владелец " + a.owner + ", группа " + a.group +
                    ") не дают чтения и записи даже владельцу, а владелец — " + Who(f.userName) +
                    ". Владелец может вернуть их себе этой командой:",
                {"chmod u+rw " + f.devicePath}};
    if (a.groupMayOpen)
        return {"Открыть " + f.devicePath + " может владелец " + a.owner + " и группа " + a.group + " (права " +
                    a.mode + "), а " + Who(f.userName) + " в группу " + a.group +
                    " не входит. Добавьте его в группу этой командой, затем выйдите из системы и войдите снова:",
                {"sudo usermod -aG " + a.group + " " + user}};
    return {"Права устройства " + f.devicePath + " (" + a.mode + ", владелец " + a.owner + ", группа " + a.group +
                ") не позволяют открыть его для чтения и записи: " + Who(f.userName) + " не владелец.",
            {}};
}

void MissingNotes(const TPortFindings& f, std::vector<TDoctorNote>& notes)
{
    if (!f.goneTarget.empty())
        notes.push_back({f.devicePath + " — ссылка на " + f.goneTarget + ", а этого устройства сейчас нет.", {}});
    else
        notes.push_back({"Устройства " + f.devicePath + " сейчас нет.", {}});
    if (!f.renumbered.name.empty()) {
        notes.push_back({"Адаптер " + DescribeAdapter(f.renumbered.identity) +
                             ", который был этим портом, теперь "
                             "подключён как " +
                             f.renumbered.name + ": выберите " + f.renumbered.name + " в списке портов.",
                         {}});
        return;
    }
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

std::string AdapterName(const TUsbIdentity& id)
{
    if (!id.productName.empty())
        return id.productName;
    return !id.manufacturer.empty() ? id.manufacturer : id.vendor + ":" + id.product;
}

std::string DescribeAdapter(const TUsbIdentity& id)
{
    std::string name = !id.productName.empty() ? id.productName : id.manufacturer;
    std::string ids = id.vendor + ":" + id.product;
    if (!id.serial.empty())
        ids += ", серийный номер " + id.serial;
    return name.empty() ? ids : name + " (" + ids + ")";
}

std::string ModemManagerRule(const TUsbIdentity& id, const std::string& kernelName)
{
    if (id.Known()) {
        std::string rule = "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + RuleValue(id.vendor) +
                           "\", ATTRS{idProduct}==\"" + RuleValue(id.product) + "\", ";
        if (!id.serial.empty())
            rule += "ATTRS{serial}==\"" + RuleValue(id.serial) + "\", ";
        return rule + "ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    }
    if (!kernelName.empty())
        return "SUBSYSTEM==\"tty\", KERNEL==\"" + RuleValue(kernelName) + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    return {};
}

std::vector<TDoctorNote> DescribeFindings(const TPortFindings& f)
{
    std::vector<TDoctorNote> notes;
    if (f.missing) {
        MissingNotes(f, notes);
        return notes;
    }
    if (f.hasAccessProblem)
        notes.push_back(AccessNote(f));
    for (const auto& h : f.holders)
        notes.push_back(HolderNote(h, f));
    if (f.holders.empty() && !f.hasAccessProblem && f.someProcessesUnread)
        notes.push_back({"Среди процессов, которые видны " +
                             (f.userName.empty() ? std::string("этому пользователю") : "пользователю " + f.userName) +
                             ", порт никто не держит; процессы других пользователей видны только администратору.",
                         {}});
    return notes;
}

std::string DoctorText(const std::vector<TDoctorNote>& notes)
{
    std::string out;
    for (const auto& n : notes) {
        if (!out.empty())
            out += "\n\n";
        out += n.text;
        for (const auto& c : n.commands)
            out += "\n    " + c;
    }
    return out;
}

}  // namespace rzk

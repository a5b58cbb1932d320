/*
 * Turns the tool's command-line words into a CliArgs value or a Russian error text, and later
 * writes the --set overrides into a settings snapshot read from a file. ParseArgs takes the
 * command word first, then walks the options, accepting each only for the commands it applies to;
 * a --ports-from file and each --set value are checked the moment they appear. Overrides are
 * collected with their occurrence number and checked against --groups once all options are seen.
 * An occurrence above 1 travels as a ".N" suffix on the field name, which ApplyOverrides splits
 * off again. GroupList feeds both the error messages and HelpText.
 */
#include "cli_args.h"

#include <QFile>
#include <QFileInfo>

#include "link/wire_text.h"
#include "protocol/field_rules.h"

namespace rzk::cli {

namespace {

// A ports file holds a few lines; a bigger one is no ports file.
constexpr qint64 kMaxPortsFileBytes = 64 * 1024;
// More ports than this at once are refused: each holds a thread and descriptors.
constexpr int kMaxPorts = 64;

QString Utf8(std::string_view text)
{
    // The length is passed explicitly, so the view need not be null-terminated.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Any word other than these four gives nullopt, which ParseArgs reports as an unknown command.
std::optional<Command> CommandOf(const QString& word)
{
    if (word == QLatin1String("ports"))
        return Command::Ports;
    if (word == QLatin1String("read"))
        return Command::Read;
    if (word == QLatin1String("compare"))
        return Command::Compare;
    if (word == QLatin1String("apply"))
        return Command::Apply;
    return std::nullopt;
}

ParsedArgs Error(const QString& text)
{
    // No CliArgs together with the message; callers tell failure by the empty optional.
    return {std::nullopt, text};
}

// The ports of a --ports-from file, one a line; blank lines and "#" comments
// are left out.
QString ReadPortsFile(const QString& path, QStringList& ports)
{
    // A pipe or a device is never opened: it could keep the program waiting.
    const QFileInfo info(path);
    // A path that does not exist passes this check and then fails at open, with the system's
    // reason in the message.
    if (info.exists() && !info.isFile())
        return QStringLiteral("Файл портов %1 — не обычный файл.").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Не удалось открыть файл портов %1: %2").arg(path, file.errorString());
    // Reading one byte past the limit separates a file of exactly 64 KiB, which is accepted, from
    // a bigger one. For example, 65536 bytes pass and 65537 are refused.
    const QByteArray bytes = file.read(kMaxPortsFileBytes + 1);
    if (bytes.size() > kMaxPortsFileBytes)
        return QStringLiteral("Файл портов %1 больше 64 КБ: это не список портов.").arg(path);
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        // Trimming also drops the '\r' of CRLF lines and any surrounding spaces.
        const QString port = line.trimmed();
        if (!port.isEmpty() && !port.startsWith(QLatin1Char('#')))
            ports << port;
    }
    // An empty string means success. Ports are appended to the caller's list; duplicates are
    // caught later in ParseArgs.
    return {};
}

// "group.field=value" or "group.field.N=value" (the N-th of a repeated field).
QString ParseOverride(const QString& text, FieldOverride& out, int& occurrence)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // Both an '=' and a '.' before it are required. For example, "mode.mode=1" gives group "mode"
    // and field "mode", while "mode=1.5" is refused because its dot comes after '='.
    if (eq < 0 || dot < 0 || dot > eq)
        return QStringLiteral("Неверный --set «%1»: нужно ГРУППА.ПОЛЕ=ЗНАЧЕНИЕ, например mode.mode=1.").arg(text);
    const QString section = text.left(dot);
    QString field = text.mid(dot + 1, eq - dot - 1);
    const auto group = SettingsGroupBySection(section.toStdString());
    if (!group)
        return QStringLiteral("Неизвестная группа «%1» в --set; группы: %2.").arg(section, GroupList());
    occurrence = 1;
    // A second dot before '=' carries the occurrence. For example, "g.f.2=v" gives field "f" and
    // occurrence 2; "g.f.0" and "g.f.x" are refused.
    if (const qsizetype second = field.indexOf(QLatin1Char('.')); second >= 0) {
        bool ok = false;
        occurrence = field.mid(second + 1).toInt(&ok);
        if (!ok || occurrence < 1)
            return QStringLiteral("Неверный номер поля в --set «%1».").arg(text);
        field = field.left(second);
    }
    const std::string name = field.toStdString();
    const SettingsFieldKind* kind = nullptr;
    // If names repeat in the group's list, the last matching entry is kept.
    for (const auto& known : SettingsGroupFields(*group))
        if (known.name == name)
            kind = &known;
    if (!kind) {
        QStringList names;
        for (const auto& s : SettingsGroupFields(*group))
            names << Utf8(s.name);
        return QStringLiteral("В группе «%1» нет поля «%2»; поля: %3.")
            .arg(section, field, names.join(QStringLiteral(", ")));
    }
    // The occurrence may not exceed the number of times the field can appear in its group.
    if (occurrence > kind->maxCount)
        return QStringLiteral("Поле «%1» группы «%2» бывает не более %3 раз.").arg(field, section).arg(kind->maxCount);
    // The value as the file would hold it: UTF-8 with the file's escapes.
    const QString value = text.mid(eq + 1);
    // The value is unescaped into the device charset; an invalid escape or a character the charset
    // lacks gives nullopt.
    const auto wire = UnescapeWireValue(value.toStdString(), Windows1251Charset());
    if (!wire)
        return QStringLiteral("Значение в --set «%1» не записать: неверная «\\»-последовательность или символ, "
                              "которого нет в кодировке устройства.")
            .arg(text);
    // The same rule as in the windows: a value the window could not send is
    // refused here, before any port is opened.
    if (const std::string problem = FieldWriteProblem(*group, name, *wire); !problem.empty())
        return QStringLiteral("Значение в --set «%1» не принято: %2 — %3.")
            .arg(text, Utf8(FieldTitle(*group, name)), Utf8(problem));
    // out is filled only on success, but occurrence has already been written when a later check
    // fails.
    out.group = *group;
    out.field = name;
    out.value = *wire;
    out.shown = text;
    return {};
}

}  // namespace

QString GroupList()
{
    QStringList names;
    // Section names are listed in the order AllSettingsGroups gives them.
    for (const SettingsGroupId id : AllSettingsGroups())
        names << Utf8(SettingsGroupSection(id));
    return names.join(QStringLiteral(", "));
}

ParsedArgs ParseArgs(const QStringList& arguments)
{
    CliArgs args;
    if (arguments.isEmpty())
        return Error(QStringLiteral("Не указана команда: ports, read, compare или apply (подробнее: --help)."));
    // --help or -h anywhere wins, even over an unknown command or bad options later on the line.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        args.command = Command::Help;
        return {args, {}};
    }
    // The command must be the first word.
    const auto command = CommandOf(arguments.front());
    if (!command)
        return Error(QStringLiteral("Неизвестная команда «%1»: ports, read, compare или apply (подробнее: --help).")
                         .arg(arguments.front()));
    args.command = *command;

    QStringList ports;
    QStringList positional;
    std::vector<std::pair<FieldOverride, int>> overrides;
    bool groupsGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString value;
        bool inlineValue = false;
        // Only the "--name=value" form is split. For example, "--port=/dev/ttyUSB0" gives arg
        // "--port" and that value; single-dash words are never split.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            inlineValue = true;
        }
        // Without an inline value, the lambda consumes the next word by advancing i, so that word
        // is not taken as positional.
        auto needValue = [&](const QString& name) -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            (void)name;
            return true;
        };
        const bool takesValue = arg == QLatin1String("--port") || arg == QLatin1String("--ports-from") ||
                                arg == QLatin1String("--out") || arg == QLatin1String("--record") ||
                                arg == QLatin1String("--groups") || arg == QLatin1String("--set") ||
                                arg == QLatin1String("--register") || arg == QLatin1String("--site");
        // The value is consumed even for an option this command does not accept; such an option
        // then reaches the unknown-parameter branch.
        if (takesValue && !needValue(arg))
            return Error(QStringLiteral("После %1 нужно значение.").arg(arg));
        // forPorts is true for every command except ports, and the session options below are
        // accepted only then.
        const bool forPorts = args.command != Command::Ports;
        if (arg == QLatin1String("--json")) {
            args.json = true;
        } else if (arg == QLatin1String("--port") && forPorts) {
            ports << value;
        } else if (arg == QLatin1String("--ports-from") && forPorts) {
            if (const QString error = ReadPortsFile(value, ports); !error.isEmpty())
                return Error(error);
        } else if (arg == QLatin1String("--out") && args.command == Command::Read) {
            args.out = value;
        } else if (arg == QLatin1String("--record") && forPorts) {
            args.recordDir = value;
        } else if (arg == QLatin1String("--register") && forPorts) {
            args.registerPlace = value;
        } else if (arg == QLatin1String("--site") && forPorts) {
            args.site = value;
        } else if (arg == QLatin1String("--no-register") && forPorts) {
            args.noRegister = true;
        } else if (arg == QLatin1String("--groups") && args.command == Command::Apply) {
            groupsGiven = true;
            // Empty items are skipped and names are trimmed, so "a,,b" names a and b; a repeated
            // group is kept once.
            for (const QString& name : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const auto id = SettingsGroupBySection(name.trimmed().toStdString());
                if (!id)
                    return Error(
                        QStringLiteral("Неизвестная группа «%1» в --groups; группы: %2.").arg(name, GroupList()));
                if (std::find(args.groups.begin(), args.groups.end(), *id) == args.groups.end())
                    args.groups.push_back(*id);
            }
        } else if (arg == QLatin1String("--set") && args.command == Command::Apply) {
            FieldOverride o;
            int occurrence = 1;
            if (const QString error = ParseOverride(value, o, occurrence); !error.isEmpty())
                return Error(error);
            // Each override keeps its occurrence until all options are seen.
            overrides.emplace_back(std::move(o), occurrence);
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            return Error(QStringLiteral("Неизвестный параметр %1 для команды %2 (подробнее: --help).")
                             .arg(arg, arguments.front()));
        } else {
            positional << arguments[i];
        }
    }
    // "--groups ," names nothing and is refused rather than meaning every group.
    if (groupsGiven && args.groups.empty())
        return Error(QStringLiteral("В --groups не названо ни одной группы; группы: %1.").arg(GroupList()));
    // This check runs after the loop because --groups may follow --set on the command line.
    for (auto& [o, occurrence] : overrides) {
        // The N-th of a repeated field travels in its name until it is put in.
        if (occurrence > 1)
            o.field += '.' + std::to_string(occurrence);
        args.overrides.push_back(std::move(o));
        // Without --groups, an override may name any group.
        if (groupsGiven &&
            std::find(args.groups.begin(), args.groups.end(), args.overrides.back().group) == args.groups.end())
            return Error(
                QStringLiteral("--set «%1» меняет группу, которой нет в --groups.").arg(args.overrides.back().shown));
    }

    if (args.noRegister && (args.registerPlace || args.site))
        return Error(QStringLiteral("--no-register не сочетается с %1: сеансы не записываются в журнал.")
                         .arg(args.registerPlace ? QStringLiteral("--register") : QStringLiteral("--site")));
    // registerPlace is optional, so "--register=" (given but empty) is told apart from an absent
    // option.
    if (args.registerPlace && args.registerPlace->isEmpty())
        return Error(QStringLiteral("После --register нужен файл журнала или адрес postgresql://…"));

    if (args.command == Command::Ports) {
        // The ports command takes no positional words; the session options were already refused in
        // the loop.
        if (!positional.isEmpty())
            return Error(QStringLiteral("Команде ports не нужны аргументы: %1.").arg(positional.front()));
        return {args, {}};
    }
    // read takes no file because its output goes to --out, while compare and apply need exactly
    // one. positional[1] is the first extra word.
    const bool needsFile = args.command != Command::Read;
    if (needsFile && positional.size() != 1)
        return Error(positional.isEmpty() ? QStringLiteral("Не указан файл настроек.")
                                          : QStringLiteral("Лишний аргумент: %1.").arg(positional[1]));
    if (!needsFile && !positional.isEmpty())
        return Error(QStringLiteral("Лишний аргумент: %1 (файл для чтения указывают в --out).").arg(positional[0]));
    if (needsFile)
        args.file = positional.front();
    if (ports.isEmpty())
        return Error(QStringLiteral("Не указан порт: --port ПОРТ или --ports-from ФАЙЛ."));
    // Ports from --port and --ports-from are checked together in the order given, so a port named
    // once in each source counts as given twice.
    for (const QString& port : ports) {
        if (port.isEmpty())
            return Error(QStringLiteral("Пустое имя порта."));
        if (args.ports.contains(port))
            return Error(QStringLiteral("Порт %1 указан дважды.").arg(port));
        args.ports << port;
    }
    // The limit is checked after duplicates have been refused.
    if (args.ports.size() > kMaxPorts)
        return Error(QStringLiteral("Портов больше %1: столько сразу не обслужить.").arg(kMaxPorts));
    // A single port may write to standard output; several ports need --out, because each port's
    // name is added to the file name.
    if (args.command == Command::Read && args.out.isEmpty() && args.ports.size() > 1)
        return Error(QStringLiteral("Для чтения с нескольких портов укажите --out ФАЙЛ: к имени файла "
                                    "добавится имя порта."));
    return {args, {}};
}

QString ApplyOverrides(SettingsSnapshot& snapshot, const std::vector<FieldOverride>& overrides)
{
    // Overrides apply in order, so a later one for the same field and occurrence wins. If an error
    // returns, the snapshot already holds the earlier ones.
    for (const FieldOverride& o : overrides) {
        SettingsGroup& group = snapshot.Group(o.group);
        std::string name = o.field;
        int occurrence = 1;
        if (const auto dot = name.find('.'); dot != std::string::npos) {
            // The suffix here is always the number ParseArgs appended.
            occurrence = std::stoi(name.substr(dot + 1));
            name.resize(dot);
        }
        // Only a group in the Read state can be changed.
        if (group.state != GroupState::Read)
            return QStringLiteral("--set «%1»: группа «%2» в файле не прочитана (%3), менять в ней нечего.")
                .arg(o.shown, Utf8(SettingsGroupTitle(o.group)), Utf8(GroupStateTitle(group.state)));
        int seen = 0;
        bool done = false;
        for (SettingsField& f : group.fields)
            if (f.name == name && ++seen == occurrence) {
                f.value = o.value;
                done = true;
                break;
            }
        if (!done) {
            // An occurrence just past the present count appends a new field; any larger one is
            // refused. For example, with one field present, occurrence 2 appends and occurrence 3
            // fails with "only 1".
            if (seen + 1 != occurrence)
                return QStringLiteral("--set «%1»: в файле только %2 таких полей.").arg(o.shown).arg(seen);
            group.fields.push_back({name, o.value});
        }
    }
    return {};
}

QString HelpText()
{
    // The %1 near the end is filled with the group list.
    return QStringLiteral(
               "использование:\n"
               "  progrzk-cli ports [--json]\n"
               "  progrzk-cli read --port ПОРТ [--out ФАЙЛ] [ПАРАМЕТРЫ]\n"
               "  progrzk-cli compare --port ПОРТ [ПАРАМЕТРЫ] ФАЙЛ\n"
               "  progrzk-cli apply --port ПОРТ [--groups ГРУППА,...] [--set ГРУППА.ПОЛЕ=ЗНАЧЕНИЕ ...] [ПАРАМЕТРЫ] "
               "ФАЙЛ\n"
               "  progrzk-cli register list|export [--site ОБЪЕКТ] [--phone НОМЕР] [--version ВЕРСИЯ] [--from ДАТА] "
               "[--to ДАТА] [--json] [--register АДРЕС]\n"
               "  progrzk-cli register show|diff СЕАНС [СЕАНС] [--json] [--register АДРЕС]\n"
               "Чтение, сравнение и запись файла настроек РЗК без окон, на одном или нескольких портах сразу.\n"
               "\n"
               "Команды:\n"
               "  ports      перечислить последовательные порты компьютера и их адаптеры USB\n"
               "  read       прочитать все группы настроек РЗК в ФАЙЛ (без --out — в стандартный вывод)\n"
               "  compare    сравнить РЗК с файлом по группам и полям\n"
               "  apply      записать группы из файла в РЗК; каждая группа читается обратно и сверяется с файлом\n"
               "  register   журнал устройств: list — сеансы (новые первыми), show — сеанс целиком, diff — настройки\n"
               "             двух сеансов по полям (без второго — с предыдущим сеансом того же устройства),\n"
               "             export — сеансы в CSV; --register — файл SQLite или адрес postgresql://…,\n"
               "             без него — журнал из настроек программы\n"
               "\n"
               "Параметры:\n"
               "  --port ПОРТ          последовательный порт, например /dev/ttyUSB0; можно повторить:\n"
               "                       команда выполняется на всех портах одновременно\n"
               "  --ports-from ФАЙЛ    порты из файла, по одному в строке\n"
               "  --json               итог в формате JSON\n"
               "  --record КАТАЛОГ     сохранить в КАТАЛОГ протокол пусконаладки каждого порта (HTML)\n"
               "  --groups ГРУППЫ      (apply) записать только эти группы, через запятую; без него — все\n"
               "                       группы, прочитанные в файле\n"
               "  --set ГРУППА.ПОЛЕ=ЗНАЧЕНИЕ\n"
               "                       (apply) заменить значение из файла перед записью, например\n"
               "                       --set mode.mode=1; проверяется по тем же правилам, что и в окнах\n"
               "  --site ОБЪЕКТ        объект для записи сеанса в журнал устройств; запоминается для номеров\n"
               "                       диспетчеров РЗК; без него берётся объект, запомненный для этих номеров\n"
               "  --register АДРЕС     журнал устройств: файл SQLite или адрес postgresql://…; без него — журнал\n"
               "                       из настроек программы\n"
               "  --no-register        не записывать сеансы в журнал устройств\n"
               "\n"
               "Сеанс каждого порта (read, compare, apply) записывается в журнал устройств сам, с инженером\n"
               "из настроек программы. Если журнал недоступен, записи ждут в очереди и уходят при следующем\n"
               "запуске; на код завершения это не влияет.\n"
               "\n"
               "Группы: %1.\n"
               "\n"
               "Код завершения: 0 — всё выполнено на всех портах; 1 — РЗК отличается от файла, отказал,\n"
               "не ответил или запись не подтвердилась чтением, либо работа прервана (Ctrl+C);\n"
               "2 — неверные входные данные: неизвестный порт, порт не открывается, файл не принят,\n"
               "неверный --groups, --set или --register.\n")
        .arg(GroupList());
}

}  // namespace rzk::cli

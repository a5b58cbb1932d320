/*
 * Turns the test-window results in a session record into rows of a name, a value, a tone and
 * trailing text, and turns those rows into plain lines. SessionCheckRows walks the status checks,
 * the sensor unit and each key test in a fixed order. SessionCheckLines joins each of its rows as
 * name, value and more. The clock helpers pad fields to two digits and spell out a signed clock
 * difference.
 */
#include "link/session_checks.h"

#include <cstdlib>

#include "link/session_record.h"
#include "link/wire_text.h"

namespace rzk {

namespace {

// Pads with zeros to at least two digits: 7 gives "07", while 123 stays "123".
QString Two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Unchanged, and any value outside the three cases, reads as no data in the muted tone.
CheckRow LampRow(const QString& name, Lamp lamp)
{
    switch (lamp) {
    case Lamp::Green:
        return {name, QStringLiteral("зелёный"), CheckTone::Ok};
    case Lamp::Red:
        return {name, QStringLiteral("красный"), CheckTone::Bad};
    case Lamp::Unchanged:
        break;
    }
    return {name, QStringLiteral("нет данных"), CheckTone::Muted};
}

// Appends the sensor unit's rows: its error if there is one, one row for each of the two analog
// channels, and one row listing all five discrete inputs.
void SensorRows(const SensorUnitStatus& sensor, std::vector<CheckRow>& rows)
{
    if (!sensor.error.empty())
        rows.push_back({QStringLiteral("Блок МЕРАН"), Utf8(sensor.error), CheckTone::Bad});
    for (int k = 0; k < 2; ++k) {
        const AnalogReading& a = sensor.analog[static_cast<std::size_t>(k)];
        CheckRow row{QStringLiteral("Аналоговый канал %1").arg(k + 1), QStringLiteral("нет данных"), CheckTone::Muted};
        // A channel with a value shows it as a figure. Its state, when known, follows as trailing
        // text even when the value is missing.
        if (!a.value.empty()) {
            row.value = FromWire(a.value);
            row.tone = CheckTone::Figure;
        }
        if (!a.state.empty())
            row.more = QStringLiteral(", ") + Utf8(a.state);
        rows.push_back(row);
    }
    QStringList inputs;
    for (int k = 0; k < 5; ++k) {
        const auto& in = sensor.inputs[static_cast<std::size_t>(k)];
        // An input with no reading shows a dash; otherwise it shows closed or open, joined as "1:
        // замкнут; 2: —; …".
        inputs << QStringLiteral("%1: %2").arg(k + 1).arg(!in   ? QStringLiteral("—")
                                                          : *in ? QStringLiteral("замкнут")
                                                                : QStringLiteral("разомкнут"));
    }
    rows.push_back({QStringLiteral("Дискретные входы"), inputs.join(QStringLiteral("; "))});
}

}  // namespace

QString ClockTimeText(const LocalTime& t)
{
    return QStringLiteral("%1:%2:%3").arg(Two(t.hour), Two(t.minute), Two(t.second));
}

QString ClockDateText(const LocalTime& t)
{
    return QStringLiteral("%1.%2.%3").arg(Two(t.day), Two(t.month)).arg(t.year);
}

QString ClockOffsetText(long long seconds)
{
    // Traced: 3725 gives "+1 ч 2 мин 5 с". 3600 gives "+1 ч 0 мин", because minutes always follow
    // hours and zero seconds are dropped. −12 gives "−12 с", and 0 gives "0 с" with no sign.
    const QString sign = seconds > 0 ? QStringLiteral("+") : seconds < 0 ? QStringLiteral("−") : QString();
    long long rest = std::llabs(seconds);
    QString out;
    if (rest >= 3600) {
        out += QStringLiteral("%1 ч ").arg(rest / 3600);
        rest %= 3600;
    }
    if (!out.isEmpty() || rest >= 60) {
        out += QStringLiteral("%1 мин").arg(rest / 60);
        rest %= 60;
        return sign + (rest ? out + QStringLiteral(" %1 с").arg(rest) : out);
    }
    return sign + QStringLiteral("%1 с").arg(rest);
}

std::vector<CheckRow> SessionCheckRows(const SessionRecord& record)
{
    std::vector<CheckRow> rows;
    const StatusChecks& s = record.status;
    // The reply count and the two lamps appear only once at least one status reply came. The
    // clock, the offsets and the signal each appear when their own value is set.
    if (s.replies > 0)
        rows.push_back(
            {QStringLiteral("Ответов о состоянии"),
             QStringLiteral("%1 (с %2 по %3)").arg(s.replies).arg(ClockTimeText(s.first), ClockTimeText(s.last))});
    if (!s.deviceClock.empty())
        rows.push_back({QStringLiteral("Часы РЗК (последний ответ)"), FromWire(s.deviceClock)});
    if (s.firstClockOffset) {
        QString text = QStringLiteral("%1 при первой проверке").arg(ClockOffsetText(*s.firstClockOffset));
        if (s.lastClockOffset && *s.lastClockOffset != *s.firstClockOffset)
            text += QStringLiteral(", %1 при последней").arg(ClockOffsetText(*s.lastClockOffset));
        rows.push_back({QStringLiteral("Расхождение часов РЗК с компьютером"), text});
    }
    if (s.signal) {
        CheckRow row{QStringLiteral("Уровень сигнала GSM"), QString::number(*s.signal), CheckTone::Figure,
                     QStringLiteral(" из 31")};
        // The session's range is added only when both ends are known and differ.
        if (s.signalMin && s.signalMax && *s.signalMin != *s.signalMax)
            row.more += QStringLiteral(" (за сеанс от %1 до %2)").arg(*s.signalMin).arg(*s.signalMax);
        rows.push_back(row);
    }
    if (s.replies > 0) {
        rows.push_back(LampRow(QStringLiteral("Охрана"), s.guard));
        rows.push_back(LampRow(QStringLiteral("Питание"), s.power));
    }
    if (s.sensor)
        SensorRows(*s.sensor, rows);
    // Each key test gets a row, and until its result is known the row reads no answer as a
    // warning.
    for (const KeyTest& key : record.keys) {
        CheckRow row{
            QStringLiteral("Ключ %1: %2 (%3)")
                .arg(key.key)
                .arg(key.on ? QStringLiteral("включить") : QStringLiteral("выключить"), ClockTimeText(key.time)),
            QStringLiteral("нет ответа"), CheckTone::Warn};
        if (key.done) {
            row.value = *key.done ? QStringLiteral("выполнено") : QStringLiteral("не выполнено");
            row.tone = *key.done ? CheckTone::Ok : CheckTone::Bad;
        }
        rows.push_back(row);
    }
    return rows;
}

QStringList SessionCheckLines(const SessionRecord& record)
{
    QStringList lines;
    for (const CheckRow& row : SessionCheckRows(record))
        lines << row.name + QStringLiteral(": ") + row.value + row.more;
    return lines;
}

}  // namespace rzk

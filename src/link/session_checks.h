#pragma once
// The checks the engineer made in the RZK65 test window, as rows of a name
// and a value: the record's page shows them as a table, the register keeps
// them as lines of text. Device texts are decoded here.
#include <QString>
#include <QStringList>

#include <vector>

#include "protocol/clock.h"

namespace rzk {

struct SessionRecord;

// How a value reads: as it is, stressed (a measured figure), or as a good, a
// bad or a doubtful result, or as no data at all.
enum class CheckTone { Plain, Figure, Ok, Bad, Warn, Muted };

struct CheckRow {
    QString name;
    QString value;
    CheckTone tone = CheckTone::Plain;
    QString more = {};  // plain text after the value
};

// The rows, in the order the page shows them; none when the test window was
// not used in the session.
std::vector<CheckRow> SessionCheckRows(const SessionRecord& record);
// The same as lines "name: value more".
QStringList SessionCheckLines(const SessionRecord& record);

// "HH:MM:SS" and "dd.mm.yyyy" of a local time.
QString ClockTimeText(const LocalTime& t);
QString ClockDateText(const LocalTime& t);
// A clock difference: "+5 мин 3 с", "−12 с", "0 с".
QString ClockOffsetText(long long seconds);

}  // namespace rzk

#pragma once
// What a run tells: each port's result as text for the engineer or as JSON,
// and the exit status it comes to. Device texts are shown with the settings
// file's escapes (a control byte never reaches the terminal raw).
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

#include "port_job.h"

namespace rzk::cli {

// What the run did on one port, once its job ended: the job's result with
// the verdict of the command (the exit status, the summary and the detail).
struct PortReport {
    PortResult result;
    int exitCode = 0;
    QString summary;      // one line
    QStringList details;  // one line a group or a field
    QString savedFile;    // read: where the settings went (empty: standard output or not written)
    QString recordFile;   // the record's page, when written
    QJsonObject json;     // the same for --json
};

// The verdict of a finished job. plan: what it was to do; skipped: apply
// groups left out because the file holds no values for them.
PortReport JudgeRead(const PortResult& result);
PortReport JudgeCompare(const PortResult& result, const SettingsSnapshot& file);
PortReport JudgeApply(const PortResult& result, const std::vector<SettingsGroupId>& skipped,
                      const SettingsSnapshot& file);

// A device value (wire bytes) for a line of text: escaped as the settings
// file writes it, cut to a readable length.
QString ShownValue(const std::string& wire);

// The text of one port's report: its summary line and its detail lines.
QString ReportText(const PortReport& report);

}  // namespace rzk::cli

#pragma once
// The coloured message log: one paragraph per line in Verdana 10 pt, with its
// context menu (copy, save to a file, clear) and its own option to put the
// time in front of each line.
//
// The log keeps at most kLogMaxLines lines of at most kLogMaxLineChars
// characters each. When a line more arrives, the oldest lines go until
// kLogMaxLines - kLogDropStep are left (in steps, so that the pane does not lay
// its text out anew for every line), and a grey line at the top says how many
// went ("… ранее выведено и здесь не показано строк: N"). A longer line is
// cut and says how much of it is not shown. What is saved or copied is what
// the log holds, that top line included.
#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

#include "protocol/clock.h"

class QAction;
class QMenu;
class QTextEdit;

namespace rzk {

inline constexpr int kLogMaxLines = 2000;
inline constexpr int kLogDropStep = 200;
inline constexpr int kLogMaxLineChars = 1000;

// Appends `text` as a new line at the end of `pane` in `color`, Verdana,
// 10 points, and scrolls so that the line is visible. CR and LF characters at
// the start of the text are removed; an empty text adds an empty line; line
// breaks inside the text start further lines. The text is shown literally
// (never read as markup). A prefix (the time stamp) goes in front of the
// text once its leading line breaks are gone. The log's bounds (above) hold
// after every call.
void AppendLogLine(QTextEdit* pane, const QString& text, const QColor& color, const QString& prefix = QString());

// The time in front of a log line: "HH:MM:SS" and a blank.
QString LogTimeStamp(const LocalTime& time);

// The log pane's context menu and its own options. The menu copies the
// selection or the whole log, selects all, saves the log to a text file,
// clears it, and turns the time stamps on or off. The time-stamp option is
// off until the user turns it on and is remembered between runs.
class TLogPaneMenu : public QObject {
    Q_OBJECT
public:
    // Becomes the pane's child and its context menu; now() is the PC clock.
    TLogPaneMenu(QTextEdit* pane, std::function<LocalTime()> now);

    bool TimeStamps() const { return timeStamps_; }
    void SetTimeStamps(bool on);  // remembered
    // The prefix for a new line: the time stamp while the option is on.
    QString Prefix() const;

    // The menu as the right mouse button shows it (the caller owns it).
    QMenu* CreateMenu(QWidget* parent);

    void CopySelection();
    void CopyAll();
    void Save();  // asks for a file
    void Clear();

private:
    QTextEdit* pane_;
    std::function<LocalTime()> now_;
    bool timeStamps_ = false;
};

}  // namespace rzk

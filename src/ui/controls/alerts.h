#pragma once
// The one alerts service: every error beep with its message box, and every
// error that reaches the application, goes through here. Tests install an
// AlertRecorder, so no test ever waits on a modal box.
//
// At most one box is open at a time. A box asked for while one is open, or
// while a Deferral lives (the reply handling runs in one), is not opened
// there: it waits its turn and is opened from the event loop once the open
// box has closed and the handling has returned. The same message again
// while its box is open or waiting is counted, not opened once more: the box
// says "(повторилось N раз)". So a device that repeats a bad reply never
// stacks boxes (each a modal loop) on top of each other.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace rzk {

enum class AlertKind {
    InputError,   // a window refuses the user's input: error beep + message box
    Application,  // an exception reached the application: the standard error box
    Question,     // the user confirms an action: a box with "Да" and "Нет"
};

// One thing the program found out about an error: a text, shown as plain
// text whatever it holds, and the commands that go with it, shown apart in a
// typewriter face for the user to copy. Only these commands are shown as
// commands: nothing in a text becomes one.
struct AlertNote {
    QString text;
    QStringList commands = {};

    bool operator==(const AlertNote&) const = default;
};

struct Alert {
    AlertKind kind;
    QString text;
    // What the program found out about the error, below the message (empty:
    // none), a paragraph each.
    QList<AlertNote> details = {};
};

class AlertSink {
public:
    virtual ~AlertSink() = default;
    virtual void Show(const Alert& alert, QWidget* parent) = 0;
    // A question: true when the user answered yes. A sink that only shows
    // answers no.
    virtual bool Ask(const Alert& alert, QWidget* parent)
    {
        Show(alert, parent);
        return false;
    }
    // The open box's message came again: count repeats in all, its text now
    // shownText. Called while Show is still running (the box is open).
    virtual void Repeated(int count, const QString& shownText)
    {
        (void)count;
        (void)shownText;
    }
};

class Alerts {
public:
    // Beep and a modal box with one sentence; the caller then abandons the operation.
    static void InputError(const QString& text, QWidget* parent = nullptr);
    // An error that reached the application (port error, conversion error).
    static void ApplicationError(const QString& text, QWidget* parent = nullptr);
    // The same with details below the message (the text stays as it is).
    static void ApplicationError(const QString& text, const QList<AlertNote>& details, QWidget* parent);
    // A yes/no question (plain text) before an action the user cannot take
    // back; true: yes. The box opens with "Нет" chosen.
    static bool Question(const QString& text, QWidget* parent = nullptr);
    // The sink in force (nullptr = the real boxes).
    static void SetSink(AlertSink* sink);
    static AlertSink* Sink();
    // True while a box is open.
    static bool BoxOpen();

    // While one lives, boxes asked for wait until it has ended and are then
    // opened from the event loop, one at a time.
    class Deferral {
    public:
        Deferral();
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
    };
};

// A message with the count of its repeats: "text (повторилось N раз)".
QString WithRepeats(const QString& text, int repeats);

// The details as the box shows them (rich text): a paragraph each, the
// commands in a typewriter face.
QString AlertDetailsHtml(const QList<AlertNote>& details);
// The details as plain text for reading (standard error, tests): paragraphs
// separated by a blank line, each command below its text indented by four
// spaces.
QString AlertDetailsText(const QList<AlertNote>& details);

// Records alerts instead of showing them, for the lifetime of the object.
// It can also play a box that stays open: its Show then runs a nested event
// loop, as a real modal box does, until the test lets it close.
class AlertRecorder : public AlertSink {
public:
    AlertRecorder();
    ~AlertRecorder() override;
    void Show(const Alert& alert, QWidget* parent) override;
    // Records the question and gives the answer set (no until told).
    bool Ask(const Alert& alert, QWidget* parent) override;
    void SetAnswer(bool yes) { answer_ = yes; }
    void Repeated(int count, const QString& shownText) override;

    // Boxes stay open (a nested event loop) until close holds; nullptr: each
    // closes at once. Boxes nested deeper than kMaxNesting close at once, so
    // that a test of code that nests them ends.
    void KeepOpenUntil(std::function<bool()> close) { keepOpenUntil_ = std::move(close); }
    static constexpr int kMaxNesting = 20;
    // The most boxes that were open at once, and those open now.
    int MostOpenAtOnce() const { return mostOpen_; }
    int OpenNow() const { return open_; }
    // The repeats counted while the last box was open, and its text then.
    int LastRepeats() const { return lastRepeats_; }
    QString LastShownText() const { return lastShownText_; }

    const QList<Alert>& All() const { return alerts_; }
    QStringList Texts() const;
    QString Last() const { return alerts_.isEmpty() ? QString() : alerts_.last().text; }
    // The details of the last alert, and the same as plain text.
    QList<AlertNote> LastNotes() const { return alerts_.isEmpty() ? QList<AlertNote>() : alerts_.last().details; }
    QString LastDetails() const { return AlertDetailsText(LastNotes()); }
    void Clear() { alerts_.clear(); }

private:
    AlertSink* previous_;
    QList<Alert> alerts_;
    bool answer_ = false;
    std::function<bool()> keepOpenUntil_;
    int open_ = 0;
    int mostOpen_ = 0;
    int lastRepeats_ = 0;
    QString lastShownText_;
};

}  // namespace rzk

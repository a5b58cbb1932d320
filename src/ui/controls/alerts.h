#pragma once
// The one alerts service: every error beep with its message box, and every
// error that reaches the application, goes through here. Tests install an
// AlertRecorder, so no test ever waits on a modal box.
#include <QString>
#include <QStringList>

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
};

// The details as the box shows them (rich text): a paragraph each, the
// commands in a typewriter face.
QString AlertDetailsHtml(const QList<AlertNote>& details);
// The details as plain text for reading (standard error, tests): paragraphs
// separated by a blank line, each command below its text indented by four
// spaces.
QString AlertDetailsText(const QList<AlertNote>& details);

// Records alerts instead of showing them, for the lifetime of the object.
class AlertRecorder : public AlertSink {
public:
    AlertRecorder();
    ~AlertRecorder() override;
    void Show(const Alert& alert, QWidget* parent) override;
    // Records the question and gives the answer set (no until told).
    bool Ask(const Alert& alert, QWidget* parent) override;
    void SetAnswer(bool yes) { answer_ = yes; }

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
};

}  // namespace rzk

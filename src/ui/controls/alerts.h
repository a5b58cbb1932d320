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
    Question,     // a question the user answers "Да" or "Нет"
};

struct Alert {
    AlertKind kind;
    QString text;
    // What the program found out about the error, below the message (empty:
    // none): paragraphs separated by a blank line; a line indented by four
    // spaces is a command for the user to copy, shown as such.
    QString details = {};
};

class AlertSink {
public:
    virtual ~AlertSink() = default;
    virtual void Show(const Alert& alert, QWidget* parent) = 0;
    // A question: true for "Да". A sink that keeps no answers says "Нет".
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
    static void ApplicationError(const QString& text, const QString& details, QWidget* parent);
    // A modal box with the question and the buttons "Да" and "Нет" ("Нет"
    // the default): true when the user says "Да".
    static bool Question(const QString& text, QWidget* parent = nullptr);
    // The sink in force (nullptr = the real boxes).
    static void SetSink(AlertSink* sink);
    static AlertSink* Sink();
};

// The details as the box shows them (rich text): a paragraph each, the
// commands in a typewriter face.
QString AlertDetailsHtml(const QString& details);

// Records alerts instead of showing them, for the lifetime of the object.
class AlertRecorder : public AlertSink {
public:
    AlertRecorder();
    ~AlertRecorder() override;
    void Show(const Alert& alert, QWidget* parent) override;
    // Questions are recorded like the rest and answered with the answer set
    // here ("Нет" unless set).
    bool Ask(const Alert& alert, QWidget* parent) override;
    void SetAnswer(bool yes) { answer_ = yes; }

    const QList<Alert>& All() const { return alerts_; }
    QStringList Texts() const;
    QString Last() const { return alerts_.isEmpty() ? QString() : alerts_.last().text; }
    QString LastDetails() const { return alerts_.isEmpty() ? QString() : alerts_.last().details; }
    void Clear() { alerts_.clear(); }

private:
    AlertSink* previous_;
    QList<Alert> alerts_;
    bool answer_ = false;
};

}  // namespace rzk

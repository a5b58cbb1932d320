#include "ui/controls/alerts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <cstdio>

namespace rzk {

QString AlertDetailsHtml(const QList<AlertNote>& details)
{
    QString html;
    for (const AlertNote& note : details) {
        html += QStringLiteral("<p>%1</p>").arg(note.text.toHtmlEscaped());
        for (const QString& command : note.commands)
            html += QStringLiteral("<div style='margin-left:12px; margin-top:2px'><code>%1</code></div>")
                        .arg(command.toHtmlEscaped());
    }
    return html;
}

QString AlertDetailsText(const QList<AlertNote>& details)
{
    QString text;
    for (const AlertNote& note : details) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += note.text;
        for (const QString& command : note.commands)
            text += QStringLiteral("\n    ") + command;
    }
    return text;
}

namespace {
AlertSink* g_sink = nullptr;

void ShowReal(const Alert& alert, QWidget* parent)
{
    // Without a screen (offscreen platform) a modal box would wait for ever:
    // say it on standard error instead.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", alert.text.toUtf8().constData());
        if (!alert.details.isEmpty())
            std::fprintf(stderr, "%s\n", AlertDetailsText(alert.details).toUtf8().constData());
        return;
    }
    // Both kinds are the critical-stop box with its sound.
    QApplication::beep();
    if (alert.details.isEmpty()) {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), alert.text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), alert.text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("alertBox"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(AlertDetailsHtml(alert.details));
    // The commands are there to be copied.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Room for a sentence on a line or two, and for a command.
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 72);
    }
    box.exec();
}

bool AskReal(const Alert& alert, QWidget* parent)
{
    // Without a screen nobody can answer: the action is not taken.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", alert.text.toUtf8().constData());
        return false;
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), alert.text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("questionBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void Dispatch(AlertKind kind, const QString& text, QWidget* parent, const QList<AlertNote>& details = {})
{
    const Alert alert{kind, text, details};
    if (g_sink)
        g_sink->Show(alert, parent);
    else
        ShowReal(alert, parent);
}
}  // namespace

void Alerts::InputError(const QString& text, QWidget* parent)
{
    Dispatch(AlertKind::InputError, text, parent);
}

void Alerts::ApplicationError(const QString& text, QWidget* parent)
{
    Dispatch(AlertKind::Application, text, parent);
}

void Alerts::ApplicationError(const QString& text, const QList<AlertNote>& details, QWidget* parent)
{
    Dispatch(AlertKind::Application, text, parent, details);
}

bool Alerts::Question(const QString& text, QWidget* parent)
{
    const Alert alert{AlertKind::Question, text};
    return g_sink ? g_sink->Ask(alert, parent) : AskReal(alert, parent);
}

void Alerts::SetSink(AlertSink* sink)
{
    g_sink = sink;
}

AlertSink* Alerts::Sink()
{
    return g_sink;
}

AlertRecorder::AlertRecorder() : previous_(Alerts::Sink())
{
    Alerts::SetSink(this);
}

AlertRecorder::~AlertRecorder()
{
    Alerts::SetSink(previous_);
}

void AlertRecorder::Show(const Alert& alert, QWidget*)
{
    alerts_.append(alert);
}

bool AlertRecorder::Ask(const Alert& alert, QWidget*)
{
    alerts_.append(alert);
    return answer_;
}

QStringList AlertRecorder::Texts() const
{
    QStringList out;
    for (const auto& a : alerts_)
        out << a.text;
    return out;
}

}  // namespace rzk

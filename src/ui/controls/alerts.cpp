#include "ui/controls/alerts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <cstdio>

namespace rzk {

QString AlertDetailsHtml(const QString& details)
{
    QString html;
    for (const QString& paragraph : details.split(QStringLiteral("\n\n"))) {
        QString words;
        QString commands;
        for (const QString& line : paragraph.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("    ")))
                commands += QStringLiteral("<div style='margin-left:12px; margin-top:2px'><code>%1</code></div>")
                                .arg(line.mid(4).toHtmlEscaped());
            else
                words += (words.isEmpty() ? QString() : QStringLiteral(" ")) + line.toHtmlEscaped();
        }
        html += QStringLiteral("<p>%1</p>%2").arg(words, commands);
    }
    return html;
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
            std::fprintf(stderr, "%s\n", alert.details.toUtf8().constData());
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
    // Without a screen nobody can answer: the question is said on standard
    // error and answered "Нет", which leaves everything as it is.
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

void Dispatch(AlertKind kind, const QString& text, QWidget* parent, const QString& details = QString())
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

void Alerts::ApplicationError(const QString& text, const QString& details, QWidget* parent)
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

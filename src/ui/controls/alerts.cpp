#include "ui/controls/alerts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

namespace rzk {

namespace {
AlertSink* g_sink = nullptr;

void ShowReal(const Alert& alert, QWidget* parent)
{
    // Without a screen (offscreen platform) a modal box would wait for ever:
    // say it on standard error instead.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", alert.text.toUtf8().constData());
        return;
    }
    // Both kinds are the critical-stop box with its sound.
    QApplication::beep();
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), alert.text);
}

void Dispatch(AlertKind kind, const QString& text, QWidget* parent)
{
    const Alert alert{kind, text};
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

QStringList AlertRecorder::Texts() const
{
    QStringList out;
    for (const auto& a : alerts_)
        out << a.text;
    return out;
}

}  // namespace rzk

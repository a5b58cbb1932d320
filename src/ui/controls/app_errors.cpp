/*
 * Turns exceptions into error boxes through Alerts::ApplicationError, and guards both the link's
 * steps and Qt's event dispatch with them. Inside a link step the Deferral outlives the report, so
 * the box waits and opens from the event loop after the step returns.
 */
#include "ui/controls/app_errors.h"

#include "link/link_errors.h"
#include "link/rzk_link.h"
#include "ui/controls/alerts.h"

namespace rzk {

void ReportException(const std::exception& e)
{
    Alerts::ApplicationError(ExceptionText(e));
}

void ReportUnknownException()
{
    Alerts::ApplicationError(UnknownErrorText());
}

void GuardLinkSteps(RzkLink& link)
{
    link.SetStepGuard([](const std::function<void()>& step) {
        const Alerts::Deferral noBoxHere;
        RunGuarded(step);
    });
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        ReportUnknownException();
    }
    // Reached only after an exception was reported: the event counts as not handled.
    return false;
}

}  // namespace rzk

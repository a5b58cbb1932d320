#pragma once
// Errors that reach the application: the port's EComPort, a conversion error
// in a reply, anything a handler raises. They are shown in the standard error
// box (Alerts::ApplicationError) and never end the program.
#include <QApplication>

#include <exception>
#include <utility>

namespace rzk {

class RzkLink;

// Shows the error of an exception caught at the edge of an event handler.
void ReportException(const std::exception& e);
void ReportUnknownException();

// Runs an event handler; whatever it raises is reported and goes no further,
// so no exception ever crosses Qt's event dispatch.
template <typename F> void RunGuarded(F&& handler)
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        ReportUnknownException();
    }
}

// The windows' side of the link's steps (a reply's handling, a write's
// completion): no box opens inside one, and what it raises is shown in the
// error box once it has returned.
void GuardLinkSteps(RzkLink& link);

// The application object: its event dispatch catches what a handler raises
// and shows it, as the standard error box of the program.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace rzk

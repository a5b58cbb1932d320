#include "ui/main/app_errors.h"

#include "ui/controls/alerts.h"

namespace rzk {

void ReportException(const std::exception& e)
{
    Alerts::ApplicationError(QString::fromUtf8(e.what()));
}

void ReportUnknownException()
{
    Alerts::ApplicationError(QStringLiteral("Неизвестная ошибка"));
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
    return false;
}

}  // namespace rzk

#include "ui/main/app_errors.h"

#include "protocol/convert.h"
#include "ui/controls/alerts.h"
#include "ui/main/wire_text.h"

namespace rzk {

void ReportException(const std::exception& e)
{
    // A reply field that is not a number is shown as the device sent it,
    // decoded from Windows-1251.
    if (const auto* conversion = dynamic_cast<const EConvertError*>(&e)) {
        const QString text = FromWire(conversion->Text());
        Alerts::ApplicationError(QString::fromStdString(EConvertError::MessageFor(text.toStdString())));
        return;
    }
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

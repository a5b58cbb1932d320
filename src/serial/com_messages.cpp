#include "serial/com_messages.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <iostream>
#include <mutex>

namespace rzk {

const char* ComMessageText(TComMessage message)
{
    switch (message) {
    case TComMessage::NoSuchPort:
        return "Попытка открыть несуществующий COM-порт";
    case TComMessage::PortBusy:
        return "Порт занят другой программой";
    case TComMessage::WriteError:
        return "Ошибка записи в порт";
    case TComMessage::ReadError:
        return "Ошибка чтения из порта";
    case TComMessage::BadAsync:
        return "Недопустимый параметр Async";
    case TComMessage::PurgeComm:
        return "Ошибка функции PurgeComm";
    case TComMessage::AsyncStatus:
        return "Не удалось получить статус асинхронной операции";
    case TComMessage::SetCommState:
        return "Ошибка функции SetCommState";
    case TComMessage::SetCommTimeouts:
        return "Ошибка функции SetCommTimeouts";
    case TComMessage::SetupComm:
        return "Ошибка функции SetupComm";
    case TComMessage::ClearCommError:
        return "Ошибка функции ClearCommError";
    case TComMessage::GetCommModemStatus:
        return "Ошибка функции GetCommModemStatus";
    case TComMessage::EscapeCommFunction:
        return "Ошибка функции EscapeCommFunction";
    case TComMessage::PropertyWhileOpen:
        return "Нельзя менять свойство, пока порт открыт";
    case TComMessage::Registry:
        return "Ошибка обращения к системному реестру";
    }
    return "";
}

void RaiseComError(TComMessage message)
{
    throw EComPort(ComMessageText(message));
}

namespace {

std::mutex& ReporterMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& Reporter()
{
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

void CallReporter(const std::string& message)
{
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard lock(ReporterMutex());
        reporter = Reporter();
    }
    try {
        if (reporter)
            reporter(message);
        else
            std::cerr << "ПрогРЗК: " << message << std::endl;
    } catch (...) {
        std::cerr << "ПрогРЗК: " << message << std::endl;
    }
}

}  // namespace

void SetPortErrorReporter(std::function<void(const std::string&)> reporter)
{
    std::lock_guard lock(ReporterMutex());
    Reporter() = std::move(reporter);
}

void ReportPortError(const std::string& message)
{
    // Queued, so the report (which may show a modal box) runs on the UI thread
    // after the delivery in progress has returned.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [message] { CallReporter(message); }, Qt::QueuedConnection);
    else
        CallReporter(message);
}

void RunReported(const std::function<void()>& delivery)
{
    try {
        delivery();
    } catch (const std::exception& e) {
        ReportPortError(e.what());
    } catch (...) {
        ReportPortError("Неизвестная ошибка в обработчике события порта");
    }
}

}  // namespace rzk

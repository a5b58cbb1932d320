#include "serial/com_messages.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>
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

namespace {

// Reports on their way to the UI thread. They wait here, under this lock,
// rather than in the queued call, which carries nothing.
std::mutex& WaitingMutex()
{
    static std::mutex m;
    return m;
}

std::deque<std::string>& Waiting()
{
    static std::deque<std::string> waiting;
    return waiting;
}

void ReportWaiting()
{
    for (;;) {
        std::string message;
        {
            std::lock_guard lock(WaitingMutex());
            if (Waiting().empty())
                return;
            message = std::move(Waiting().front());
            Waiting().pop_front();
        }
        CallReporter(message);
    }
}

}  // namespace

void ReportPortError(const std::string& message)
{
    // Queued, so the report (which may show a modal box) runs on the UI thread
    // after the delivery in progress has returned.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        CallReporter(message);
        return;
    }
    // Queued under the lock that ReportWaiting takes first, so the queued
    // call is made before the UI thread can run it (an order that
    // ThreadSanitizer, blind to Qt's own locks, can see).
    std::lock_guard lock(WaitingMutex());
    Waiting().push_back(message);
    QMetaObject::invokeMethod(
        app, [] { ReportWaiting(); }, Qt::QueuedConnection);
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

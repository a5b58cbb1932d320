#pragma once
// The port's failures: EComPort with one of the component's fixed Russian
// messages, and the report that receives what a port handler raised.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace rzk {

// Every failure of the serial link: one of the fixed Russian messages (UTF-8).
class EComPort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The component's message table, in its fixed order.
enum class TComMessage : std::uint8_t {
    NoSuchPort = 1,      // "Попытка открыть несуществующий COM-порт"
    PortBusy,            // "Порт занят другой программой"
    WriteError,          // "Ошибка записи в порт"
    ReadError,           // "Ошибка чтения из порта"
    BadAsync,            // "Недопустимый параметр Async"
    PurgeComm,           // "Ошибка функции PurgeComm"
    AsyncStatus,         // "Не удалось получить статус асинхронной операции"
    SetCommState,        // "Ошибка функции SetCommState"
    SetCommTimeouts,     // "Ошибка функции SetCommTimeouts"
    SetupComm,           // "Ошибка функции SetupComm"
    ClearCommError,      // "Ошибка функции ClearCommError"
    GetCommModemStatus,  // "Ошибка функции GetCommModemStatus"
    EscapeCommFunction,  // "Ошибка функции EscapeCommFunction"
    PropertyWhileOpen,   // "Нельзя менять свойство, пока порт открыт"
    Registry,            // "Ошибка обращения к системному реестру"
};
const char* ComMessageText(TComMessage message);
[[noreturn]] void RaiseComError(TComMessage message);

// Where an exception raised by a port handler is reported. The application
// installs its error report; the default writes to stderr. When a Qt
// application exists the report runs on its (UI) thread.
void SetPortErrorReporter(std::function<void(const std::string&)> reporter);
void ReportPortError(const std::string& message);

// Runs one delivery to a handler; whatever it raises goes to the error report,
// so the deliveries after it still run.
void RunReported(const std::function<void()>& delivery);

}  // namespace rzk

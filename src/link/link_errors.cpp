/*
 * Turns an exception that ended a step into the message the user reads.
 */
#include "link/link_errors.h"

#include "link/wire_text.h"
#include "protocol/convert.h"

namespace rzk {

QString ExceptionText(const std::exception& e)
{
    // A conversion error's field goes through FromWire before MessageFor builds the message. Every
    // other exception shows its own what().
    if (const auto* conversion = dynamic_cast<const EConvertError*>(&e)) {
        const QString text = FromWire(conversion->Text());
        return QString::fromStdString(EConvertError::MessageFor(text.toStdString()));
    }
    return QString::fromUtf8(e.what());
}

QString UnknownErrorText()
{
    return QStringLiteral("Неизвестная ошибка");
}

}  // namespace rzk

/*
 * Converts between device bytes and QString through a Windows-1251 decoder or encoder made fresh
 * for each call, so no converter state carries over from one call to the next.
 */
#include "ui/main/wire_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace rzk {

QString FromWire(std::string_view bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToWire(const QString& text)
{
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Default);
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace rzk

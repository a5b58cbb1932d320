#include "link/wire_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include "register/register_entry.h"

namespace rzk {

QString FromWire(std::string_view bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToWire(const QString& text)
{
    // One character at a time: the codec itself puts its substitute control
    // byte (0x1A) in place of a character it cannot write, which the device
    // would take as data.
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    const QStringView all(text);
    for (qsizetype i = 0; i < all.size();) {
        const bool pair = all[i].isHighSurrogate() && i + 1 < all.size() && all[i + 1].isLowSurrogate();
        const QStringView character = all.mid(i, pair ? 2 : 1);
        i += character.size();
        const QByteArray bytes = encoder.encode(character);
        const bool substituted = bytes.size() == 1 && bytes[0] == '\x1A' && character != QStringView(u"\x1A");
        if (encoder.hasError() || bytes.size() != 1 || substituted) {
            out.push_back('?');
            encoder = QStringEncoder("windows-1251", QStringConverter::Flag::Stateless);  // clears the error
            continue;
        }
        out.push_back(bytes[0]);
    }
    return out;
}

const WireCharset& Windows1251Charset()
{
    // One table for the program: the register's, made from the same codec.
    return RegisterCharset();
}

}  // namespace rzk

#pragma once
// The program's codec as the settings file takes it: each Windows-1251
// byte's character, as Qt decodes it. The same table the user interface
// builds, for the protocol tests and the fuzz targets, which do not link the
// user interface.
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <cstddef>

#include "protocol/settings_file.h"

namespace rzk::test {

inline const WireCharset& Charset()
{
    static const WireCharset charset = [] {
        WireCharset out;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
            const QString text = decoder.decode(QByteArrayView(&byte, 1));
            if (!decoder.hasError() && text.size() == 1 && text[0] != QChar::ReplacementCharacter)
                out.chars[static_cast<std::size_t>(b)] = text.toStdString();
        }
        return out;
    }();
    return charset;
}

}  // namespace rzk::test

#pragma once
// Text on the line is Windows-1251; text in the controls is QString. These two
// conversions are the only place where the two meet.
#include <QString>

#include <string>
#include <string_view>

#include "protocol/settings_file.h"

namespace rzk {

// Device bytes (Windows-1251) to a control's text.
QString FromWire(std::string_view bytes);
// A control's text to Windows-1251 bytes (characters without a Windows-1251
// form become "?").
std::string ToWire(const QString& text);

// The character of every Windows-1251 byte as UTF-8, from the same codec, for
// the settings files (bytes without a character have an empty entry).
const WireCharset& Windows1251Charset();

}  // namespace rzk

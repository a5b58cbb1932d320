#pragma once
// Text on the line is Windows-1251; text in the controls is QString. These two
// conversions are the only place where the two meet.
#include <QString>

#include <string>
#include <string_view>

namespace rzk {

// Device bytes (Windows-1251) to a control's text.
QString FromWire(std::string_view bytes);
// A control's text to Windows-1251 bytes (characters without a Windows-1251
// form become "?").
std::string ToWire(const QString& text);

}  // namespace rzk

#pragma once
// The text the user reads for an error that ended a step: the port's
// EComPort and any other error by its own message; a reply field that is not
// a number with the field as the device sent it, decoded from Windows-1251.
#include <QString>

#include <exception>

namespace rzk {

QString ExceptionText(const std::exception& e);
QString UnknownErrorText();

}  // namespace rzk

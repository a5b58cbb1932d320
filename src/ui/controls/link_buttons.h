#pragma once
// Buttons that send follow the link's exchange: while a request waits for
// its answer, and while a text is leaving the port, they are disabled, so a
// second press (a double-click) starts no second exchange; they are enabled
// again once the answer has come or the wait has ended.
#include <initializer_list>

class QWidget;

namespace rzk {

class DeviceLink;

void FollowExchange(DeviceLink& link, std::initializer_list<QWidget*> buttons);

}  // namespace rzk

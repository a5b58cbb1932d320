/*
 * Sets each button's enabled state from CanSend() at once, then again on every StateChanged or
 * WritingChanged signal; with the button as the connection context, its lambdas are disconnected
 * once it is destroyed.
 */
#include "ui/controls/link_buttons.h"

#include <QWidget>

#include "link/device_link.h"

namespace rzk {

void FollowExchange(DeviceLink& link, std::initializer_list<QWidget*> buttons)
{
    for (QWidget* button : buttons) {
        button->setEnabled(link.CanSend());
        QObject::connect(&link, &DeviceLink::StateChanged, button,
                         [button, &link] { button->setEnabled(link.CanSend()); });
        QObject::connect(&link, &DeviceLink::WritingChanged, button,
                         [button, &link] { button->setEnabled(link.CanSend()); });
    }
}

}  // namespace rzk

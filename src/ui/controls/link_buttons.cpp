#include "ui/controls/link_buttons.h"

#include <QWidget>

#include "link/rzk_link.h"

namespace rzk {

void FollowExchange(RzkLink& link, std::initializer_list<QWidget*> buttons)
{
    for (QWidget* button : buttons) {
        button->setEnabled(link.CanSend());
        QObject::connect(&link, &RzkLink::StateChanged, button,
                         [button, &link] { button->setEnabled(link.CanSend()); });
        QObject::connect(&link, &RzkLink::WritingChanged, button,
                         [button, &link] { button->setEnabled(link.CanSend()); });
    }
}

}  // namespace rzk

/*
 * Keeps each given button's enabled state equal to the link's CanSend(), set once now and again on
 * every StateChanged or WritingChanged signal.
 */
#include "ui/main/link_buttons.h"

#include <QWidget>

#include "ui/main/rzk_link.h"

namespace rzk {

void FollowExchange(RzkLink& link, std::initializer_list<QWidget*> buttons)
{
    for (QWidget* button : buttons) {
        button->setEnabled(link.CanSend());
        // The button is the connection's context, so Qt drops both connections when the button is
        // destroyed; the captured link must outlive the button.
        QObject::connect(&link, &RzkLink::StateChanged, button,
                         [button, &link] { button->setEnabled(link.CanSend()); });
        QObject::connect(&link, &RzkLink::WritingChanged, button,
                         [button, &link] { button->setEnabled(link.CanSend()); });
    }
}

}  // namespace rzk

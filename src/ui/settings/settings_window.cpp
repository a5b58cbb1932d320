#include "ui/settings/settings_window.h"

#include <QShowEvent>

#include "ui/main/app_errors.h"

namespace rzk {

TSettingsWindow::TSettingsWindow(RzkLink& link, const QString& name, const QString& caption, QSize clientSize,
                                 QWidget* parent)
    : QDialog(parent), link_(link)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFixedSize(clientSize);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);
}

void TSettingsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

}  // namespace rzk

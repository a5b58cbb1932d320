#include "ui/settings/settings_window.h"

#include <QLabel>
#include <QShowEvent>

#include "protocol/dispatch.h"
#include "ui/controls/group_box.h"
#include "ui/main/app_errors.h"
#include "ui/main/rzk_link.h"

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

void TSettingsWindow::RefreshNumbers()
{
    if (!link_.CanSend())
        return;
    link_.Shared().activeWindow = kMainWindow;
    link_.SendRequest("!RZSf");
}

void TSettingsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

namespace {
QLabel* NumberLabel(QWidget* parent, const char* name, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(12, top, 200, 20);
    return label;
}
}  // namespace

TSmsNumbersWindow::TSmsNumbersWindow(RzkLink& link, const QString& name, const QString& caption, QSize clientSize,
                                     QPoint numbersAt, QWidget* parent)
    : TSettingsWindow(link, name, caption, clientSize, parent)
{
    sGroupBox1 = new TsGroupBox(QStringLiteral("Телефоны для SMS рассылки"), this);
    sGroupBox1->setObjectName(QStringLiteral("sGroupBox1"));
    sGroupBox1->setGeometry(QRect(numbersAt, QSize(248, 170)));
    sLabel1 = NumberLabel(sGroupBox1, "sLabel1", 28);
    sLabel2 = NumberLabel(sGroupBox1, "sLabel2", 56);
    sLabel9 = NumberLabel(sGroupBox1, "sLabel9", 84);
    sLabel10 = NumberLabel(sGroupBox1, "sLabel10", 112);
    sLabel11 = NumberLabel(sGroupBox1, "sLabel11", 140);
}

void TSmsNumbersWindow::FormShow()
{
    RefreshNumbers();
}

void TSmsNumbersWindow::SetNumber(int index, const QString& digits)
{
    const auto labels = NumberLabels();
    if (index >= 0 && index < static_cast<int>(labels.size()))
        labels[static_cast<std::size_t>(index)]->setText(QString::number(index + 1) + QStringLiteral(")  ") + digits);
}

}  // namespace rzk

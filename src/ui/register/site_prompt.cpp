/*
 * Asks for a device's site in a non-modal dialog. Ask fills in a proposed name and brings the
 * window forward. The overridden done turns every way of closing into one of two signals: Answered
 * with the cleaned name, or Skipped.
 */
#include "ui/register/site_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "register/register_settings.h"

namespace rzk {

TSitePrompt::TSitePrompt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SitePrompt"));
    setWindowTitle(QStringLiteral("Объект устройства"));
    // The dialog is non-modal so the exchange with the device goes on while it is open.
    setModal(false);
    auto* label = new QLabel(QStringLiteral("На каком объекте стоит это устройство? Название запомнится для его "
                                            "номеров и попадёт в журнал устройств."),
                             this);
    label->setWordWrap(true);
    siteEdit = new QLineEdit(this);
    siteEdit->setObjectName(QStringLiteral("siteEdit"));
    siteEdit->setMaxLength(kSiteMaxChars);
    siteEdit->setPlaceholderText(QStringLiteral("Например: Водозабор №3, скважина 2"));
    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    skipButton = new QPushButton(QStringLiteral("Не указывать"), this);
    skipButton->setObjectName(QStringLiteral("skipButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(skipButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(siteEdit);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());
    connect(saveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(skipButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSitePrompt::Ask(const QString& proposed)
{
    // The proposal is written only into a hidden window, so asking again while it is open keeps
    // what the engineer has typed.
    if (!isVisible())
        siteEdit->setText(proposed);
    show();
    raise();
    activateWindow();
    siteEdit->setFocus();
}

// Closing the window rejects, so it counts as Skipped. The base done runs first, so the window is
// hidden before either signal. A name that cleans to empty still goes out as Answered.
void TSitePrompt::done(int result)
{
    QDialog::done(result);
    if (result == QDialog::Accepted)
        emit Answered(CleanSiteName(siteEdit->text()));
    else
        emit Skipped();
}

}  // namespace rzk

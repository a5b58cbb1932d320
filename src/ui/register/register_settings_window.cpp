/*
 * Builds the register settings dialog, fills it from the settings file at path_, and writes it
 * back on save. The constructor lays out the widgets, makes the address field follow the server
 * radio, and ends by calling Load, so the fields show what the file holds when the dialog opens.
 * SaveClick gathers the fields into a RegisterSettings and checks the address only when the server
 * radio is chosen. It emits Changed and accepts only after SaveRegisterSettings succeeds; every
 * failure shows an input error and returns with the dialog still open.
 */
#include "ui/register/register_settings_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "register/register_entry.h"
#include "ui/controls/alerts.h"

namespace rzk {

TRegisterSettingsWindow::TRegisterSettingsWindow(const QString& settingsPath, const QString& overriddenBy,
                                                 QWidget* parent)
    : QDialog(parent), path_(settingsPath)
{
    setObjectName(QStringLiteral("RegisterSettingsWindow"));
    setWindowTitle(QStringLiteral("Настройки журнала"));
    recordCheck = new QCheckBox(QStringLiteral("Записывать сеансы в журнал устройств"), this);
    recordCheck->setObjectName(QStringLiteral("recordCheck"));
    engineerEdit = new QLineEdit(this);
    engineerEdit->setObjectName(QStringLiteral("engineerEdit"));
    // The engineer's name has the same length cap as a site name; the placeholder shows the
    // desktop user's name, which the tooltip says is used when the field is left empty.
    engineerEdit->setMaxLength(kSiteMaxChars);
    engineerEdit->setPlaceholderText(DesktopUser());
    engineerEdit->setToolTip(QStringLiteral("Пусто — имя пользователя компьютера"));
    fileRadio = new QRadioButton(QStringLiteral("Файл на этом компьютере"), this);
    fileRadio->setObjectName(QStringLiteral("fileRadio"));
    // The file choice's tooltip gives where the default register lives.
    fileRadio->setToolTip(RegisterPlace(DefaultRegisterConfig()));
    serverRadio = new QRadioButton(QStringLiteral("Общий сервер PostgreSQL:"), this);
    serverRadio->setObjectName(QStringLiteral("serverRadio"));
    uriEdit = new QLineEdit(this);
    uriEdit->setObjectName(QStringLiteral("uriEdit"));
    uriEdit->setMaxLength(4096);
    uriEdit->setPlaceholderText(QStringLiteral("postgresql://инженер@сервер/журнал"));
    noteLabel = new QLabel(this);
    noteLabel->setObjectName(QStringLiteral("noteLabel"));
    noteLabel->setWordWrap(true);
    noteLabel->setTextFormat(Qt::PlainText);
    // The note is shown only when it has text; Load may later put a settings problem in it,
    // replacing this override note.
    if (!overriddenBy.isEmpty())
        noteLabel->setText(
            QStringLiteral("Программа запущена с журналом «%1»: он действует до её закрытия.").arg(overriddenBy));
    noteLabel->setVisible(!noteLabel->text().isEmpty());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Инженер:"), engineerEdit);
    auto* server = new QHBoxLayout;
    server->addWidget(serverRadio);
    server->addWidget(uriEdit, 1);
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(recordCheck);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Журнал:"), this));
    layout->addWidget(fileRadio);
    layout->addLayout(server);
    layout->addWidget(noteLabel);
    layout->addLayout(buttons);
    resize(520, sizeHint().height());

    // Both radios have this dialog as parent, so they exclude each other, and the address field's
    // enabled state tracks the server radio.
    connect(serverRadio, &QRadioButton::toggled, uriEdit, &QLineEdit::setEnabled);
    connect(save, &QPushButton::clicked, this, &TRegisterSettingsWindow::SaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    Load();
}

void TRegisterSettingsWindow::Load()
{
    // The problem is read first, but the settings still load and fill the fields; a problem only
    // adds the note.
    const QString problem = ProgramSettingsProblem(path_);
    const RegisterSettings settings = LoadRegisterSettings(path_);
    recordCheck->setChecked(settings.record);
    engineerEdit->setText(settings.engineer);
    uriEdit->setText(settings.uri);
    // A non-empty address means the server register, an empty one the file. The enabled state is
    // set here as well because setChecked emits no toggled when the state does not change.
    const bool server = !settings.uri.isEmpty();
    serverRadio->setChecked(server);
    fileRadio->setChecked(!server);
    uriEdit->setEnabled(server);
    if (!problem.isEmpty()) {
        noteLabel->setText(problem);
        noteLabel->show();
    }
}

void TRegisterSettingsWindow::SaveClick()
{
    RegisterSettings settings;
    settings.record = recordCheck->isChecked();
    // simplified trims the ends and folds inner runs of blanks into one space.
    settings.engineer = engineerEdit->text().simplified();
    // With the file radio chosen, uri stays empty, which is what Load later reads as the file
    // register, so an address typed beside it is dropped.
    if (serverRadio->isChecked()) {
        settings.uri = uriEdit->text().trimmed();
        if (settings.uri.isEmpty()) {
            Alerts::InputError(QStringLiteral("Укажите адрес сервера журнала."), this);
            return;
        }
        // The parse serves only as a check; the trimmed text is what gets saved.
        const RegisterUriResult parsed = ParseRegisterUri(settings.uri);
        if (!parsed.ok) {
            Alerts::InputError(parsed.error, this);
            return;
        }
    }
    QString error;
    if (!SaveRegisterSettings(settings, path_, &error)) {
        Alerts::InputError(error, this);
        return;
    }
    // Changed goes out only after the file was written, so listeners never see settings that
    // failed to save.
    emit Changed(settings);
    accept();
}

}  // namespace rzk

/*
 * Builds the main window, with its child windows attached, and runs the program around it.
 * CreateProgramWindows makes the main window and every other window with it as parent, all sharing
 * the one link the main window owns, and adds the record, backup and port actions to the "Сервис"
 * menu. RunProgram sets up the application, the Russian toolkit texts and the port error reporter,
 * centres and shows the main window, and runs the event loop. Once the loop ends it tears these
 * down in the reverse order.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "link/rzk_link.h"
#include "protocol/program_title.h"
#include "serial/bcport.h"
#include "ui/backup/backup_window.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"
#include "ui/main/port_panel.h"
#include "ui/record/record_keeper.h"
#include "ui/record/record_window.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"
#include "ui/settings/drainage/drainage_window.h"
#include "ui/settings/ftp/ftp_window.h"
#include "ui/settings/rzk65/test_window.h"
#include "ui/settings/six_wells/six_well_window.h"
#include "ui/settings/wells/well_window.h"

namespace rzk {

TForm1* CreateProgramWindows()
{
    auto* form1 = new TForm1;
    // Every window is handed this one link, so they all talk through the main window's port.
    RzkLink& link = form1->Link();
    TForm1::Windows windows;
    // Parented to the main window, so Qt deletes each of these with it and no other owner is
    // needed.
    windows.Form3 = new TForm3(form1);
    windows.NaFTP = new TNaFTP(link, form1);
    windows.Form2 = new TForm2(link, form1);
    windows.Form4 = new TForm4(link, form1);
    windows.Form5 = new TForm5(link, form1);
    windows.Form6 = new TForm6(link, form1);
    windows.Form7 = new TForm7(link, form1);
    // Attached only once every window exists, since the main window gets them all together in one
    // Windows bundle.
    form1->AttachWindows(windows);
    // The commissioning record and its "Отчёт" window ("Сервис" menu).
    new TRecordWindow(*new TRecordKeeper(link, form1), *form1);
    AttachBackupWindow(*form1);
    // Reopening a lost adapter by itself ("Сервис" menu).
    form1->PortPanel().AddServiceActions(form1->ServiceMenu());
    return form1;
}

bool InstallQtTranslation(const QString& extraFolder)
{
    // Parented to the application object so it lives as long as the translation is installed; when
    // no folder yields a file it is deleted below instead.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // An installed program (bin/ beside share/) also looks in its own prefix.
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/qt6/translations");
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath), besideProgram, extraFolder}) {
        // An empty folder is skipped, so the default argument adds nothing. The first folder whose
        // "qtbase" file loads for the Russian locale wins, and later folders are not tried.
        if (!folder.isEmpty() && translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

int RunProgram(int argc, char** argv)
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProgramTitle));
    // Every text the user sees is Russian, the toolkit's own included.
    if (!InstallQtTranslation(QStringLiteral("/usr/share/qt6/translations")))
        std::fprintf(stderr, "progrzk: не найден русский перевод Qt (qtbase_ru.qm); "
                             "установите пакет qt6-translations-l10n\n");
    // An exception raised by a port handler reaches the same error box.
    SetPortErrorReporter([](const std::string& message) { Alerts::ApplicationError(QString::fromUtf8(message)); });

    std::unique_ptr<TForm1> form1(CreateProgramWindows());
    // Without a screen the window keeps its default position. On a 1920×1040 area at the origin,
    // an 800×600 window is moved to (959, 519) − (400, 300) = (559, 219).
    if (const QScreen* screen = form1->screen()) {
        const QRect area = screen->availableGeometry();
        form1->move(area.center() - QPoint(form1->width() / 2, form1->height() / 2));
    }
    form1->show();
    const int result = app.exec();
    // The windows are destroyed while the application object still exists. The reporter is cleared
    // only afterwards, so an error raised while they close still reaches the error box.
    form1.reset();
    SetPortErrorReporter(nullptr);
    return result;
}

}  // namespace rzk

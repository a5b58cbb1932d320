// "Пуск" on a port that does not open: the port's own message stays as it
// is, and below it the box says what the port doctor found on this machine
// (here: the process that holds the simulated device's terminal).
#include "e2e/program_fixture.h"

#include "serial/port_holder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace rzk::e2e {
namespace {

TEST_F(ProgramTest, PuskOnAPortHeldByATerminalProgramNamesItBelowThePortsMessage)
{
    test::Holder minicom(sim_->SlavePath(), "minicom");
    ASSERT_TRUE(minicom.Ok());
    Find<QComboBox>("sComboBox1")->setEditText(LinkPath());
    Click("sButton1");

    ASSERT_EQ(alerts_.All().size(), 1);
    EXPECT_EQ(alerts_.All()[0].kind, AlertKind::Application);
    EXPECT_EQ(alerts_.Last(), QStringLiteral("Порт занят другой программой"));
    const QString details = alerts_.LastDetails();
    EXPECT_TRUE(details.contains(
        QStringLiteral("Порт открыт программой терминала minicom (процесс %1, пользователь ").arg(minicom.Pid())))
        << details.toStdString();
    EXPECT_FALSE(form_->Link().BComPort1->IsOpen());
    EXPECT_EQ(StatusText(), QStringLiteral("  Порт закрыт"));
    // The device may see the terminal program's open, but no program spoke to it.
    EXPECT_EQ(sim_->Handshakes(), 0);
}

TEST_F(ProgramTest, PuskOnAPortWhereNothingIsFoundShowsTheMessageAlone)
{
    // A plain file is no terminal: the port refuses it, and the doctor finds
    // nothing to say (no one holds it, the user may open it).
    const QString file = dir_.filePath(QStringLiteral("not-a-port"));
    std::ofstream(file.toStdString()) << "";
    Find<QComboBox>("sComboBox1")->setEditText(file);
    Click("sButton1");
    ASSERT_EQ(alerts_.All().size(), 1);
    EXPECT_TRUE(alerts_.Last().startsWith(QStringLiteral("Ошибка функции"))) << alerts_.Last().toStdString();
    EXPECT_EQ(alerts_.LastDetails(), QString());
}

TEST_F(ProgramTest, PuskOnALinkWhoseDeviceIsGoneSaysSo)
{
    sim_->Stop();  // the simulator's terminal is gone; a link to it stays
    const QString link = dir_.filePath(QStringLiteral("ttyOLD"));
    std::filesystem::create_symlink("/dev/pts/999999", link.toStdString());
    Find<QComboBox>("sComboBox1")->setEditText(link);
    Click("sButton1");
    EXPECT_EQ(alerts_.Last(), QStringLiteral("Попытка открыть несуществующий COM-порт"));
    EXPECT_TRUE(alerts_.LastDetails().startsWith(link + QStringLiteral(" — ссылка на /dev/pts/999999, а этого "
                                                                       "устройства сейчас нет.")))
        << alerts_.LastDetails().toStdString();
}

}  // namespace
}  // namespace rzk::e2e

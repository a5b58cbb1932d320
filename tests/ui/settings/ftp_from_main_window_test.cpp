// The FTP window opened by the main window's "Настроить FTP": it is not
// modal, so the main window stays usable and its own requests go out.
#include <QApplication>

#include "ui/main/main_window_fixture.h"
#include "ui/settings/ftp/ftp_window.h"

namespace rzk::test {
namespace {

TEST_F(MainWindowTest, FtpWindowLeavesTheMainWindowUsable)
{
    TNaFTP* ftp = form->findChild<TNaFTP*>(QStringLiteral("NaFTP"));
    Click("sButton13");  // "Настроить FTP"
    if (!ftp)
        ftp = form->findChild<TNaFTP*>(QStringLiteral("NaFTP"));
    ASSERT_NE(ftp, nullptr);
    EXPECT_TRUE(ftp->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form->isEnabled());
    OpenPort();
    Click("sButton2");  // the main window's own version read still goes out
    EXPECT_EQ(NextCommand(), "!RZSV");
    ftp->hide();
}

}  // namespace
}  // namespace rzk::test

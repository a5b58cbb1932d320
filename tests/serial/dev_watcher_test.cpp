// The device-folder watch: entries that appear (a node, a link, one moved
// in), change their rights, or go are reported through the event loop.
#include "serial/dev_watcher.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace rzk {
namespace {

namespace fs = std::filesystem;

class DevWatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test its own folder: the tests may run side by side.
        dev_ = fs::path(testing::TempDir()) / ("rzk_watch_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dev_);
        fs::create_directories(dev_);
    }
    void TearDown() override { fs::remove_all(dev_); }

    static bool Has(const QSignalSpy& spy, const QString& name)
    {
        for (const auto& args : spy)
            if (args.at(0).toString() == name)
                return true;
        return false;
    }

    fs::path dev_;
};

TEST_F(DevWatcherTest, EntriesThatAppearChangeAndGoAreReported)
{
    TDevWatcher watcher;
    ASSERT_TRUE(watcher.Watch(dev_.string()));
    EXPECT_TRUE(watcher.Watching());
    QSignalSpy changed(&watcher, &TDevWatcher::EntryChanged);
    QSignalSpy removed(&watcher, &TDevWatcher::EntryRemoved);

    fs::create_symlink("/dev/null", dev_ / "ttyUSB1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Has(changed, "ttyUSB1"); }, 3000));
    std::ofstream(dev_ / "ttyACM0") << "";
    ::chmod((dev_ / "ttyACM0").c_str(), 0660);  // udev sets the group's rights
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 3; }, 3000));
    std::ofstream(dev_ / ".tmp") << "";
    fs::rename(dev_ / ".tmp", dev_ / "ttyRZK");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Has(changed, "ttyRZK"); }, 3000));
    fs::remove(dev_ / "ttyUSB1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Has(removed, "ttyUSB1"); }, 3000));

    watcher.Stop();
    EXPECT_FALSE(watcher.Watching());
    const int before = changed.count();
    fs::create_symlink("/dev/null", dev_ / "ttyUSB2");
    QTest::qWait(200);
    EXPECT_EQ(changed.count(), before);  // nothing after the watch ends
}

TEST_F(DevWatcherTest, AFolderThatCannotBeWatchedIsRefused)
{
    TDevWatcher watcher;
    EXPECT_FALSE(watcher.Watch((dev_ / "missing").string()));
    EXPECT_FALSE(watcher.Watching());
}

}  // namespace
}  // namespace rzk

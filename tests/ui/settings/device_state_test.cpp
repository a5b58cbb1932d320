// What several windows show travels in the link's device state: a window
// created after a read shows what the read brought, and follows every read
// after, whether it is shown or not.
#include <QLabel>
#include <QListWidget>

#include <functional>
#include <memory>
#include <vector>

#include "ui/controls/radio_group.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"
#include "ui/settings/drainage/drainage_window.h"
#include "ui/settings/fake_link.h"
#include "ui/settings/wells/well_window.h"

namespace rzk::test {
namespace {

class DeviceStateTest : public FakeLinkTest {};

// Number 1-5 (index 0-4) as each window shows it.
struct NumberWindow {
    const char* name;
    std::function<std::unique_ptr<QWidget>(DeviceLink&)> create;
    std::function<QString(QWidget*, int)> shown;
};

const NumberWindow kNumberWindows[] = {
    {"wells", [](DeviceLink& link) { return std::make_unique<TForm4>(link); },
     [](QWidget* w, int i) { return static_cast<TForm4*>(w)->NumberLabels()[static_cast<std::size_t>(i)]->text(); }},
    {"drainage", [](DeviceLink& link) { return std::make_unique<TForm5>(link); },
     [](QWidget* w, int i) { return static_cast<TForm5*>(w)->NumberLabels()[static_cast<std::size_t>(i)]->text(); }},
    {"allowed commands", [](DeviceLink& link) { return std::make_unique<TForm6>(link); },
     [](QWidget* w, int i) { return w->findChild<TsRadioGroup*>(QStringLiteral("sRadioGroup1"))->Item(i); }},
};

TEST_F(DeviceStateTest, AWindowCreatedAfterTheNumbersWereReadShowsThem)
{
    for (const NumberWindow& w : kNumberWindows) {
        SCOPED_TRACE(w.name);
        FakeLink read;
        read.Device().SetNumber(0, QStringLiteral("9123456789"));
        read.Device().SetNumber(1, QStringLiteral("9987654321"));
        const std::unique_ptr<QWidget> window = w.create(read);
        const QString first = w.shown(window.get(), 0);
        EXPECT_TRUE(first.startsWith(QStringLiteral("1")) && first.endsWith(QStringLiteral("  9123456789")))
            << first.toStdString();
        EXPECT_TRUE(w.shown(window.get(), 1).endsWith(QStringLiteral("  9987654321")));
        // Not read yet: as the window was created.
        FakeLink nothingRead;
        const std::unique_ptr<QWidget> fresh = w.create(nothingRead);
        EXPECT_EQ(w.shown(window.get(), 2), w.shown(fresh.get(), 2));
        // A later read reaches the hidden window.
        read.Device().SetNumber(2, QStringLiteral("9031234567"));
        EXPECT_TRUE(w.shown(window.get(), 2).endsWith(QStringLiteral("  9031234567")));
    }
}

TEST_F(DeviceStateTest, TheDrainageListFollowsTheTableWhileShown)
{
    link.Device().SetTable({{'0', "012", '2'}, {'5', "000", '0'}});
    TForm5 window(link);
    auto* list = window.findChild<QListWidget*>(QStringLiteral("sCheckListBox1"));
    EXPECT_EQ(list->count(), 0);  // hidden: the list waits for a read while shown
    window.show();
    link.Device().SetTable({{'0', "012", '2'}, {'0', "345", '0'}});
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Кордак 3м № 345"));
    window.hide();
}

// The position lives where the dispatch reads it (the shared settings); it is
// announced when it changes, not when the same position is read again.
TEST_F(DeviceStateTest, TheDecimalPointIsSharedWithTheDispatchAndAnnouncedWhenItChanges)
{
    std::vector<int> announced;
    QObject::connect(&link.Device(), &DeviceState::DecimalPointChanged,
                     [&](int position) { announced.push_back(position); });
    for (const int position : {3, 3, 2, -1})
        link.Device().SetDecimalPoint(position);
    EXPECT_EQ(announced, (std::vector<int>{3, 2, -1}));
    Shared().decimalPoint = 4;
    EXPECT_EQ(link.Device().DecimalPoint(), 4);
}

}  // namespace
}  // namespace rzk::test

// One exchange at a time against the simulated device: the sending buttons
// are disabled while a request waits for its answer and freed when the
// exchange ends, whether by the last answer of a chain, by no answer at all,
// or by a device that refuses the write.
#include <QEvent>

#include <functional>
#include <map>

#include "e2e/program_fixture.h"
#include "link_probe.h"
#include "ui/controls/changed_mark.h"

namespace rzk::e2e {
namespace {

// Every enabled/disabled change of the watched buttons, in order.
class EnabledHistory : public QObject {
public:
    explicit EnabledHistory(const std::vector<QWidget*>& buttons)
    {
        for (QWidget* b : buttons)
            b->installEventFilter(this);
    }
    std::map<QString, std::vector<bool>> changes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            changes[watched->objectName()].push_back(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }
};

const QString kNoAnswer = QStringLiteral("РЗК не ответил на команду");
const QString kRefused = QStringLiteral("Несуществующая или запрещённая команда");
const QString kNumbersSet = QStringLiteral("Номера телефонов установлены");

TEST_F(ProgramTest, DoubleClickOnNumbersWritesOnceAndHoldsTheButtonsUntilTheChainEnds)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    const QString numbers[] = {QStringLiteral("9161112233"), QStringLiteral("9162223344"), QStringLiteral("9163334455"),
                               QStringLiteral("9164445566"), QStringLiteral("9165556677")};
    for (int i = 0; i < 5; ++i)
        Edit(kNumberEdits[i])->SetText(numbers[i]);
    std::vector<QWidget*> buttons;
    for (const char* name : kSendingButtons)
        buttons.push_back(Button(name));
    EnabledHistory history(buttons);
    const auto sentBefore = sim_->CommandLog().size();

    // Through the window system, as a real double-click comes: press,
    // release, press (the double-click), release.
    QPushButton* write = Button("sButton6");
    QTest::mouseDClick(form_->windowHandle(), Qt::LeftButton, {}, write->mapTo(form_, write->rect().center()));
    EXPECT_EQ(SendingButtons(true), "") << "enabled while the first number waits";

    ASSERT_TRUE(WaitUntilIdle()) << Commands();

    // One chain: the five numbers, the read-back and the table read after it
    // (the sensor unit's channel is known since the connection: not asked again).
    std::vector<std::string> chain = CommandTexts();
    chain.erase(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(sentBefore));
    const std::vector<std::string> expected = {"!RZSF18916111223310",
                                               "!RZSF28916222334401",
                                               "!RZSF389163334455",
                                               "!RZSF489164445566",
                                               "!RZSF589165556677",
                                               "!RZSf",
                                               "!RZSc"};
    EXPECT_EQ(chain, expected) << Commands();
    EXPECT_EQ(LogLineCount(kNumbersSet, kGreen), 1);

    // Disabled once when the first number went out, enabled once at the end.
    EXPECT_EQ(SendingButtons(false), "");
    for (const char* name : kSendingButtons)
        EXPECT_EQ(history.changes[QString::fromLatin1(name)], (std::vector<bool>{false, true})) << name;
    EXPECT_FALSE(LinkProbe::AnswerTimer(form_->Link())->isActive());
    EXPECT_FALSE(HasLogLine(kNoAnswer, kRed)) << LogText();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Edit(kNumberEdits[i])->Text(), numbers[i]) << i + 1;
    EXPECT_EQ(sim_->State().phones[3], "89164445566");
}

TEST_F(ProgramTest, NoAnswerWithinTheAnswerTimeIsLoggedAndFreesTheButtons)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    // Seconds a character: the answer cannot come within the answer time.
    sim_->SetPace(1);
    Click("sButton6");
    ASSERT_TRUE(WaitForCommand("!RZSF1"));
    EXPECT_TRUE(LinkProbe::AnswerTimer(form_->Link())->isActive());
    EXPECT_EQ(SendingButtons(true), "");

    ASSERT_TRUE(WaitForLogLine(kNoAnswer, kRed, 15000)) << LogText();
    EXPECT_EQ(form_->Link().State(), LinkState::Idle);
    EXPECT_EQ(SendingButtons(false), "");
    EXPECT_EQ(CommandCount("!RZSF"), 1) << Commands();
    EXPECT_FALSE(HasLogLine(kNumbersSet, kGreen));
}

// Each main-window write against a device that refuses it: the refusal is
// logged in red, ends the exchange at once, stores nothing on the device and
// leaves the user's entries (still marked as changed) in place.
TEST_F(ProgramTest, RefusedMainWindowWritesKeepTheUsersEntries)
{
    struct Case {
        const char* what;
        std::function<void()> enter;  // the user's entries
        const char* button;
        std::string command;  // the one write that goes out
        QString confirmation;
        std::function<void()> checkKept;
    };
    const std::vector<Case> cases = {
        {"numbers",
         [&] {
             Edit("sMaskEdit3")->SetText(QStringLiteral("9161112233"));
             Edit("sMaskEdit6")->SetText(QStringLiteral("9164445566"));
         },
         "sButton6", "!RZSF", kNumbersSet,
         [&] {
             EXPECT_EQ(Edit("sMaskEdit3")->Text(), QStringLiteral("9161112233"));
             EXPECT_EQ(Edit("sMaskEdit6")->Text(), QStringLiteral("9164445566"));
             EXPECT_EQ(Edit("sMaskEdit4")->Text(), QStringLiteral("9987654321"));  // as the device had it
             EXPECT_TRUE(HasChangedMark(Edit("sMaskEdit3")));
             EXPECT_TRUE(HasChangedMark(Edit("sMaskEdit6")));
             EXPECT_FALSE(HasChangedMark(Edit("sMaskEdit4")));
         }},
        {"mode", [&] { Find<QComboBox>("sComboBox2")->setCurrentIndex(1); }, "sButton5", "!RZSR",
         QStringLiteral("Режим работы установлен"),
         [&] {
             EXPECT_EQ(Find<QComboBox>("sComboBox2")->currentIndex(), 1);
             EXPECT_TRUE(HasChangedMark(Find<QComboBox>("sComboBox2")));
         }},
        {"table", [&] { AddDevice(0, 1, QStringLiteral("077")); }, "sButton7", "!RZSC",
         QStringLiteral("Конфигурация установлена"),
         [&] {
             EXPECT_EQ(LastDeviceRow(), 3);
             EXPECT_EQ(Cell(3, 3), QStringLiteral("077"));
             EXPECT_TRUE(CellMarked(3, 3));
             EXPECT_FALSE(CellMarked(1, 3));
         }},
    };

    Connect();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sim_->State().mode, '0');
    sim_->SetRefuseWrites(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sim::DeviceState before = sim_->State();
        const int refusals = LogLineCount(kRefused, kRed);
        c.enter();
        Click(c.button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return LogLineCount(kRefused, kRed) == refusals + 1; }, 5000)) << LogText();
        // The refusal was the answer: the exchange is over as it is logged.
        EXPECT_EQ(form_->Link().State(), LinkState::Idle);
        EXPECT_FALSE(LinkProbe::AnswerTimer(form_->Link())->isActive());
        EXPECT_EQ(SendingButtons(false), "");

        QTest::qWait(300);  // a further write would have reached the device by now
        EXPECT_EQ(CommandCount(c.command), 1) << Commands();
        EXPECT_EQ(CommandTexts().back().rfind(c.command, 0), 0u) << Commands();
        EXPECT_FALSE(HasLogLine(c.confirmation, kGreen)) << LogText();
        c.checkKept();
        const sim::DeviceState after = sim_->State();
        EXPECT_EQ(after.phones, before.phones);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.table, before.table);
    }
}

}  // namespace
}  // namespace rzk::e2e

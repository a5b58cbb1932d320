// The well-control window's form: every control with its caption, the
// order Tab follows, and "Выход".
#include "ui/settings/well_window_fixture.h"

namespace rzk::test::wells {
namespace {

// Each control is found by its object name. The checks run in form order: radio groups, level
// edits under their captions, the recipient boxes beside their number labels, the three buttons,
// and finally the client-area bounds.
TEST_F(WellWindowTest, LayoutHasEveryControlWithItsCaption)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Настройка управления скважинами"));
    // The size is compared exactly, so any change to the form's dimensions must be made here as
    // well.
    EXPECT_EQ(window->size(), QSize(816, 440));

    struct RadioCase {
        const char* name;
        QString title;
        QStringList items;
        int columns;
    };
    // Each row gives the group's caption, its item captions in order and its column count. Only
    // the pump-count group lays its items out in two columns.
    const RadioCase radios[] = {
        {"sRadioGroup1",
         QStringLiteral("Система"),
         {QStringLiteral("Управление скважинами с данного РЗК"),
          QStringLiteral("Управление скважинами через удаленный РЗК по сотовой связи"),
          QStringLiteral("Управление двумя скважинами с удаленными РЗК-ами на каждой"),
          QStringLiteral("Управление 1 скважина с данного РЗК и 1 удаленный РЗК")},
         1},
        {"sRadioGroup2",
         QStringLiteral("Роль устройства в системе"),
         {QStringLiteral("Ведущий"), QStringLiteral("Ведомый")},
         1},
        {"sRadioGroup3",
         QStringLiteral("Тип устройства"),
         {QStringLiteral("Кордак 2м"), QStringLiteral("Кордак 3м")},
         1},
        {"sRadioGroup4", QStringLiteral("Ротация"), {QStringLiteral("Включена"), QStringLiteral("Выключена")}, 1},
        {"sRadioGroup5",
         QStringLiteral("Количество насосов"),
         {QStringLiteral("1 насос"), QStringLiteral("2 насоса")},
         2},
    };
    for (const auto& r : radios) {
        // The trace tags every failure with the group's object name, so a failing row is
        // identified without counting iterations.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Group(r.name)->title(), r.title);
        EXPECT_EQ(Group(r.name)->Items(), r.items);
        EXPECT_EQ(Group(r.name)->Columns(), r.columns);
        // No item's caption is cut off.
        for (int i = 0; i < r.items.size(); ++i)
            EXPECT_GE(Group(r.name)->Button(i)->width(), Group(r.name)->Button(i)->sizeHint().width()) << i;
    }

    // Each level edit in its group, under its caption.
    struct EditCase {
        const char* group;
        QString title;
        const char* edit;
        QString caption;
    };
    // Pump 1's group holds edits 3 and 4, pump 2's group holds edits 5 and 6, and the alarm group
    // holds edits 1 and 2, each upper level before the lower.
    const EditCase edits[] = {
        {"sGroupBox3", QStringLiteral("1 насос"), "sMaskEdit3", QStringLiteral("Верхний уровень")},
        {"sGroupBox3", QStringLiteral("1 насос"), "sMaskEdit4", QStringLiteral("Нижний уровень")},
        {"sGroupBox4", QStringLiteral("2 насос"), "sMaskEdit5", QStringLiteral("Верхний уровень")},
        {"sGroupBox4", QStringLiteral("2 насос"), "sMaskEdit6", QStringLiteral("Нижний уровень")},
        {"sGroupBox2", QStringLiteral("Аварии"), "sMaskEdit1", QStringLiteral("Верхний аварийный уровень")},
        {"sGroupBox2", QStringLiteral("Аварии"), "sMaskEdit2", QStringLiteral("Нижний аварийный уровень")},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.edit);
        auto* group = Find<TsGroupBox>(e.group);
        EXPECT_EQ(group->title(), e.title);
        TsMaskEdit* edit = Edit(e.edit);
        EXPECT_EQ(edit->parentWidget(), group);
        const QLabel* above = nullptr;
        // A caption counts when it ends above the edit's top and starts at the same x. If several
        // labels qualify, the loop keeps the last one findChildren returns.
        for (const QLabel* label : group->findChildren<QLabel*>())
            if (label->geometry().bottom() < edit->geometry().top() && label->x() == edit->x())
                above = label;
        // ASSERT ends the whole test, not just this row, because the next line would dereference a
        // null label.
        ASSERT_NE(above, nullptr);
        EXPECT_EQ(above->text(), e.caption);
    }

    // The recipient boxes beside the numbers 1-5, which show nothing yet.
    auto* numbers = Find<TsGroupBox>("sGroupBox1");
    EXPECT_EQ(numbers->title(), QStringLiteral("Телефоны для SMS рассылки"));
    // The labels for numbers 1-5 are not named in sequence, so this table maps number n to its
    // label by index n-1.
    const char* const labels[] = {"sLabel1", "sLabel2", "sLabel9", "sLabel10", "sLabel11"};
    for (int n = 1; n <= 5; ++n) {
        QLabel* label = Find<QLabel>(labels[n - 1]);
        EXPECT_EQ(Box(n)->parentWidget(), numbers) << n;
        // Equal y places each box on the same row as its number label.
        EXPECT_EQ(Box(n)->y(), label->y()) << n;
        EXPECT_TRUE(label->text().isEmpty()) << n;
    }

    const std::pair<const char*, QString> buttons[] = {{"sButton1", QStringLiteral("Прочитать")},
                                                       {"sButton2", QStringLiteral("Установить")},
                                                       {"sButton3", QStringLiteral("Выход")}};
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(Find<QPushButton>(name)->text(), caption) << name;

    // Every control lies inside the client area.
    for (const QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(window->rect().contains(w->geometry())) << w->objectName().toStdString();
}

TEST_F(WellWindowTest, TabGoesThroughTheControlsInTheOrderOfTheForm)
{
    // The expected order is the five radio groups, the five recipient boxes, the level edits (pump
    // 1, pump 2, then alarms) and the three buttons.
    const std::vector<std::string> expected = {
        "sRadioGroup1", "sRadioGroup2", "sRadioGroup3", "sRadioGroup4", "sRadioGroup5", "sCheckBox1", "sCheckBox2",
        "sCheckBox3",   "sCheckBox4",   "sCheckBox5",   "sMaskEdit3",   "sMaskEdit4",   "sMaskEdit5", "sMaskEdit6",
        "sMaskEdit1",   "sMaskEdit2",   "sButton1",     "sButton2",     "sButton3"};
    // Each control that takes the focus by Tab, named by the designer control
    // it belongs to (a radio button by its group), once per run of the chain.
    std::vector<std::string> visited;
    // The focus chain is circular, so the walk begins at the first radio button and stops on
    // returning to it.
    QWidget* const start = Group("sRadioGroup1")->Button(0);
    QWidget* w = start;
    do {
        // Widgets belonging to another window, and widgets that refuse Tab focus, are not
        // recorded.
        if (w->window() == window.get() && (w->focusPolicy() & Qt::TabFocus)) {
            const QWidget* named = w;
            // The nearest ancestor whose name starts with 's' stands for the control. If there is
            // none, "?" is recorded so the mismatch shows in the comparison.
            while (named && !named->objectName().startsWith(QLatin1Char('s')))
                named = named->parentWidget();
            const std::string name = named ? named->objectName().toStdString() : "?";
            // Consecutive widgets of one control collapse into one entry; for example, the four
            // buttons of sRadioGroup1 give a single "sRadioGroup1".
            if (visited.empty() || visited.back() != name)
                visited.push_back(name);
        }
        w = w->nextInFocusChain();
    } while (w != start && visited.size() <= expected.size());
    EXPECT_EQ(visited, expected);
}

TEST_F(WellWindowTest, ExitClosesTheWindow)
{
    Click("sButton3");
    // Exit only hides the window; the test checks visibility, not destruction.
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace rzk::test::wells

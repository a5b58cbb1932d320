/*
 * Shows the link's traffic ring in a separate window, as a table driven by TrafficModel, with
 * direction, letter and chunk filters plus copy, save and clear. While visible, the window is the
 * link's tap. Its tap callbacks format nothing; they only decide when UpdateLines runs. Sent
 * commands trigger it by a queued call after the current handler, received chunks through a
 * one-second single-shot timer, and finished replies at once through TapQuietDone. UpdateLines
 * goes through CatchUp, which syncs the model only when the ring's total has changed, refreshes
 * the counts, lays the view out and keeps it pinned to the newest line when it was already there.
 * Changing a filter rebuilds the model's rows, and the letter list is refilled whenever the model
 * reports a new letter.
 */
#include "ui/monitor/traffic_monitor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "link/rzk_link.h"
#include "protocol/clock.h"
#include "ui/controls/save_file.h"
#include "ui/monitor/traffic_format.h"
#include "ui/monitor/traffic_model.h"

namespace rzk {

namespace {
// How long after the first chunk of a burst the chunks appear.
constexpr int kStreamIntervalMs = 1000;

// The table view, laid out on demand: the monitor lays it out and paints it
// at once rather than in a later turn of the event loop.
class TrafficView : public QTableView {
public:
    using QTableView::QTableView;
    // The rows laid out and the scroll bars sized now, not on a later turn of
    // the event loop.
    void LayOutNow()
    {
        // Both of these are protected members of the item view classes, which is the only reason
        // this subclass exists.
        executeDelayedItemsLayout();
        updateGeometries();
    }
};

QPushButton* ToolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    // The parent owns the button.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}
}  // namespace

// ring_ is the link's own record. The monitor reads it through the model and empties it in
// ClearLines.
TTrafficMonitor::TTrafficMonitor(RzkLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(&link), ring_(link.Traffic())
{
    setObjectName(QStringLiteral("TrafficMonitor"));
    setWindowTitle(QStringLiteral("Монитор обмена"));
    resize(980, 520);

    directionBox_ = new QComboBox(this);
    directionBox_->setObjectName(QStringLiteral("directionBox"));
    // The item order must stay Both, Sent, Received, because ApplyFilter casts the current index
    // straight to TrafficFilter::Direction.
    directionBox_->addItems(
        {QStringLiteral("оба направления"), QStringLiteral("передача (→ РЗК)"), QStringLiteral("приём (← РЗК)")});
    letterBox_ = new QComboBox(this);
    letterBox_->setObjectName(QStringLiteral("letterBox"));
    letterBox_->setToolTip(QStringLiteral("Только строки ответов с этой буквой и команд, на которые они отвечают"));
    letterBox_->setMinimumContentsLength(4);
    chunksBox_ = new QCheckBox(QStringLiteral("Фрагменты приёма"), this);
    chunksBox_->setObjectName(QStringLiteral("chunksBox"));
    chunksBox_->setToolTip(QStringLiteral("Показывать байты так, как они приходят из порта, кусками"));
    copyButton_ = ToolButton(this, "copyButton", QStringLiteral("Копировать"),
                             QStringLiteral("Скопировать выделенные строки в буфер обмена"));
    saveButton_ =
        ToolButton(this, "saveButton", QStringLiteral("Сохранить…"), QStringLiteral("Сохранить весь сеанс в файл"));
    clearButton_ = ToolButton(this, "clearButton", QStringLiteral("Очистить"), QStringLiteral("Забыть все строки"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Направление:"), this));
    top->addWidget(directionBox_);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Буква ответа:"), this));
    top->addWidget(letterBox_);
    top->addSpacing(12);
    top->addWidget(chunksBox_);
    top->addStretch(1);
    top->addWidget(copyButton_);
    top->addWidget(saveButton_);
    top->addWidget(clearButton_);

    model_ = new TrafficModel(ring_, this);
    view_ = new TrafficView(this);
    view_->setObjectName(QStringLiteral("trafficView"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setWordWrap(false);
    view_->setShowGrid(false);
    view_->setAlternatingRowColors(true);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    view_->setFont(fixed);
    // Rows of one fixed height: the view never measures a row's content.
    QHeaderView* rows = view_->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(QFontMetrics(fixed).height() + 4);
    QHeaderView* columns = view_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    // Widths are counted in digit advances of the fixed font. For example, the time column is 14
    // digits wide for its 12-character "HH:MM:SS.mmm" text plus a margin.
    const int digit = QFontMetrics(fixed).horizontalAdvance(QLatin1Char('0'));
    view_->setColumnWidth(TrafficModel::TimeColumn, digit * 14);
    view_->setColumnWidth(TrafficModel::IntervalColumn, digit * 13);
    view_->setColumnWidth(TrafficModel::DirectionColumn, digit * 9);
    view_->setColumnWidth(TrafficModel::KindColumn, digit * 16);
    view_->setColumnWidth(TrafficModel::VerdictColumn, digit * 9);
    view_->setColumnWidth(TrafficModel::LetterColumn, digit * 4);

    auto* copyAction = new QAction(QStringLiteral("Копировать"), view_);
    copyAction->setShortcut(QKeySequence::Copy);
    // With WidgetShortcut, Ctrl+C and Ctrl+A act only while the table has focus.
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    auto* selectAllAction = new QAction(QStringLiteral("Выделить всё"), view_);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setShortcutContext(Qt::WidgetShortcut);
    view_->addAction(copyAction);
    view_->addAction(selectAllAction);
    // A right click lists the view's actions, which here are copy and select-all.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);

    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("countLabel"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_, 1);
    layout->addWidget(countLabel_);

    streamTimer_ = new QTimer(this);
    // Single-shot, and TapReceived only starts it when it is idle, so a steady stream of chunks
    // still gets an update each interval rather than pushing it back forever.
    streamTimer_->setSingleShot(true);
    streamTimer_->setInterval(kStreamIntervalMs);
    connect(streamTimer_, &QTimer::timeout, this, &TTrafficMonitor::UpdateLines);

    connect(directionBox_, &QComboBox::currentIndexChanged, this, &TTrafficMonitor::ApplyFilter);
    connect(letterBox_, &QComboBox::currentIndexChanged, this, &TTrafficMonitor::ApplyFilter);
    connect(chunksBox_, &QCheckBox::toggled, this, &TTrafficMonitor::ApplyFilter);
    connect(model_, &TrafficModel::LettersChanged, this, &TTrafficMonitor::FillLetters);
    connect(copyButton_, &QPushButton::clicked, this, &TTrafficMonitor::CopySelection);
    connect(copyAction, &QAction::triggered, this, &TTrafficMonitor::CopySelection);
    connect(selectAllAction, &QAction::triggered, view_, &QTableView::selectAll);
    connect(saveButton_, &QPushButton::clicked, this, &TTrafficMonitor::SaveSession);
    connect(clearButton_, &QPushButton::clicked, this, &TTrafficMonitor::ClearLines);

    // Puts the "все" entry in place and the counts on screen before any line arrives.
    FillLetters();
    ShowCounts();
}

TTrafficMonitor::~TTrafficMonitor()
{
    // The tap is removed only if it is still this window, so a tap set by someone else is left
    // alone.
    if (link_ && link_->Tap() == this)
        link_->SetTap(nullptr);
}

void TTrafficMonitor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Becoming visible makes this window the tap, then it shows whatever the ring gained since the
    // last update.
    if (link_)
        link_->SetTap(this);
    CatchUp();
}

void TTrafficMonitor::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    streamTimer_->stop();
    // A hidden window neither waits on the timer nor stays the tap.
    if (link_ && link_->Tap() == this)
        link_->SetTap(nullptr);
}

void TTrafficMonitor::TapSent(std::string_view, SentKind)
{
    // Shown as soon as the handler that sent it is done.
    if (!updatePosted_) {
        updatePosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                updatePosted_ = false;
                UpdateLines();
            },
            Qt::QueuedConnection);
    }
}

void TTrafficMonitor::TapReceived(std::string_view)
{
    // A chunk that arrives while the timer runs does not restart it.
    if (!streamTimer_->isActive())
        streamTimer_->start();
}

void TTrafficMonitor::TapQuiet(std::string_view, BufferKind, bool)
{
    // Shown with the reply's handling done (TapQuietDone).
}

void TTrafficMonitor::TapQuietDone()
{
    UpdateLines();
}

bool TTrafficMonitor::CatchUp()
{
    // Returns false and leaves the model alone when no line was recorded since the last update.
    if (ring_.Total() == shownTotal_)
        return false;
    shownTotal_ = ring_.Total();
    QScrollBar* bar = view_->verticalScrollBar();
    // The view follows the newest line unless the user has scrolled away from it.
    const bool following = bar->value() >= bar->maximum();
    model_->Sync();
    ShowCounts();
    // view_ was created as a TrafficView in the constructor.
    static_cast<TrafficView*>(view_)->LayOutNow();
    if (following)
        view_->scrollToBottom();
    return true;
}

void TTrafficMonitor::UpdateLines()
{
    // This update also covers any chunks the timer was waiting to show.
    streamTimer_->stop();
    if (!CatchUp())
        return;
    // What the window would otherwise leave for later turns of the event
    // loop (its layout, the painting) is done now.
    if (isVisible()) {
        if (QLayout* box = layout())
            box->activate();
        repaint();
    }
}

void TTrafficMonitor::ApplyFilter()
{
    TrafficFilter filter;
    // An index of -1, meaning no current item, becomes 0, which is Both.
    filter.direction = static_cast<TrafficFilter::Direction>(std::max(0, directionBox_->currentIndex()));
    // "все" carries 0, which means every letter. An empty box gives an invalid variant, and toInt
    // turns that into 0 as well.
    filter.letter = static_cast<char>(letterBox_->currentData().toInt());
    filter.chunks = chunksBox_->isChecked();
    model_->SetFilter(filter);
    ShowCounts();
    // A new filter replaces every row, so the view jumps to the newest line.
    view_->scrollToBottom();
}

void TTrafficMonitor::FillLetters()
{
    // Every letter seen so far, the chosen one kept.
    const int chosen = letterBox_->currentData().toInt();
    // Blocking signals keeps clear and addItem from firing ApplyFilter in the middle of the
    // refill.
    const QSignalBlocker block(letterBox_);
    letterBox_->clear();
    letterBox_->addItem(QStringLiteral("все"), 0);
    const auto& letters = model_->Letters();
    // The chosen letter is listed even when it is no longer in the set, for example after
    // ClearLines, so the filter choice survives.
    for (int c = 1; c < 256; ++c)
        if (letters.test(static_cast<std::size_t>(c)) || c == chosen)
            letterBox_->addItem(LetterText(static_cast<char>(c)), c);
    // If the chosen letter cannot be found, findData gives -1 and the box falls back to "все".
    letterBox_->setCurrentIndex(std::max(0, letterBox_->findData(chosen)));
}

void TTrafficMonitor::ShowCounts()
{
    // The Russian locale groups the digits of large counts.
    const QLocale locale(QLocale::Russian);
    countLabel_->setText(
        QStringLiteral("Строк: %1, показано: %2, отброшено (предел %3 строк или %4): %5")
            .arg(locale.toString(static_cast<qulonglong>(ring_.Size())), locale.toString(model_->rowCount()),
                 locale.toString(static_cast<qulonglong>(ring_.Capacity())), ByteSizeText(ring_.ByteBound()),
                 locale.toString(static_cast<qulonglong>(ring_.Dropped()))));
}

void TTrafficMonitor::CopySelection()
{
    QList<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows returns rows in selection order, so they are sorted to copy in table order.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        return;
    QApplication::clipboard()->setText(model_->RowsText(rows));
}

void TTrafficMonitor::SaveSession()
{
    QString stamp = DateTimeText(Clock::Now());
    // The stamp becomes "YYYY-MM-DD_HH-MM-SS", since spaces and colons are awkward or not allowed
    // in file names.
    stamp.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString name = QStringLiteral("обмен_%1.txt").arg(stamp);
    const QString path = AskSaveFileName(this, QStringLiteral("Сохранить сеанс обмена"), name);
    // An empty path means nothing is saved.
    if (!path.isEmpty())
        SaveSessionTo(path);
}

bool TTrafficMonitor::SaveSessionTo(const QString& path)
{
    // The time is taken once, so the heading carries a single stamp.
    const LocalTime now = Clock::Now();
    return SaveFileBy(
        path, [&](QIODevice& out) { return WriteSession(out, ring_, now); }, this);
}

void TTrafficMonitor::ClearLines()
{
    // Stopping the timer means a pending update cannot run against the emptied ring.
    streamTimer_->stop();
    ring_.Clear();
    // Zeroing shownTotal_ makes the next CatchUp treat the first new line as a change.
    shownTotal_ = 0;
    model_->Restart();
    ShowCounts();
}

QAction* AddTrafficMonitorAction(QMenu* menu)
{
    // This only creates the menu item; opening the monitor from it is left to whoever connects the
    // returned action.
    QAction* action = menu->addAction(QStringLiteral("Монитор обмена"));
    action->setObjectName(QStringLiteral("trafficMonitorAction"));
    action->setToolTip(QStringLiteral("Все команды и ответы по линии по мере обмена"));
    return action;
}

}  // namespace rzk

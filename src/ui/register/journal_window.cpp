/*
 * Searches the device register and shows the sessions in a table. Every question runs on a worker
 * thread that owns a JournalReader, which opens the store with the first question and keeps it
 * open. Ask numbers each question with a ticket and posts the job to that thread. The job calls
 * Deliver, which posts the result back to the window's thread and shows it only if no newer
 * question has been asked. History, comparison and opening settings all index rows_, which
 * ShowRows keeps in the table's row order.
 */
#include "ui/register/journal_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

#include "register/register_format.h"
#include "ui/controls/save_file.h"

namespace rzk {

namespace {

// The register as the journal's thread holds it: opened with the first
// question, kept open for the next.
class JournalReader : public QObject {
public:
    // The config is held until the first question opens the store with it.
    explicit JournalReader(RegisterConfig config) : config_(std::move(config)) {}
    // The store, open; nothing with the reason when it cannot be opened.
    RegisterStore* Store(QString* error)
    {
        // The store is opened only when it is not open yet, so a failed open is tried again with
        // the next question; error is written without a check, so callers must pass one.
        if (!store_.IsOpen() && !store_.Open(config_)) {
            *error = store_.Error();
            return nullptr;
        }
        return &store_;
    }

private:
    RegisterConfig config_;
    RegisterStore store_;
};

// Text longer than chars is cut to its first chars characters plus an ellipsis: with 200, a
// 250-character cell shows 200 characters and "…"; text of 200 characters or fewer is kept whole.
QString Cut(const QString& text, int chars)
{
    return text.size() <= chars ? text : text.left(chars) + QStringLiteral("…");
}

}  // namespace

TJournalWindow::TJournalWindow(const RegisterConfig& config, QWidget* parent)
    : QWidget(parent, Qt::Window), config_(config)
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(QStringLiteral("Журнал устройств"));
    resize(900, 560);

    auto* search = new QGridLayout;
    // Each search field is capped at 200 characters, sits under its label in the given column, and
    // runs the search on Enter.
    const auto edit = [this, search](const char* name, const QString& label, int column, const QString& tip) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(tip);
        e->setMaxLength(200);
        search->addWidget(new QLabel(label, this), 0, column);
        search->addWidget(e, 1, column);
        connect(e, &QLineEdit::returnPressed, this, &TJournalWindow::FindClick);
        return e;
    };
    siteEdit = edit("siteEdit", QStringLiteral("Объект"), 0, QStringLiteral("Начало названия объекта"));
    phoneEdit = edit("phoneEdit", QStringLiteral("Номер телефона"), 1, QStringLiteral("Номер диспетчера в РЗК"));
    versionEdit = edit("versionEdit", QStringLiteral("Версия РЗК"), 2, QStringLiteral("Версия целиком"));
    // Each date bound has a check box that enables its date field; the field starts at today and
    // goes into the query only while the box is checked.
    const auto date = [this, search](const char* check, const char* name, const QString& label, int column,
                                     QCheckBox*& box, QDateEdit*& dateEdit) {
        box = new QCheckBox(label, this);
        box->setObjectName(QLatin1String(check));
        dateEdit = new QDateEdit(QDate::currentDate(), this);
        dateEdit->setObjectName(QLatin1String(name));
        dateEdit->setCalendarPopup(true);
        dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        dateEdit->setEnabled(false);
        connect(box, &QCheckBox::toggled, dateEdit, &QWidget::setEnabled);
        search->addWidget(box, 0, column);
        search->addWidget(dateEdit, 1, column);
    };
    date("fromCheck", "fromEdit", QStringLiteral("С"), 3, fromCheck, fromEdit);
    date("toCheck", "toEdit", QStringLiteral("По"), 4, toCheck, toEdit);
    btnFind = new QPushButton(QStringLiteral("Найти"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // The button sits in row 1, level with the fields and below the labels.
    search->addWidget(btnFind, 1, 5);

    // Seven columns, matching the seven cells ShowRows fills for each row; extended selection lets
    // two rows be picked for comparison.
    table = new QTableWidget(0, 7, this);
    table->setObjectName(QStringLiteral("journalTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Объект"), QStringLiteral("Номера"),
                                      QStringLiteral("Версия"), QStringLiteral("Инженер"), QStringLiteral("Порт"),
                                      QStringLiteral("Записи")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        buttons->addWidget(b);
        return b;
    };
    btnHistory = button("btnHistory", QStringLiteral("История устройства"),
                        QStringLiteral("Все сеансы устройства выбранной строки"));
    btnCompare = button("btnCompare", QStringLiteral("Сравнить"),
                        QStringLiteral("Сравнить настройки двух выбранных сеансов по полям"));
    btnOpen = button("btnOpen", QStringLiteral("Открыть настройки"),
                     QStringLiteral("Открыть настройки выбранного сеанса в окне резервной копии"));
    btnExport = button("btnExport", QStringLiteral("Сохранить CSV..."),
                       QStringLiteral("Сохранить показанные строки в файл CSV"));
    buttons->addStretch();

    compareView = new QPlainTextEdit(this);
    compareView->setObjectName(QStringLiteral("compareView"));
    compareView->setReadOnly(true);
    // The comparison view keeps at most 20000 lines; past that, its first lines are dropped.
    compareView->setMaximumBlockCount(20000);
    compareView->setPlaceholderText(QStringLiteral("Выберите два сеанса и нажмите «Сравнить»"));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // Plain text, so the register's place and any error are shown as written, never read as
    // markup.
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setText(QStringLiteral("Журнал: %1").arg(RegisterPlace(config_)));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(table, 3);
    layout->addLayout(buttons);
    layout->addWidget(compareView, 2);
    layout->addWidget(statusLabel);

    connect(btnFind, &QPushButton::clicked, this, &TJournalWindow::FindClick);
    connect(btnHistory, &QPushButton::clicked, this, &TJournalWindow::HistoryClick);
    connect(btnCompare, &QPushButton::clicked, this, &TJournalWindow::CompareClick);
    connect(btnOpen, &QPushButton::clicked, this, &TJournalWindow::OpenClick);
    connect(btnExport, &QPushButton::clicked, this, &TJournalWindow::ExportClick);

    // The reader is moved to the worker thread before the thread starts, and lives there from then
    // on: the thread's finished signal deletes it, and the window does not delete it itself.
    auto reader = std::make_unique<JournalReader>(config_);
    reader->moveToThread(&thread_);
    reader_ = reader.release();
    connect(&thread_, &QThread::finished, reader_, &QObject::deleteLater);
    thread_.setObjectName(QStringLiteral("journal"));
    thread_.start();
}

TJournalWindow::~TJournalWindow()
{
    // A question still on the register's thread finishes first; its answer
    // finds no window and is dropped.
    thread_.quit();
    thread_.wait();
}

void TJournalWindow::Ask(Job job)
{
    // The counter rises before the job is posted, so an answer still on its way for an older
    // question is dropped by Deliver.
    const int ticket = ++ticket_;
    SetStatus(QStringLiteral("Запрос к журналу…"), false);
    QMetaObject::invokeMethod(
        reader_,
        [this, ticket, job = std::move(job), reader = static_cast<JournalReader*>(reader_)] {
            QString error;
            RegisterStore* store = reader->Store(&error);
            if (!store) {
                // An open failure is delivered under the same ticket, so it too is dropped if a
                // newer question has come.
                Deliver(ticket, [this, error] { SetStatus(error, true); });
                return;
            }
            job(*store);
        },
        Qt::QueuedConnection);
}

void TJournalWindow::Deliver(int ticket, const std::function<void()>& show)
{
    // Called on the register's thread: the window shows the answer on its
    // own thread, unless a newer question has been asked since.
    QMetaObject::invokeMethod(
        this,
        [this, ticket, show] {
            // Only the latest ticket is shown, and AnswerShown is emitted only for an answer that
            // was shown.
            if (ticket != ticket_)
                return;
            show();
            emit AnswerShown();
        },
        Qt::QueuedConnection);
}

void TJournalWindow::FindClick()
{
    RegisterQuery query;
    query.site = siteEdit->text().trimmed();
    query.phone = phoneEdit->text().trimmed();
    query.version = versionEdit->text().trimmed();
    if (fromCheck->isChecked())
        query.from = fromEdit->date();
    if (toCheck->isChecked())
        query.to = toEdit->date();
    // The job's ticket is ticket_ + 1 because Ask raises ticket_ to exactly that value next, on
    // the same thread and before any answer can arrive.
    const int ticket = ticket_ + 1;
    Ask([this, ticket, query](RegisterStore& store) {
        const auto rows = store.Search(query);
        // Search gives no value on failure; the store's error is then taken while still on the
        // reader's thread, and an empty list goes with it.
        const QString error = rows ? QString() : store.Error();
        Deliver(ticket, [this, rows = rows.value_or(QList<RegisterSummary>{}), error] { ShowRows(rows, error); });
    });
}

void TJournalWindow::HistoryClick()
{
    // SelectedRows gives row numbers in ascending order, and the history is that of the uppermost
    // selected row.
    const QList<int> selected = SelectedRows();
    if (selected.isEmpty()) {
        SetStatus(QStringLiteral("Выберите сеанс устройства"), true);
        return;
    }
    const QString key = rows_[selected.front()].deviceKey;
    // An empty device key leaves the session tied to no device, so no question is asked.
    if (key.isEmpty()) {
        SetStatus(QStringLiteral("У этого сеанса нет ни объекта, ни номеров: устройство не опознать"), true);
        return;
    }
    const int ticket = ticket_ + 1;
    Ask([this, ticket, key](RegisterStore& store) {
        const auto rows = store.History(key);
        const QString error = rows ? QString() : store.Error();
        Deliver(ticket, [this, rows = rows.value_or(QList<RegisterSummary>{}), error] { ShowRows(rows, error); });
    });
}

void TJournalWindow::CompareClick()
{
    const QList<int> selected = SelectedRows();
    if (selected.size() != 2) {
        SetStatus(QStringLiteral("Выберите два сеанса для сравнения"), true);
        return;
    }
    // The older visit first.
    const qint64 newer = rows_[selected[0]].id;
    const qint64 older = rows_[selected[1]].id;
    const int ticket = ticket_ + 1;
    Ask([this, ticket, older, newer](RegisterStore& store) {
        const auto first = store.Entry(older);
        // The second entry is read only if the first was found; if either is missing, the store's
        // error is delivered.
        const auto second = first ? store.Entry(newer) : std::nullopt;
        if (!first || !second) {
            Deliver(ticket, [this, error = store.Error()] { SetStatus(error, true); });
            return;
        }
        // The comparison is worked out and formatted on the reader's thread; only the finished
        // text crosses to the window.
        const QString text = FormatDiffText(*first, *second, DiffEntries(*first, *second));
        Deliver(ticket, [this, text] {
            compareView->setPlainText(text);
            SetStatus(QStringLiteral("Сеансы сравнены"), false);
        });
    });
}

void TJournalWindow::OpenClick()
{
    const QList<int> selected = SelectedRows();
    if (selected.size() != 1) {
        SetStatus(QStringLiteral("Выберите один сеанс"), true);
        return;
    }
    // The row is copied into the job, since rows_ belongs to the window's thread and can be
    // replaced before the job runs.
    const RegisterSummary row = rows_[selected.front()];
    const int ticket = ticket_ + 1;
    Ask([this, ticket, row](RegisterStore& store) {
        const auto entry = store.Entry(row.id);
        if (!entry) {
            Deliver(ticket, [this, error = store.Error()] { SetStatus(error, true); });
            return;
        }
        // The settings the visit left the device with: read last, else first.
        const QString text = entry->finalSettings.isEmpty() ? entry->initialSettings : entry->finalSettings;
        // The title names the site, or the phone numbers when the site is empty, followed by the
        // session's time.
        const QString title =
            QStringLiteral("%1, %2").arg(row.site.isEmpty() ? row.phones.join(QStringLiteral(", ")) : row.site,
                                         row.time.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        Deliver(ticket, [this, text, title] {
            // An empty text means that neither the final nor the initial settings were read, so
            // nothing is opened.
            if (text.isEmpty()) {
                SetStatus(QStringLiteral("В этом сеансе настройки не прочитаны"), true);
                return;
            }
            SetStatus(QStringLiteral("Настройки сеанса открыты в окне резервной копии"), false);
            emit OpenSettings(text, title);
        });
    });
}

void TJournalWindow::ExportClick()
{
    // Only the rows last shown are saved.
    if (rows_.isEmpty()) {
        SetStatus(QStringLiteral("Нечего сохранять: строк нет"), true);
        return;
    }
    const QString path = AskSaveFileName(this, QStringLiteral("Сохранить журнал"), QStringLiteral("журнал.csv"),
                                         QStringLiteral("Файлы CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const QByteArray csv = FormatCsv(rows_);
    // The file counts as written only when write took every byte of the CSV.
    if (SaveFileBy(
            path, [&csv](QIODevice& file) { return file.write(csv) == csv.size(); }, this))
        SetStatus(QStringLiteral("Сохранено строк: %1").arg(rows_.size()), false);
}

// An error leaves rows_ and the table as they were; otherwise both are replaced together, so a
// table row number always indexes rows_.
void TJournalWindow::ShowRows(const QList<RegisterSummary>& rows, const QString& error)
{
    if (!error.isEmpty()) {
        SetStatus(error, true);
        return;
    }
    rows_ = rows;
    // Setting zero rows first drops every old item before the new count is set.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const RegisterSummary& s = rows[r];
        const QStringList cells{s.time.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                s.site,
                                s.phones.join(QStringLiteral(", ")),
                                s.version,
                                s.engineer,
                                s.port,
                                s.refused ? QStringLiteral("%1 (без подтверждения: %2)").arg(s.writes).arg(s.refused)
                                          : QString::number(s.writes)};
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(Cut(cells[c], 200)));
    }
    SetStatus(rows.isEmpty() ? QStringLiteral("Ничего не найдено") : QStringLiteral("Сеансов: %1").arg(rows.size()),
              false);
}

// Selects the given rows whole, skipping any number outside the table.
void TJournalWindow::SelectRows(const QList<int>& rows)
{
    table->clearSelection();
    for (int r : rows)
        if (r >= 0 && r < table->rowCount())
            table->selectionModel()->select(table->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> TJournalWindow::SelectedRows() const
{
    QList<int> rows;
    // Rows past the end of rows_ are left out, so every index returned is valid for rows_.
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        if (index.row() < rows_.size())
            rows << index.row();
    // Sorted ascending, so the callers' first and second rows are the upper and the lower whatever
    // order they were picked in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TJournalWindow::SetStatus(const QString& text, bool error)
{
    statusLabel->setText(text);
    QPalette palette = statusLabel->palette();
    // Red for an error, black otherwise, set as the label's window-text colour.
    palette.setColor(QPalette::WindowText, error ? QColor(255, 0, 0) : QColor(0, 0, 0));
    statusLabel->setPalette(palette);
}

QString TJournalWindow::StatusText() const
{
    return statusLabel->text();
}

QString TJournalWindow::CompareText() const
{
    return compareView->toPlainText();
}

}  // namespace rzk

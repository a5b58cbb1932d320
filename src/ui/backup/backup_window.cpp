/*
 * Backs up device settings: Save reads every group and writes a file, Open loads a file, Compare
 * reads the device and diffs it against the file, and Write sends the ticked groups. Each action
 * starts a TBackupSession job and records it in job_, so that OnFinished can hand the outcome to
 * FinishSave, FinishCompare or FinishWrite. Progress signals drive the bar and label. file_,
 * filePath_, device_ and results_ feed ShowGroups, which rebuilds the tree, while ticks live only
 * in the tree's rows. FollowState sets the buttons' enabled state again after every change, every
 * link state change and every user tick.
 */
#include "ui/backup/backup_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>

#include "link/backup_session.h"
#include "link/rzk_link.h"
#include "link/settings_file_open.h"
#include "link/wire_text.h"
#include "protocol/settings_backup.h"
#include "ui/backup/backup_tree.h"
#include "ui/controls/alerts.h"
#include "ui/controls/geometry.h"

namespace rzk {

namespace {

// The dialog has a fixed size, and every widget is placed at absolute coordinates derived from
// these two constants.
constexpr int kWidth = 780;
constexpr int kHeight = 560;
const QString kFilter = QStringLiteral("Настройки РЗК (*.rzk);;Все файлы (*)");

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A header value of the file in the file's line (a date, a version) is
// cut to this many characters.
constexpr int kHeaderValueChars = 60;

// A message that quotes a file is cut to this many characters.
constexpr int kMessageChars = 400;

// This counts QString characters, not bytes. For example, "abcdef" with limit 3 gives "abc…".
QString Cut(const QString& text, int limit)
{
    return text.size() <= limit ? text : text.left(limit) + QChar(0x2026);
}

}  // namespace

// The widgets are built first, then the session and the connections. ShowGroups runs last, so the
// tree has its group rows before the buttons' state is worked out.
TBackupWindow::TBackupWindow(RzkLink& link, QWidget* parent) : QDialog(parent), link_(link)
{
    setObjectName(QStringLiteral("FormBackup"));
    setWindowTitle(QStringLiteral("Резервная копия настроек РЗК"));
    setFixedSize(kWidth, kHeight);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);

    btnSave = Button(this, "btnSave", QStringLiteral("Сохранить настройки"), QRect(8, 8, 170, 28),
                     QStringLiteral("Прочитать все группы настроек РЗК и сохранить их в файл"));
    btnOpen = Button(this, "btnOpen", QStringLiteral("Открыть файл"), QRect(184, 8, 130, 28),
                     QStringLiteral("Показать сохранённый файл настроек"));
    btnCompare = Button(this, "btnCompare", QStringLiteral("Сравнить"), QRect(320, 8, 120, 28),
                        QStringLiteral("Прочитать РЗК и показать, чем он отличается от файла"));
    btnWrite = Button(this, "btnWrite", QStringLiteral("Записать выбранное"), QRect(446, 8, 170, 28),
                      QStringLiteral("Записать в РЗК отмеченные группы из файла и прочитать их обратно"));
    btnCancel = Button(this, "btnCancel", QStringLiteral("Отменить"), QRect(kWidth - 8 - 150, 8, 150, 28),
                       QStringLiteral("Остановить чтение или запись после текущего обмена"));

    fileLabel = Label(this, "fileLabel", QStringLiteral("Файл не открыт"), QRect(8, 44, kWidth - 16, 20));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(8, 70, 300, 20);
    // This range is only a starting value; OnProgress resets it to the count the session reports.
    progressBar->setRange(0, static_cast<int>(kSettingsGroupCount));
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressLabel = Label(this, "progressLabel", QString(), QRect(316, 70, kWidth - 324, 20));

    groupTree = new QTreeWidget(this);
    groupTree->setObjectName(QStringLiteral("groupTree"));
    // The height is 560 − 98 − 58 = 404, which ends at 502 and leaves room for resultLabel at 508
    // (kHeight − 52).
    groupTree->setGeometry(8, 98, kWidth - 16, kHeight - 98 - 58);
    groupTree->setColumnCount(4);
    groupTree->setHeaderLabels({QStringLiteral("Группа / поле"), QStringLiteral("В файле"),
                                QStringLiteral("В устройстве"), QStringLiteral("Итог")});
    groupTree->setColumnWidth(kName, 244);
    groupTree->setColumnWidth(kFileValue, 164);
    groupTree->setColumnWidth(kDeviceValue, 164);
    groupTree->header()->setStretchLastSection(true);
    groupTree->setUniformRowHeights(true);
    groupTree->setTextElideMode(Qt::ElideMiddle);

    resultLabel = Label(this, "resultLabel", QString(), QRect(8, kHeight - 52, kWidth - 16, 44));
    resultLabel->setWordWrap(true);
    // File names, a file's header and the file's own words are shown as they are.
    for (QLabel* label : {fileLabel, progressLabel, resultLabel})
        label->setTextFormat(Qt::PlainText);

    // The session has the window as its Qt parent, so it is deleted with the window.
    session_ = new TBackupSession(link_, this);
    connect(session_, &TBackupSession::Progress, this, &TBackupWindow::OnProgress);
    connect(session_, &TBackupSession::Finished, this, &TBackupWindow::OnFinished);
    connect(&link_, &RzkLink::StateChanged, this, [this] { FollowState(); });
    // itemChanged also fires for every setText and setCheckState while FillBackupTree builds rows.
    // filling_ skips those, so only a user's tick re-checks the Write button.
    connect(groupTree, &QTreeWidget::itemChanged, this, [this] {
        if (!filling_)
            FollowState();
    });
    connect(btnSave, &QPushButton::clicked, this, &TBackupWindow::SaveClick);
    connect(btnOpen, &QPushButton::clicked, this, &TBackupWindow::OpenClick);
    connect(btnCompare, &QPushButton::clicked, this, &TBackupWindow::CompareClick);
    connect(btnWrite, &QPushButton::clicked, this, &TBackupWindow::WriteClick);
    connect(btnCancel, &QPushButton::clicked, this, &TBackupWindow::CancelClick);

    // These are replaceable members. A caller can set them to return a path without a dialog, and
    // a null one counts as cancelled.
    AskSavePath = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить настройки РЗК"),
                                            QStringLiteral("настройки.rzk"), kFilter);
    };
    AskOpenPath = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Открыть файл настроек РЗК"), QString(), kFilter);
    };
    ShowGroups();
    FollowState();
}

// ------------------------------------------------------------------ state

void TBackupWindow::FollowState()
{
    const bool running = session_->Running();
    // The link counts as usable in every state except Closed and Lost.
    const bool open = link_.State() != LinkState::Closed && link_.State() != LinkState::Lost;
    btnSave->setEnabled(!running && open);
    btnOpen->setEnabled(!running);
    btnCompare->setEnabled(!running && open && file_.has_value());
    // Write also needs at least one ticked group, as read from the tree's checkboxes.
    btnWrite->setEnabled(!running && open && file_.has_value() && !TickedGroups().empty());
    btnCancel->setEnabled(running);
}

void TBackupWindow::SetResult(const QString& text, bool error)
{
    resultLabel->setText(text);
    // The full text is also put in the tooltip, because a long message may not fit the two-line
    // label.
    resultLabel->setToolTip(PlainToolTip(text));
    QPalette palette = resultLabel->palette();
    palette.setColor(QPalette::WindowText, error ? QColor(255, 0, 0) : QColor(0, 0, 255));
    resultLabel->setPalette(palette);
}

void TBackupWindow::ShowFileLabel()
{
    if (!file_) {
        fileLabel->setText(QStringLiteral("Файл не открыт"));
        fileLabel->setToolTip(QString());
        return;
    }
    // The label shows only the file name; the full path goes into the tooltip. The saved header is
    // UTF-8 text, while the device header is wire bytes and goes through ShownWire.
    QString text = QStringLiteral("Файл: ") + QFileInfo(filePath_).fileName();
    if (!file_->saved.empty())
        text += QStringLiteral(", сохранён ") + Cut(Utf8(file_->saved), kHeaderValueChars);
    if (!file_->device.empty())
        text += QStringLiteral(", устройство ") + ShownWire(file_->device, kHeaderValueChars);
    fileLabel->setText(text);
    fileLabel->setToolTip(PlainToolTip(filePath_));
}

std::vector<SettingsGroupId> TBackupWindow::TickedGroups() const
{
    std::vector<SettingsGroupId> out;
    for (const SettingsGroupId id : AllSettingsGroups()) {
        const QTreeWidgetItem* item = GroupItem(id);
        // Only checkable rows count, so a group the file does not hold is never returned.
        if (item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState(kName) == Qt::Checked)
            out.push_back(id);
    }
    return out;
}

void TBackupWindow::SetTicked(SettingsGroupId id, bool ticked)
{
    // This does nothing for a missing or uncheckable row. Since filling_ is false here, the change
    // reaches FollowState through itemChanged.
    if (QTreeWidgetItem* item = GroupItem(id); item && (item->flags() & Qt::ItemIsUserCheckable))
        item->setCheckState(kName, ticked ? Qt::Checked : Qt::Unchecked);
}

QTreeWidgetItem* TBackupWindow::GroupItem(SettingsGroupId id) const
{
    // The row index is the id's numeric value. This holds only while AllSettingsGroups lists the
    // ids in that order. Before the first fill there are no rows, and the result is null.
    const int index = static_cast<int>(id);
    return index < groupTree->topLevelItemCount() ? groupTree->topLevelItem(index) : nullptr;
}

// --------------------------------------------------------------- the tree

void TBackupWindow::ShowGroups()
{
    BackupTreeContent content;
    content.file = file_ ? &*file_ : nullptr;
    content.device = device_ ? &*device_ : nullptr;
    content.results = &results_;
    // Ticks are read from the current rows before they are deleted, so they survive the rebuild.
    content.ticked = TickedGroups();
    // This is set around the fill so that the itemChanged handler ignores the rows being built.
    filling_ = true;
    FillBackupTree(*groupTree, content);
    filling_ = false;
    FollowState();
}

// ---------------------------------------------------------------- actions

void TBackupWindow::SaveClick()
{
    if (session_->Running())
        return;
    // An empty path means the dialog was dismissed, and nothing starts.
    const QString path = AskSavePath ? AskSavePath() : QString();
    if (path.isEmpty())
        return;
    savePath_ = path;
    StartReading(Job::Save, QStringLiteral("Чтение настроек РЗК..."));
}

void TBackupWindow::StartReading(Job job, const QString& message)
{
    // Old write results are dropped so that the tree after this read shows the comparison, not a
    // previous write's outcome.
    results_.clear();
    job_ = job;
    SetResult(message, false);
    // If the session does not start, job_ goes back to None, and the message set above stays
    // shown.
    if (!session_->StartRead())
        job_ = Job::None;
    FollowState();
}

void TBackupWindow::OpenClick()
{
    if (session_->Running())
        return;
    const QString path = AskOpenPath ? AskOpenPath() : QString();
    if (!path.isEmpty())
        OpenFile(path);
}

bool TBackupWindow::OpenFile(const QString& path)
{
    // Only a regular file of a settings file's size is read: a pipe, a device
    // or a huge file is refused before reading.
    const SettingsFileBytes read = ReadSettingsFileBytes(path);
    // A read error is handed to Load, which then skips parsing.
    return Load(read.bytes, read.error, QFileInfo(path).fileName(), path);
}

bool TBackupWindow::OpenText(const QString& text, const QString& title)
{
    return Load(text.toUtf8(), QString(), title, title);
}

// The new file replaces the old one in every case. device_ and results_ are dropped so the tree
// shows the file alone. On failure file_ is left empty, which disables Compare and Write.
bool TBackupWindow::Load(const QByteArray& bytes, QString error, const QString& name, const QString& shownAs)
{
    std::optional<SettingsSnapshot> loaded;
    if (error.isEmpty()) {
        const SettingsFileResult result = ParseSettingsFile(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), Windows1251Charset());
        if (result.snapshot)
            loaded = result.snapshot;
        else
            // The reason may quote the file: a line of any length.
            error = Cut(QStringLiteral("Файл %1 не прочитан. ").arg(name) + QString::fromStdString(result.error),
                        kMessageChars);
    }
    // A file that cannot be used leaves nothing to write from.
    file_ = loaded;
    filePath_ = loaded ? shownAs : QString();
    device_.reset();
    results_.clear();
    ShowFileLabel();
    ShowGroups();
    // A failure is both written in the result label and shown as an alert.
    if (!loaded) {
        SetResult(error, true);
        Alerts::InputError(error, this);
        return false;
    }
    SetResult(QStringLiteral("Файл открыт. Нажмите «Сравнить», чтобы сравнить его с РЗК."), false);
    return true;
}

void TBackupWindow::CompareClick()
{
    // This is guarded again even though the button is disabled in these cases, because the slot
    // can also be called directly.
    if (session_->Running() || !file_)
        return;
    StartReading(Job::Compare, QStringLiteral("Чтение настроек РЗК для сравнения..."));
}

void TBackupWindow::WriteClick()
{
    const std::vector<SettingsGroupId> groups = TickedGroups();
    if (session_->Running() || !file_ || groups.empty())
        return;
    // The write changes the device at once: the engineer sees which groups
    // go and confirms once. A group whose values the field rules refuse is
    // named apart: the write leaves it out.
    QStringList going;
    QStringList refused;
    for (const SettingsGroupId id : groups) {
        // Each ticked group is planned here only to sort it into the "going" or "refused" list of
        // the question.
        const GroupWritePlan plan = PlanGroupWrite(file_->Group(id));
        if (plan.commands.empty())
            refused << QStringLiteral("    «%1»: %2")
                           .arg(Utf8(SettingsGroupTitle(id)), RefusalText(plan.field, plan.problem));
        else
            going << QStringLiteral("    ") + Utf8(SettingsGroupTitle(id));
    }
    // When every ticked group is refused, no question is asked and the write starts straight away.
    if (!going.isEmpty()) {
        QString question = QStringLiteral("Записать в РЗК группы настроек из файла %1?\n\n%2")
                               .arg(Cut(QFileInfo(filePath_).fileName(), kMessageChars), going.join(QLatin1Char('\n')));
        if (!refused.isEmpty())
            question += QStringLiteral("\n\nНе будут записаны (значения не проходят проверку):\n") +
                        refused.join(QLatin1Char('\n'));
        question += QStringLiteral("\n\nКаждая группа после записи будет прочитана обратно и сверена с файлом.");
        // Declining returns before job_ is set, so no session job is started.
        if (!Alerts::Question(question, this)) {
            SetResult(QStringLiteral("Запись отменена: в РЗК ничего не отправлено."), false);
            return;
        }
    }
    job_ = Job::Write;
    SetResult(QStringLiteral("Запись отмеченных групп..."), false);
    // A write that does not start resets job_, as StartReading does.
    if (!session_->StartWrite(*file_, groups))
        job_ = Job::None;
    FollowState();
}

void TBackupWindow::CancelClick()
{
    session_->Cancel();
}

void TBackupWindow::OnProgress(int index, int count, SettingsGroupId group)
{
    // index counts from 1. For example, index 3 of 10 puts the bar at 2, the groups already
    // finished.
    progressBar->setRange(0, count);
    progressBar->setValue(index - 1);
    const QString verb = job_ == Job::Write ? QStringLiteral("Запись") : QStringLiteral("Чтение");
    progressLabel->setText(QStringLiteral("%1: группа %2 из %3 — %4")
                               .arg(verb)
                               .arg(index)
                               .arg(count)
                               .arg(Utf8(SettingsGroupTitle(group))));
    FollowState();
}

void TBackupWindow::OnFinished()
{
    // job_ is copied and cleared first, so the Finish handlers and FollowState already see no job
    // running.
    const Job job = job_;
    job_ = Job::None;
    // The bar is filled only on a clean finish; a cancelled or stopped run leaves it where it got
    // to.
    if (!session_->Cancelled() && session_->StopReason().isEmpty())
        progressBar->setValue(progressBar->maximum());
    if (session_->Cancelled())
        progressLabel->setText(QStringLiteral("Отменено"));
    else if (!session_->StopReason().isEmpty())
        progressLabel->setText(QStringLiteral("Прервано: ") + session_->StopReason());
    else
        progressLabel->setText(QStringLiteral("Готово: групп %1 из %1").arg(progressBar->maximum()));
    switch (job) {
    case Job::Save:
        FinishSave();
        break;
    case Job::Compare:
        FinishCompare();
        break;
    case Job::Write:
        FinishWrite();
        break;
    case Job::None:
        break;
    }
    FollowState();
}

void TBackupWindow::FinishSave()
{
    // On cancel or stop nothing is written, so an existing file at savePath_ stays as it was.
    if (session_->Cancelled() || !session_->StopReason().isEmpty()) {
        SetResult(session_->Cancelled() ? QStringLiteral("Сохранение отменено: файл не записан.")
                                        : QStringLiteral("Чтение прервано (") + session_->StopReason() +
                                              QStringLiteral("): файл не записан."),
                  true);
        return;
    }
    const SettingsSnapshot& snapshot = session_->Snapshot();
    const std::string text = WriteSettingsFile(snapshot, Windows1251Charset());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file whole.
    QSaveFile file(savePath_);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        const QString error =
            QStringLiteral("Не удалось записать файл %1: %2").arg(QFileInfo(savePath_).fileName(), file.errorString());
        SetResult(error, true);
        Alerts::InputError(error, this);
        return;
    }
    // The saved snapshot becomes the open file. device_ is dropped, and results_ was already
    // cleared when the read started.
    file_ = snapshot;
    filePath_ = savePath_;
    device_.reset();
    ShowFileLabel();
    ShowGroups();
    int unread = 0;
    // Each unread group adds 1. For example, 2 unread groups give "групп без данных: 2", and the
    // text is shown as an error.
    for (const auto& group : snapshot.groups)
        unread += group.state != GroupState::Read;
    SetResult(unread == 0
                  ? QStringLiteral("Настройки сохранены в файл %1.").arg(QFileInfo(savePath_).fileName())
                  : QStringLiteral("Настройки сохранены в файл %1; групп без данных: %2 (см. столбец «В файле»).")
                        .arg(QFileInfo(savePath_).fileName())
                        .arg(unread),
              unread != 0);
}

void TBackupWindow::FinishCompare()
{
    // The device snapshot is kept even after a cancel or stop, so the tree shows the groups read
    // so far.
    device_ = session_->Snapshot();
    ShowGroups();
    if (session_->Cancelled() || !session_->StopReason().isEmpty()) {
        SetResult(session_->Cancelled() ? QStringLiteral("Сравнение отменено: показано то, что успели прочитать.")
                                        : QStringLiteral("Чтение прервано: ") + session_->StopReason() + '.',
                  true);
        return;
    }
    int different = 0;
    for (const SettingsGroupId id : AllSettingsGroups()) {
        const SettingsGroup& a = file_->Group(id);
        const SettingsGroup& b = device_->Group(id);
        // Only groups that are Read on both sides can count as different, matching the tree's own
        // verdict.
        const bool differs = a.state == GroupState::Read && b.state == GroupState::Read && !CompareGroups(a, b).empty();
        different += differs;
        // The groups that differ are offered for writing.
        SetTicked(id, differs);
    }
    SetResult(different == 0
                  ? QStringLiteral("РЗК совпадает с файлом во всех прочитанных группах.")
                  : QStringLiteral("Групп, отличающихся от файла: %1. Они отмечены для записи.").arg(different),
              false);
}

void TBackupWindow::FinishWrite()
{
    const auto& results = session_->WriteResults();
    // The results are kept, so later ShowGroups calls keep showing them until the next read or
    // load clears them.
    results_ = results;
    // What the device holds now: the groups as read back.
    if (!device_)
        device_.emplace();
    for (const auto& r : results)
        if (r.outcome != GroupWriteResult::Outcome::Cancelled && r.outcome != GroupWriteResult::Outcome::NotWritable)
            device_->Group(r.id) = r.readBack;
    ShowGroups();
    int written = 0;
    int failed = 0;
    bool sent = false;  // something went to the device
    for (const auto& r : results) {
        if (r.outcome == GroupWriteResult::Outcome::Written)
            ++written;
        else
            ++failed;
        sent = sent || (r.outcome != GroupWriteResult::Outcome::Cancelled &&
                        r.outcome != GroupWriteResult::Outcome::NotWritable);
        // This runs after ShowGroups, so it acts on the new rows. Groups not written stay ticked
        // for another try, and written ones are unticked.
        SetTicked(r.id, r.outcome != GroupWriteResult::Outcome::Written);
    }
    QString text = QStringLiteral("Записано и подтверждено чтением групп: %1 из %2.")
                       .arg(written)
                       .arg(static_cast<int>(results.size()));
    // A group refused before sending, with its field and the reason.
    for (const auto& r : results)
        if (r.outcome == GroupWriteResult::Outcome::NotWritable)
            text += QStringLiteral(" Группа «%1» не записана: %2.")
                        .arg(Utf8(SettingsGroupTitle(r.id)), RefusalText(r.field, r.problem));
    // A stop reason is reported in place of a cancel when both are set.
    if (!session_->StopReason().isEmpty())
        text += QStringLiteral(" Запись прервана: ") + session_->StopReason() + '.';
    else if (session_->Cancelled())
        text += QStringLiteral(" Запись отменена.");
    // The backup's exchanges bypass the windows: what they show was read
    // before the write.
    if (sent)
        text += QStringLiteral(" Окна программы показывают значения, прочитанные до записи: прочитайте их заново "
                               "(в главном окне — «Прочитать данные»).");
    // The text is shown as an error if any group is not Written, cancelled ones included.
    SetResult(text, failed != 0);
}

// ---------------------------------------------------------------- closing

void TBackupWindow::closeEvent(QCloseEvent* event)
{
    // Both closing the window and Esc (reject) cancel the session, so reading or writing does not
    // go on behind a hidden dialog.
    session_->Cancel();
    QDialog::closeEvent(event);
}

void TBackupWindow::reject()
{
    session_->Cancel();
    QDialog::reject();
}

// Adds the menu entry and gives it an object name; no slot is connected here.
QAction* AddBackupAction(QMenu* menu)
{
    QAction* action = menu->addAction(QStringLiteral("Резервная копия настроек..."));
    action->setObjectName(QStringLiteral("actionSettingsBackup"));
    return action;
}

}  // namespace rzk

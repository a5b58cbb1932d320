/*
 * Builds the report window and ties it to the keeper. While the window is shown, the collector's
 * signals refresh the summary and preview or the buttons. The final-settings reader's progress
 * fills the summary line. Every edit of the note goes to the recorder. Opening the window
 * refreshes it and starts the final read unless the settings are current; saving takes the note
 * again, refreshes, and hands the file copy of the page to one of the two writers, showing any
 * error.
 */
#include "ui/record/record_window.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "link/backup_session.h"
#include "ui/controls/alerts.h"
#include "ui/controls/save_file.h"
#include "ui/record/record_html.h"
#include "ui/record/record_keeper.h"

namespace rzk {

namespace {

// Two digits with a leading zero: 5 gives "05" and 12 gives "12"; a number of three or more digits
// stays whole.
QString Two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The line above the preview: a hint when no record is kept; otherwise its start, its port, how
// many writes went to the device and how many of them were confirmed, and the number of status
// replies.
QString SummaryText(const SessionRecord& record)
{
    if (!record.started)
        return QStringLiteral("Протокол не ведётся. Он начинается при нажатии «Пуск», если в меню «Сервис» "
                              "отмечено «Вести протокол сеанса».");
    int confirmed = 0;
    // A bool added to an int counts 1 for each confirmed write.
    for (const auto& w : record.writes)
        confirmed += w.outcome == WriteOutcome::Confirmed;
    const LocalTime& t = record.startedAt;
    // The arguments go through several arg calls because the multi-argument form takes only
    // strings, while the year and the counts are numbers.
    return QStringLiteral("Протокол сеанса с %1.%2.%3 %4:%5, порт %6. Записей в РЗК: %7 (подтверждено %8), "
                          "ответов о состоянии: %9.")
        .arg(Two(t.day), Two(t.month))
        .arg(t.year)
        .arg(Two(t.hour), Two(t.minute), QString::fromStdString(record.port))
        .arg(record.writes.size())
        .arg(confirmed)
        .arg(record.status.replies);
}

}  // namespace

TRecordWindow::TRecordWindow(TRecordKeeper& keeper, QMenu* serviceMenu, QWidget* parent)
    : QWidget(parent, Qt::Window), keeper_(keeper)
{
    setObjectName(QStringLiteral("RecordWindow"));
    setWindowTitle(QStringLiteral("Протокол пусконаладки"));
    resize(720, 640);

    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("recordSummary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);

    layout->addWidget(new QLabel(QStringLiteral("Примечание инженера (войдёт в отчёт):"), this));
    note_ = new QPlainTextEdit(this);
    note_->setObjectName(QStringLiteral("recordNote"));
    note_->setMaximumHeight(90);
    layout->addWidget(note_);
    // Each edit is passed on at once, so any page made later carries the note as typed.
    connect(note_, &QPlainTextEdit::textChanged, this, [this] { TakeNote(); });

    preview_ = new QTextBrowser(this);
    preview_->setObjectName(QStringLiteral("recordPreview"));
    layout->addWidget(preview_, 1);

    auto* buttons = new QHBoxLayout;
    readFinal_ = new QPushButton(QStringLiteral("Прочитать настройки РЗК"), this);
    readFinal_->setObjectName(QStringLiteral("recordReadFinal"));
    readFinal_->setToolTip(QStringLiteral("Прочитать все настройки РЗК как настройки в конце сеанса"));
    buttons->addWidget(readFinal_);
    newRecord_ = new QPushButton(QStringLiteral("Новый протокол"), this);
    newRecord_->setObjectName(QStringLiteral("recordNew"));
    newRecord_->setToolTip(QStringLiteral("Начать новый протокол пусконаладки вместо текущего"));
    buttons->addWidget(newRecord_);
    saveHtml_ = new QPushButton(QStringLiteral("Сохранить HTML…"), this);
    saveHtml_->setObjectName(QStringLiteral("recordSaveHtml"));
    savePdf_ = new QPushButton(QStringLiteral("Сохранить PDF…"), this);
    savePdf_->setObjectName(QStringLiteral("recordSavePdf"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("recordClose"));
    buttons->addWidget(saveHtml_);
    buttons->addWidget(savePdf_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The buttons are set again after the request, since the read may now be running.
    connect(readFinal_, &QPushButton::clicked, this, [this] {
        keeper_.ReadFinalSettings();
        UpdateButtons();
    });
    TBackupSession& reader = keeper_.FinalReader();
    // While the settings are read, the summary line names the group and how far the read has got;
    // Refresh puts the summary back when the read finishes.
    connect(&reader, &TBackupSession::Progress, this, [this](int index, int count, SettingsGroupId group) {
        summary_->setText(QStringLiteral("Чтение настроек РЗК: %1 (%2 из %3)…")
                              .arg(QString::fromUtf8(std::string(SettingsGroupTitle(group)).c_str()))
                              .arg(index)
                              .arg(count));
    });
    // A hidden window is not refreshed; showEvent refreshes it when it opens.
    connect(&keeper_, &TRecordKeeper::FinalReadFinished, this, [this] {
        if (isVisible())
            Refresh();
    });
    // The buttons follow the port (the read needs it open) and the read.
    connect(&keeper_, &TRecordKeeper::RecordChanged, this, [this] {
        if (isVisible())
            UpdateButtons();
    });
    connect(saveHtml_, &QPushButton::clicked, this, [this] {
        const QString path = AskFileName(QStringLiteral("Страница HTML (*.html)"), QStringLiteral(".html"));
        if (!path.isEmpty())
            SaveHtml(path);
    });
    connect(savePdf_, &QPushButton::clicked, this, [this] {
        const QString path = AskFileName(QStringLiteral("Документ PDF (*.pdf)"), QStringLiteral(".pdf"));
        if (!path.isEmpty())
            SavePdf(path);
    });
    // StartNewRecord is asked for only on yes; the note is then cleared when RecordStarted arrives
    // with replaced set.
    connect(newRecord_, &QPushButton::clicked, this, [this] {
        if (Alerts::Question(QStringLiteral("Начать новый протокол пусконаладки? Записи, проверки и примечание "
                                            "текущего протокола будут удалены."),
                             this))
            keeper_.StartNewRecord();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(&keeper_, &TRecordKeeper::RecordStarted, this, [this](bool replaced) {
        // The note goes with the record it was written for; a first record
        // takes what was typed before it began.
        if (replaced)
            note_->clear();
        else
            TakeNote();
        if (isVisible())
            Refresh();
    });

    // The two entries are added in this order: the report first, then the option.
    QMenu* menu = serviceMenu;
    reportAction_ = menu->addAction(QStringLiteral("Отчёт…"));
    reportAction_->setObjectName(QStringLiteral("recordReportAction"));
    reportAction_->setToolTip(QStringLiteral("Протокол пусконаладки: сохранить как HTML или PDF"));
    // Shows the window, or brings an open one to the front; showEvent refreshes it when it becomes
    // shown.
    connect(reportAction_, &QAction::triggered, this, [this] {
        show();
        raise();
        activateWindow();
    });
    optionAction_ = menu->addAction(QStringLiteral("Вести протокол сеанса"));
    optionAction_->setObjectName(QStringLiteral("recordOnStartAction"));
    optionAction_->setCheckable(true);
    // The check starts from the remembered setting, and each toggle is stored through the keeper.
    optionAction_->setChecked(keeper_.RecordOnStart());
    optionAction_->setToolTip(QStringLiteral("При нажатии «Пуск» начинать новый протокол пусконаладки"));
    connect(optionAction_, &QAction::toggled, this, [this](bool on) { keeper_.SetRecordOnStart(on); });
}

void TRecordWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Refresh comes first, so the page shows the record as it stands; a read started next reports
    // its progress on the summary line.
    Refresh();
    // The settings at the end: read now unless a read after the last write
    // is at hand.
    if (!keeper_.FinalSettingsCurrent())
        keeper_.ReadFinalSettings();
    // Set after the read may have started, so the save and new-record buttons are off while it
    // runs.
    UpdateButtons();
}

// Saving and starting anew need a record and no final read in progress; the read button follows
// the collector's own answer.
void TRecordWindow::UpdateButtons()
{
    const bool started = keeper_.Record().started;
    const bool reading = keeper_.ReadingFinalSettings();
    readFinal_->setEnabled(keeper_.CanReadFinalSettings());
    newRecord_->setEnabled(started && !reading);
    saveHtml_->setEnabled(started && !reading);
    savePdf_->setEnabled(started && !reading);
}

void TRecordWindow::TakeNote()
{
    keeper_.Recorder().SetNote(note_->toPlainText().toStdString());
}

void TRecordWindow::Refresh()
{
    const SessionRecord& record = keeper_.Record();
    summary_->setText(SummaryText(record));
    UpdateButtons();
    // The scroll position is kept across setHtml, so a refresh leaves the reader at the same place
    // in the page.
    const int scroll = preview_->verticalScrollBar() ? preview_->verticalScrollBar()->value() : 0;
    // With no record, the preview is emptied.
    preview_->setHtml(record.started ? keeper_.Html(RecordCopy::Preview) : QString());
    if (preview_->verticalScrollBar())
        preview_->verticalScrollBar()->setValue(scroll);
}

QString TRecordWindow::AskFileName(const QString& filter, const QString& suffix)
{
    // The suggested name comes from the record's start, year first: day 5 of month 3 of year Y at
    // 9:07 with ".pdf" gives "Протокол РЗК Y-03-05 0907.pdf".
    const LocalTime& t = keeper_.Record().startedAt;
    const QString name = QStringLiteral("Протокол РЗК %1-%2-%3 %4%5%6")
                             .arg(t.year)
                             .arg(Two(t.month), Two(t.day), Two(t.hour), Two(t.minute), suffix);
    // The dialog does not ask about an existing file: the name is asked
    // about below, as it is written, with its extension.
    QString path = AskSaveFileName(this, QStringLiteral("Сохранить отчёт"), name, filter, false);
    if (path.isEmpty())
        return path;
    // The extension is compared without case, so "a.PDF" is kept as it is and "a" becomes "a.pdf".
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    // The replace question is asked here, on the final name with its extension; a no returns an
    // empty path, which the callers treat as cancelled.
    if (QFileInfo::exists(path) &&
        !Alerts::Question(QStringLiteral("Файл %1 уже существует. Заменить его?").arg(QFileInfo(path).fileName()),
                          this))
        return QString();
    return path;
}

bool TRecordWindow::SaveHtml(const QString& path)
{
    return SaveWith(SaveRecordHtml, path);
}

bool TRecordWindow::SavePdf(const QString& path)
{
    return SaveWith(SaveRecordPdf, path);
}

bool TRecordWindow::SaveWith(bool (*save)(const QString& html, const QString& path, QString* error),
                             const QString& path)
{
    // The note is taken and the preview refreshed before the page is made, so the file has the
    // latest note and the preview matches it.
    TakeNote();
    Refresh();
    QString error;
    if (save(keeper_.Html(RecordCopy::File), path, &error))
        return true;
    // The writer's sentence is shown; the caller gets false.
    Alerts::InputError(error, this);
    return false;
}

}  // namespace rzk

#pragma once
// «Журнал устройств»: the register's sessions found by site, telephone
// number, version and date; a device's history; two visits compared field
// by field; a visit's settings opened in the backup window; the rows shown
// saved as CSV.
//
// The register is read on a thread of its own (a team's server may take
// seconds to answer, or not answer at all): the window asks and shows the
// answer when it comes, and never waits for it.
#include <QString>
#include <QThread>
#include <QWidget>

#include <functional>

#include "register/register_config.h"
#include "register/register_store.h"

class QDateEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace rzk {

class TJournalWindow : public QWidget {
    Q_OBJECT
public:
    explicit TJournalWindow(const RegisterConfig& config, QWidget* parent = nullptr);
    ~TJournalWindow() override;

    // The rows shown, newest first.
    const QList<RegisterSummary>& Rows() const { return rows_; }
    // Selects rows by their place in the table (tests, and the handlers).
    void SelectRows(const QList<int>& rows);
    // What the last answer said (a count, or why there is none).
    QString StatusText() const;
    // The comparison shown.
    QString CompareText() const;

    // Button handlers.
    void FindClick();
    void HistoryClick();
    void CompareClick();
    void OpenClick();
    void ExportClick();

signals:
    // A visit's settings (settings-file text) for the backup window; the
    // title says which visit it is.
    void OpenSettings(const QString& settingsText, const QString& title);
    // An answer from the register has been shown.
    void AnswerShown();

private:
    using Job = std::function<void(RegisterStore& store)>;
    // Runs the job on the register's thread; its answer comes back through
    // Deliver. A newer question makes older answers stale.
    void Ask(Job job);
    void Deliver(int ticket, const std::function<void()>& show);
    void ShowRows(const QList<RegisterSummary>& rows, const QString& error);
    void SetStatus(const QString& text, bool error);
    QList<int> SelectedRows() const;

    QThread thread_;
    QObject* reader_ = nullptr;  // lives on thread_, holds the store
    RegisterConfig config_;
    int ticket_ = 0;
    QList<RegisterSummary> rows_;

    QLineEdit* siteEdit = nullptr;
    QLineEdit* phoneEdit = nullptr;
    QLineEdit* versionEdit = nullptr;
    QCheckBox* fromCheck = nullptr;
    QDateEdit* fromEdit = nullptr;
    QCheckBox* toCheck = nullptr;
    QDateEdit* toEdit = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnHistory = nullptr;
    QPushButton* btnCompare = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnExport = nullptr;
    QTableWidget* table = nullptr;
    QPlainTextEdit* compareView = nullptr;
    QLabel* statusLabel = nullptr;
};

}  // namespace rzk

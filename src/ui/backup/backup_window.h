#pragma once
// The settings backup window (opened from the main window's "Сервис" menu):
// saves every settings group of the connected device to a file, shows a
// saved file without a device, compares the device with the file group by
// group and field by field, and writes the groups the engineer ticked, each
// read back and checked. The exchanges are the backup session's; this window
// only shows them.
#include <QDialog>

#include <functional>
#include <optional>

#include "link/backup_session.h"
#include "protocol/settings_file.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace rzk {

class RzkLink;
class TBackupSession;

class TBackupWindow : public QDialog {
    Q_OBJECT
public:
    explicit TBackupWindow(RzkLink& link, QWidget* parent = nullptr);

    // Where a file is saved or opened from; empty: the engineer cancelled.
    // File dialogs by default; tests put their own paths here.
    std::function<QString()> AskSavePath;
    std::function<QString()> AskOpenPath;

    TBackupSession& Session() { return *session_; }
    // The file shown (loaded, or just saved), if any.
    const std::optional<SettingsSnapshot>& File() const { return file_; }
    // The groups ticked for writing, in order.
    std::vector<SettingsGroupId> TickedGroups() const;
    void SetTicked(SettingsGroupId id, bool ticked);
    // The tree's row of a group.
    QTreeWidgetItem* GroupItem(SettingsGroupId id) const;

    // Button handlers.
    void SaveClick();
    void OpenClick();
    void CompareClick();
    void WriteClick();
    void CancelClick();

    // Opens a file by its path (what "Открыть файл" does once it has one);
    // false, with the message shown, when the file cannot be used.
    bool OpenFile(const QString& path);
    // The same for a settings-file text from elsewhere (a visit in the
    // device journal); the title names it where the file's name stands.
    bool OpenText(const QString& text, const QString& title);

    QPushButton* btnSave = nullptr;     // "Сохранить настройки"
    QPushButton* btnOpen = nullptr;     // "Открыть файл"
    QPushButton* btnCompare = nullptr;  // "Сравнить"
    QPushButton* btnWrite = nullptr;    // "Записать выбранное"
    QPushButton* btnCancel = nullptr;   // "Отменить"
    QLabel* fileLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* progressLabel = nullptr;
    QTreeWidget* groupTree = nullptr;
    QLabel* resultLabel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    enum class Job { None, Save, Compare, Write };

    void OnProgress(int index, int count, SettingsGroupId group);
    void OnFinished();
    void FinishSave();
    void FinishCompare();
    void FinishWrite();
    void ShowGroups();
    void ShowFileLabel();
    void FollowState();
    // Reads the device's settings for a save or a compare, telling so.
    void StartReading(Job job, const QString& message);
    void SetResult(const QString& text, bool error);
    bool Load(const QByteArray& bytes, QString error, const QString& name, const QString& shownAs);

    RzkLink& link_;
    TBackupSession* session_ = nullptr;
    Job job_ = Job::None;
    QString savePath_;
    QString filePath_;
    std::optional<SettingsSnapshot> file_;
    std::optional<SettingsSnapshot> device_;
    std::vector<GroupWriteResult> results_;  // the last write's, shown until the next job
    bool filling_ = false;
};

// Adds the entry "Резервная копия настроек..." to the "Сервис" menu; what it
// opens is joined by the composition root.
QAction* AddBackupAction(QMenu* menu);

}  // namespace rzk

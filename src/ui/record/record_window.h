#pragma once
// "Отчёт": the window of the commissioning record, opened from the main
// window's "Сервис" menu. It shows the record as it stands, reads the
// device's settings at the end of the session (at once when it opens with the
// port open and something was written since the last such read), takes the
// engineer's note and saves the record as an HTML page or as a PDF for A4
// (asking before it replaces a file). The record lasts until the user starts
// a new one here, or says so when another device answers on the port.
// The same menu holds the option that starts a record on "Пуск".
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;

namespace rzk {

class TRecordKeeper;

class TRecordWindow : public QWidget {
    Q_OBJECT
public:
    // Adds "Отчёт…" and the option to the main window's "Сервис" menu; a
    // window of its own above parent.
    TRecordWindow(TRecordKeeper& keeper, QMenu* serviceMenu, QWidget* parent);

    // Saving to a chosen file (the buttons ask for it first). False after an
    // error, which the alerts service has shown.
    bool SaveHtml(const QString& path);
    bool SavePdf(const QString& path);

    // The page shown again (the note and the record as they stand).
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TakeNote();
    void UpdateButtons();
    QString AskFileName(const QString& filter, const QString& suffix);
    // The file copy of the record, with the note as it stands, through one of
    // the two writers (SaveRecordHtml, SaveRecordPdf).
    bool SaveWith(bool (*save)(const QString& html, const QString& path, QString* error), const QString& path);

    TRecordKeeper& keeper_;
    QAction* reportAction_ = nullptr;
    QAction* optionAction_ = nullptr;
    QLabel* summary_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QTextBrowser* preview_ = nullptr;
    QPushButton* readFinal_ = nullptr;
    QPushButton* newRecord_ = nullptr;
    QPushButton* saveHtml_ = nullptr;
    QPushButton* savePdf_ = nullptr;
};

}  // namespace rzk

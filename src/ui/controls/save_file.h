#pragma once
// Saving a text to a file the user chooses. The question goes through one
// place, so tests install the answer (SaveFileAnswer) and no test waits on
// a modal dialog.
#include <QString>

#include <functional>

class QIODevice;
class QWidget;

namespace rzk {

// Asks where to save: the file dialog, or the answer a test installed. An
// empty result means the user cancelled. The suggested name is placed in the
// user's home folder; the filter names the files offered (empty: text files).
// With dialogAsksReplace false the dialog does not ask about an existing
// file: the caller asks about the name it finally writes.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                        const QString& filter = QString(), bool dialogAsksReplace = true);

// Writes the text in UTF-8, replacing the file. On failure the reason goes to
// the application's error box (Alerts) and the result is false.
bool SaveTextFile(const QString& path, const QString& text, QWidget* parent = nullptr);

// Writes the file through `write`, which streams the content into the device
// piece by piece and returns false when a write fails. The file is replaced
// only when everything was written; on failure the reason goes to the
// application's error box and the result is false.
bool SaveFileBy(const QString& path, const std::function<bool(QIODevice&)>& write, QWidget* parent = nullptr);

// Answers every question with the given path for the lifetime of the object
// (an empty path: the user cancels), and counts the questions.
class SaveFileAnswer {
public:
    explicit SaveFileAnswer(QString path);
    ~SaveFileAnswer();
    SaveFileAnswer(const SaveFileAnswer&) = delete;
    SaveFileAnswer& operator=(const SaveFileAnswer&) = delete;

    int Asked() const { return asked_; }
    QString LastSuggestion() const { return lastSuggestion_; }

private:
    friend QString AskSaveFileName(QWidget*, const QString&, const QString&, const QString&, bool);
    QString path_;
    int asked_ = 0;
    QString lastSuggestion_;
    SaveFileAnswer* previous_;
};

}  // namespace rzk

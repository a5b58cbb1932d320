/*
 * Routes the save question either to the file dialog or to the innermost installed SaveFileAnswer.
 * Files are written through QSaveFile, so the target is replaced only after a complete write.
 */
#include "ui/controls/save_file.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>

#include "ui/controls/alerts.h"

namespace rzk {

namespace {
// The innermost installed answer. Each SaveFileAnswer keeps the one it hides and restores it on
// destruction, so answers nest like a stack.
SaveFileAnswer* g_answer = nullptr;
}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedName, const QString& filter,
                        bool dialogAsksReplace)
{
    if (g_answer) {
        ++g_answer->asked_;
        g_answer->lastSuggestion_ = suggestedName;
        return g_answer->path_;
    }
    return QFileDialog::getSaveFileName(
        parent, caption, QDir::home().filePath(suggestedName),
        filter.isEmpty() ? QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)") : filter, nullptr,
        dialogAsksReplace ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

bool SaveTextFile(const QString& path, const QString& text, QWidget* parent)
{
    const QByteArray bytes = text.toUtf8();
    return SaveFileBy(
        path, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); }, parent);
}

bool SaveFileBy(const QString& path, const std::function<bool(QIODevice&)>& write, QWidget* parent)
{
    QSaveFile file(path);
    // Short-circuit order: write runs only on an opened file, and commit, which replaces the
    // target, runs only after write reports success. Otherwise the unfinished file is dropped with
    // the QSaveFile.
    if (file.open(QIODevice::WriteOnly) && write(file) && file.commit())
        return true;
    Alerts::ApplicationError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, file.errorString()), parent);
    return false;
}

SaveFileAnswer::SaveFileAnswer(QString path) : path_(std::move(path)), previous_(g_answer)
{
    g_answer = this;
}

SaveFileAnswer::~SaveFileAnswer()
{
    g_answer = previous_;
}

}  // namespace rzk

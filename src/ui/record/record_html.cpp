#include "ui/record/record_html.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextOption>

#include "protocol/program_title.h"

namespace rzk {

namespace {

QString CannotWrite(const QString& path)
{
    return QStringLiteral("Не удалось записать файл %1").arg(QFileInfo(path).fileName());
}

}  // namespace

bool SaveRecordPdf(const QString& html, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = CannotWrite(path);
        return false;
    }
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9.5);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setHtml(html);
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        // The document keeps 2 cm free on every side itself and numbers the
        // pages in the bottom margin: the writer adds none of its own.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Протокол пусконаладки РЗК"));
        writer.setCreator(QString::fromUtf8(kProgramTitle));
        document.print(&writer);
    }  // the writer finishes the file when it goes
    if (file.error() == QFileDevice::NoError && file.size() > 0 && file.commit())
        return true;
    file.cancelWriting();
    if (error)
        *error = CannotWrite(path);
    return false;
}

}  // namespace rzk

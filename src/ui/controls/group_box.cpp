#include "ui/controls/group_box.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace rzk {

namespace {
// The frame picture the toolkit's own style (Fusion) draws a group with, read
// once as the PNG it is. Read without its format named, as the style reads
// it, the toolkit first offers the file to every picture plugin on the
// machine (JPEG, GIF, icons...), loading each while the first group is
// drawn. Read here, it goes into the toolkit's picture cache under the name
// the style looks for: "qt_pixmap", the path, then the file's time, size and
// the picture kind, each as the hex digits of its bytes (low digit first).
// Should another toolkit version name it otherwise, or another style draw
// the groups, the style reads its picture itself, as before.
void ReadFramePicture()
{
    static const bool read = [] {
        const QString path = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull())
            return false;
        const QFileInfo info(path);
        QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath();
        const auto hex = [&key](auto value) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
            for (std::size_t i = 0; i < sizeof value; ++i) {
                key += QLatin1Char("0123456789abcdef"[bytes[i] & 0xf]);
                key += QLatin1Char("0123456789abcdef"[bytes[i] >> 4]);
            }
        };
        hex(static_cast<uint>(info.lastModified().toSecsSinceEpoch()));
        hex(static_cast<quint64>(info.size()));
        hex(static_cast<uint>(0));  // a pixmap (not a bitmap)
        return QPixmapCache::insert(key, QPixmap::fromImage(image));
    }();
    (void)read;
}
}  // namespace

TsGroupBox::TsGroupBox(QWidget* parent) : QGroupBox(parent) {}

TsGroupBox::TsGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QFont TsGroupBox::TitleFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

void TsGroupBox::paintEvent(QPaintEvent*)
{
    // The frame and title as the style draws them, with the title's metrics
    // and painter font made bold; the children keep the group's font.
    ReadFramePicture();
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QFont bold = TitleFont();
    option.fontMetrics = QFontMetrics(bold);
    painter.setFont(bold);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

}  // namespace rzk

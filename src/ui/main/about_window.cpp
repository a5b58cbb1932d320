/*
 * Builds the fixed-size about dialog from two bold, descriptive-coloured plain-text labels and a
 * close button, all placed at absolute positions.
 */
#include "ui/main/about_window.h"

#include <QLabel>
#include <QPushButton>

#include "protocol/program_title.h"
#include "ui/controls/geometry.h"

namespace rzk {

namespace {
const char* const kAboutText =
    "Программа \"ПрогРЗК\" предназначена для начального \r\nпрограммирования РЗК32, РЗК1 и РЗК65. ";

QLabel* DescriptiveLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DescriptiveColor());
    label->setPalette(palette);
    // Plain text keeps the label from reading the captions as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}
}  // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("О программе"));
    // The size is fixed because every child is placed by absolute geometry rather than by a
    // layout.
    setFixedSize(520, 254);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);

    // A label breaks its lines at LF; the CR of the CR LF pair has no glyph.
    sLabel1 = DescriptiveLabel(this, QString::fromUtf8(kAboutText).remove(QLatin1Char('\r')));
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setGeometry(24, 24, 472, 60);
    sLabel2 = DescriptiveLabel(this, QString::fromUtf8(kProgramTitle));
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    sLabel2->setGeometry(24, 110, 472, 60);

    sButton1 = new QPushButton(QStringLiteral("Закрыть"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setGeometry(210, 200, 100, 27);
    // Accept closes the dialog, ending a modal exec with the accepted result.
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace rzk

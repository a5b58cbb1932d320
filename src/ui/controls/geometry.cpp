#include "ui/controls/geometry.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

#include "ui/controls/group_box.h"
#include "ui/controls/radio_group.h"

namespace rzk {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                    const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

TsGroupBox* Group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* group = new TsGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    return group;
}

TsRadioGroup* RadioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items,
                         const QRect& geometry)
{
    auto* group = new TsRadioGroup(title, items, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    return group;
}

QColor DescriptiveColor()
{
    return QColor(2, 48, 68);
}

}  // namespace rzk

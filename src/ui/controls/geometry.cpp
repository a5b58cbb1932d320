/*
 * Each helper creates one control as a child of parent, gives it its designer objectName and fixed
 * geometry, and returns it. The parent owns what is made and deletes it with itself.
 * ExcludeEachOther wires two existing check boxes so that at most one stays checked.
 */
#include "ui/controls/geometry.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QPushButton>

#include "ui/controls/group_box.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/radio_group.h"

namespace rzk {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                    const QString& hint)
{
    // The caller keeps only a pointer; the button lives as long as its parent.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    // In a dialog, an auto-default button becomes the default one while it has focus.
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

TsMaskEdit* MaskEdit(QWidget* parent, const char* name, const QString& mask, const QRect& geometry)
{
    auto* edit = new TsMaskEdit(mask, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    return edit;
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

void ExcludeEachOther(QCheckBox* first, QCheckBox* second)
{
    // Connects both ways, each box to the other. Checking first emits toggled(true), which
    // unchecks second; second's toggled(false) then does nothing, so the two signals never chase
    // each other.
    for (auto [box, other] : {std::pair{first, second}, std::pair{second, first}})
        QObject::connect(box, &QCheckBox::toggled, other, [other = other](bool checked) {
            if (checked)
                other->setChecked(false);
        });
}

}  // namespace rzk

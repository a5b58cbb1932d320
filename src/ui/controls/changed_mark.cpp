#include "ui/controls/changed_mark.h"

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QTableWidgetItem>
#include <QVariant>
#include <QWidget>

namespace rzk {

namespace {
const char* const kProperty = "changed";
QColor ChangedGround()
{
    return QColor(255, 244, 190);
}
}  // namespace

void SetChangedMark(QWidget* field, bool changed)
{
    if (HasChangedMark(field) == changed)
        return;
    field->setProperty(kProperty, changed);
    QPalette palette = field->palette();
    if (changed) {
        palette.setColor(QPalette::Base, ChangedGround());
        palette.setColor(QPalette::Button, ChangedGround());
        field->setPalette(palette);
    } else {
        // Back to what the parent gives.
        field->setPalette(QPalette());
    }
}

bool HasChangedMark(const QWidget* field)
{
    return field->property(kProperty).toBool();
}

void SetChangedMark(QTableWidgetItem* cell, bool changed)
{
    // A cell that bears the mark asked for is left alone: every change of a
    // cell's data is a change of the grid's model, which the grid redraws
    // (an unmarked cell at first has neither the mark nor a background).
    if (cell->data(Qt::UserRole).toBool() == changed)
        return;
    cell->setData(Qt::UserRole, changed);
    cell->setBackground(changed ? QBrush(ChangedGround()) : QBrush());
}

}  // namespace rzk

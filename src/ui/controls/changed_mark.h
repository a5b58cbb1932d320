#pragma once
// The mark of a field that the user changed and has not written yet: a pale
// yellow ground and the dynamic property "changed". A refresh from the device
// leaves marked fields as the user left them.
class QTableWidgetItem;
class QWidget;

namespace rzk {

void SetChangedMark(QWidget* field, bool changed);
bool HasChangedMark(const QWidget* field);

// The same mark on one cell of a grid.
void SetChangedMark(QTableWidgetItem* cell, bool changed);

}  // namespace rzk

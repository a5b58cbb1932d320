#pragma once
// The main window's device-table panel ("Конфигурация"): the grid of units
// attached to the device's bus (a header and 32 rows), the buttons that add,
// edit and delete a row, the editor panel sPanel14, and the table write.
//
// While the editor panel is shown, the grid and the group's other buttons
// take no input: "OK" or "Отмена" ends the edit first, so an edit always
// lands on the row it was opened for.
//
// Rows that differ from the device's table as last read or written are marked
// as changed; a table reply that is not the user's own "Прочитать данные"
// leaves a changed (or open) table as the user left it. The device's table
// still reaches the other windows: every table reply goes into the link's
// device state.
#include <QObject>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

#include "link/reply_targets.h"
#include "protocol/device_table.h"

class QComboBox;
class QFrame;
class QPushButton;
class QTableWidget;

namespace rzk {

class DeviceLink;
class TsGroupBox;
class TsMaskEdit;

class TDeviceTablePanel : public QObject, public DeviceTableReplies {
    Q_OBJECT
public:
    TDeviceTablePanel(QWidget* form, DeviceLink& link);

    // Empties rows 1-32 and the editor, refills the type and speed boxes.
    void Clear();
    void HideEditor();

    // The last row (1-32) that holds a device, 0 when none does.
    int LastDeviceRow() const;
    // The grid differs from the device's table, or the editor is open.
    bool Changed() const;
    int SelectedRow() const { return selectedRow_; }
    bool Adding() const { return adding_; }

    void StringGrid1SelectCell(int row);
    void sButton10Click();
    void sButton9Click();
    void sButton11Click();
    void sButton12Click();
    void sButton8Click();
    void sButton7Click();
    void ParseDeviceTable(const std::string& frame) override;
    void DeviceTableWritten() override;

    TsGroupBox* sGroupBox4 = nullptr;  // "Конфигурация"
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* sButton8 = nullptr;
    QPushButton* sButton9 = nullptr;
    QPushButton* sButton10 = nullptr;
    QPushButton* sButton7 = nullptr;
    QFrame* sPanel14 = nullptr;
    QComboBox* sComboBox3 = nullptr;
    QComboBox* sComboBox4 = nullptr;
    TsMaskEdit* sMaskEdit8 = nullptr;
    QPushButton* sButton11 = nullptr;
    QPushButton* sButton12 = nullptr;

private:
    using Rows = std::array<QStringList, kMaxDevices>;  // rows 1-32, four cells each

    void BuildEditor();
    void ShowEditor();
    void UpdateInput();
    void UpdateMarks();
    QString Cell(int row, int col) const;
    void SetCell(int row, int col, const QString& text);
    bool IsDeviceRow(int row) const;
    Rows Shown() const;
    Rows RowsOf(const std::vector<DeviceRecord>& records) const;

    QWidget* form_;
    DeviceLink& link_;
    int selectedRow_ = 0;
    bool adding_ = false;
    Rows device_;   // as last read from or written to the device
    Rows writing_;  // what the last table write sent
    bool writeSent_ = false;
};

}  // namespace rzk

#pragma once
// What several windows show of the device, held once by the link: the five
// telephone numbers and the table of attached units as the device last sent
// them, and the decimal-point position of its sensor values. The main
// window's panels and the sensor pages, which read the replies, write it; a
// window reads it when it is created and follows its signals, so a window
// created after a read shows what that read brought.
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "protocol/device_table.h"
#include "protocol/phones.h"
#include "protocol/tagged_block.h"

namespace rzk {

class DeviceState : public QObject {
    Q_OBJECT
public:
    // The decimal point is kept in the link's shared settings, where the
    // dispatch reads it.
    explicit DeviceState(SharedSettings& shared, QObject* parent = nullptr);

    // Number 1-5 (index 0-4): its ten digits as the device sent them, nothing
    // while no telephone reply has brought it.
    std::optional<QString> Number(int index) const;
    // A telephone reply brought number index (0-4); an index outside is
    // ignored. NumberRead follows every time, the same digits again included.
    void SetNumber(int index, const QString& digits);

    // The attached units as the last table reply brought them (none before).
    const std::vector<DeviceRecord>& Table() const { return table_; }
    // A table reply arrived; TableRead follows every time.
    void SetTable(std::vector<DeviceRecord> records);

    // The position of the decimal point in the sensor unit's values, -1 while
    // it is not known.
    int DecimalPoint() const { return shared_.decimalPoint; }
    // DecimalPointChanged follows when the position differs from before.
    void SetDecimalPoint(int position);

signals:
    void NumberRead(int index, const QString& digits);
    void TableRead(const std::vector<rzk::DeviceRecord>& records);
    void DecimalPointChanged(int position);

private:
    SharedSettings& shared_;
    std::array<std::optional<QString>, kPhoneCount> numbers_{};
    std::vector<DeviceRecord> table_;
};

}  // namespace rzk

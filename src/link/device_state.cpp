/*
 * Stores the device's telephone numbers, unit table and decimal point for the link. Each setter
 * checks its input and then emits a signal, so windows that are already open follow the change.
 */
#include "link/device_state.h"

namespace rzk {

DeviceState::DeviceState(SharedSettings& shared, QObject* parent) : QObject(parent), shared_(shared) {}

std::optional<QString> DeviceState::Number(int index) const
{
    // Only indexes 0-4 are valid. An index outside that range reads as nothing, just like a number
    // no reply has brought yet.
    if (index < 0 || index >= kPhoneCount)
        return std::nullopt;
    return numbers_[static_cast<std::size_t>(index)];
}

void DeviceState::SetNumber(int index, const QString& digits)
{
    if (index < 0 || index >= kPhoneCount)
        return;
    numbers_[static_cast<std::size_t>(index)] = digits;
    emit NumberRead(index, digits);
}

void DeviceState::SetTable(std::vector<DeviceRecord> records)
{
    table_ = std::move(records);
    emit TableRead(table_);
}

void DeviceState::SetDecimalPoint(int position)
{
    // Only a change is stored and signalled. Setting the same position twice emits
    // DecimalPointChanged once.
    if (shared_.decimalPoint == position)
        return;
    shared_.decimalPoint = position;
    emit DecimalPointChanged(position);
}

}  // namespace rzk

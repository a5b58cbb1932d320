#pragma once
// TForm5: drainage-mode settings (block "brn"), active settings window number
// 3. Its SMS-recipient labels follow the telephone-number replies and its list
// of attached "Кордак 3м" units the device-table replies.
#include <string>
#include <vector>

#include "protocol/device_table.h"
#include "ui/main/reply_targets.h"
#include "ui/settings/settings_window.h"

class QListWidget;

namespace rzk {

class TForm5 : public TSmsNumbersWindow, public DrainageReplies {
    Q_OBJECT
public:
    explicit TForm5(RzkLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 3.
    void ParseDrainageBlock(const std::string& frame) override;

    // A device-table reply: while the window is shown, the list holds one
    // unchecked item per unit of type 0.
    void SetUnitList(const std::vector<DeviceRecord>& records);

    // One checkable item per attached "Кордак 3м" unit.
    QListWidget* sCheckListBox1 = nullptr;
};

}  // namespace rzk

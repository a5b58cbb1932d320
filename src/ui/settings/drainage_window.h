#pragma once
// TForm5: drainage-mode settings (block "brn"), active settings window number
// 3. Its SMS-recipient labels and its list of attached "Кордак 3м" units are
// written by the main window (telephone-number and device-table replies).
#include <string>

#include "ui/settings/settings_window.h"

class QListWidget;

namespace rzk {

class TForm5 : public TSmsNumbersWindow {
    Q_OBJECT
public:
    explicit TForm5(RzkLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 3.
    void ParseDrainageBlock(const std::string& frame);

    // One checkable item per attached "Кордак 3м" unit.
    QListWidget* sCheckListBox1 = nullptr;
};

}  // namespace rzk

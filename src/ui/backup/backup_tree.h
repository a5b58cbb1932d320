#pragma once
// The backup window's tree: a row for each settings group with its fields
// below, the file's value beside the device's, what differs, what a write
// came to, and the values the field rules would not let be written. Every
// text from a file or a device is shown as plain text and cut to a length
// that paints quickly.
#include <QString>

#include <string_view>
#include <vector>

#include "link/backup_session.h"
#include "protocol/settings_file.h"

class QTreeWidget;

namespace rzk {

enum BackupColumn { kName = 0, kFileValue, kDeviceValue, kVerdict };

// A value shown in a cell: past this many characters the rest is left out
// behind an ellipsis.
inline constexpr int kShownValueChars = 200;
// A value in a tooltip, which is laid out only when it appears.
inline constexpr int kToolTipValueChars = 1000;

// Device bytes (Windows-1251) cut to `limit` characters, "…" marking a cut.
QString ShownWire(std::string_view bytes, int limit = kShownValueChars);
// A tooltip that shows the text as it is (a tooltip takes markup otherwise).
QString PlainToolTip(const QString& text);

struct BackupTreeContent {
    const SettingsSnapshot* file = nullptr;                  // the file shown, if any
    const SettingsSnapshot* device = nullptr;                // the device as read, if it was
    const std::vector<GroupWriteResult>* results = nullptr;  // the last write's
    std::vector<SettingsGroupId> ticked;                     // kept ticked
};

// Fills the tree anew: one top-level row per group, in AllSettingsGroups order.
void FillBackupTree(QTreeWidget& tree, const BackupTreeContent& content);

}  // namespace rzk

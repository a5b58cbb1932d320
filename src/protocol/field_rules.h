#pragma once
// The rules a value must meet to leave for the device, kept once for every
// writer: the settings windows, the backup's write of a saved file and the
// command line all check a value here before it is built into a command.
#include <string>
#include <string_view>

#include "protocol/settings_file.h"

namespace rzk {

// Why `value` cannot be written as field `field` of group `id` (one Russian
// phrase, e.g. "содержит «<»"), empty when it can be written.
std::string FieldWriteProblem(SettingsGroupId id, std::string_view field, std::string_view value);

}  // namespace rzk

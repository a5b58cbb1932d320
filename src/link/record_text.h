#pragma once
// The texts of the commissioning record as its page shows them. Everything
// from the device, the cable or the user is plain text on the page: escaped,
// every control character shown as a visible mark ("\x00", "\x98") and never
// passed on raw; a value is cut with an ellipsis where the page would grow
// without bound; the FTP password, and the password of the operator's GPRS
// profile, are never printed.
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/settings_file.h"

namespace rzk {

// Which copy of the page is made.
enum class RecordCopy {
    Preview,  // the report window: every value cut to kShownValueChars characters
    File,     // the saved page: a value whole up to kWholeValueBytes bytes, a longer one cut as in the preview
};

inline constexpr std::size_t kShownValueChars = 200;
inline constexpr std::size_t kWholeValueBytes = 512;

// What the page shows instead of a password.
QString HiddenMark();

// A text of the program or of the engineer (already a QString) for the page:
// escaped, control characters visible; with lines, each line feed a break.
QString PlainHtml(const QString& text, bool lines = false);

// A device text (Windows-1251 bytes) for the page: decoded, cut as the copy
// wants, escaped, control characters visible, each CR a line break.
QString WireHtml(std::string_view bytes, RecordCopy copy);

// The value of a field of a settings group as WireHtml, with the FTP block's
// secrets hidden: the password, the password parts of the GPRS profile, and
// in any of its values what the device would read as the password or the
// profile after their tag.
QString FieldValueHtml(SettingsGroupId group, std::string_view name, std::string_view value, RecordCopy copy);

// A command the program wrote (Windows-1251, without checksum and LF). A
// settings block is shown field by field as the device reads it (each tag's
// value as the device's parser cuts it out, in the order they stand), with
// the secrets hidden; every other command as one value.
QString CommandHtml(std::string_view command, RecordCopy copy);

// Byte ranges [first, second) of a text.
using ByteSpans = std::vector<std::pair<std::size_t, std::size_t>>;

// The password values inside a GPRS profile text ("key=value" pairs
// separated by ";", blanks allowed before a key): the ranges of the values
// whose key is "password" (or "pass", "pwd"), in any letter case. A part
// that is no pair belongs to the value before it, so a password holding ";"
// stays hidden whole.
ByteSpans ProfileSecrets(std::string_view profile);

}  // namespace rzk

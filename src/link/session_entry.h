#pragma once
// A commissioning session's record as an entry of the device register: the
// texts in display form (UTF-8), the settings in the settings-file format,
// the checks as lines. The window and the headless program both hand their
// sessions over through here.
#include <QString>

#include <string>

#include "register/register_entry.h"

namespace rzk {

struct SessionRecord;

// What the record itself does not know.
struct SessionEntryContext {
    QString uuid;  // the same for every revision of one session
    int revision = 0;
    QString engineer;  // empty: the desktop user
    QString site;
    QString adapter;  // the adapter's identity as the engineer reads it
};

// Whether a record is worth an entry: the session began and the device
// answered (its version, or some settings read) or something was written.
bool SessionWorthKeeping(const SessionRecord& record);

// The entry. A session with more writes than an entry holds keeps the last
// ones and says in its note how many went before.
RegisterEntry SessionEntry(const SessionRecord& record, const SessionEntryContext& context);

// The identity of the USB adapter behind a port, as a line of text; empty
// when the port is no USB adapter.
QString PortAdapter(const std::string& port);

}  // namespace rzk

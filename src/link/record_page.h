#pragma once
// The commissioning record as a page: an HTML text that reads well in a
// browser and prints on A4. Device texts are decoded from Windows-1251 here;
// nothing else is converted. The file is written whole or not at all: an
// existing file is replaced only by a complete new one. Qt Core only, so the
// headless program writes the same page the record window shows; the PDF is
// the record window's (ui/record/record_html.h).
#include <QString>

#include "link/record_text.h"
#include "protocol/clock.h"

namespace rzk {

struct SessionRecord;

// The whole page (UTF-8 when saved), made at the given time; the copy
// decides how much of a long value it shows.
QString RecordHtml(const SessionRecord& record, const LocalTime& madeAt, RecordCopy copy = RecordCopy::File);

// The page saved as an HTML file (UTF-8). False, with one Russian sentence in
// error, when the file cannot be written.
bool SaveRecordHtml(const QString& html, const QString& path, QString* error = nullptr);

}  // namespace rzk

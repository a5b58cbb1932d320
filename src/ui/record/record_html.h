#pragma once
// The commissioning record as a page: an HTML text that reads well in a
// browser and printed on A4 (through Qt's text document for the PDF), and the
// PDF itself. Device texts are decoded from Windows-1251 here; nothing else
// is converted. Both files are written whole or not at all: an existing file
// is replaced only by a complete new one.
#include <QString>

#include "protocol/clock.h"
#include "ui/record/record_text.h"

namespace rzk {

struct SessionRecord;

// The whole page (UTF-8 when saved), made at the given time; the copy
// decides how much of a long value it shows.
QString RecordHtml(const SessionRecord& record, const LocalTime& madeAt, RecordCopy copy = RecordCopy::File);

// The page printed to a PDF file on A4 through Qt's printer. False, with one
// Russian sentence in error, when the file cannot be written.
bool SaveRecordPdf(const QString& html, const QString& path, QString* error = nullptr);

// The page saved as an HTML file (UTF-8). False, with one Russian sentence in
// error, when the file cannot be written.
bool SaveRecordHtml(const QString& html, const QString& path, QString* error = nullptr);

}  // namespace rzk

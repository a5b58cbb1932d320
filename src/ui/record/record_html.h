#pragma once
// The commissioning record's page (link/record_page.h) printed to PDF on A4
// through Qt's text document and printer.
#include <QString>

#include "link/record_page.h"

namespace rzk {

// The page printed to a PDF file on A4 through Qt's printer. False, with one
// Russian sentence in error, when the file cannot be written.
bool SaveRecordPdf(const QString& html, const QString& path, QString* error = nullptr);

}  // namespace rzk

#pragma once
// The coloured message log: one paragraph per line in Verdana 10 pt.
#include <QColor>
#include <QString>

class QTextEdit;

namespace rzk {

// Appends `text` as a new line at the end of `pane` in `color`, Verdana,
// 10 points, and scrolls so that the line is visible. CR and LF characters at
// the start of the text are removed; an empty text adds an empty line; line
// breaks inside the text start further lines. The text is shown literally
// (never read as markup).
void AppendLogLine(QTextEdit* pane, const QString& text, const QColor& color);

}  // namespace rzk

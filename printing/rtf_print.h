#pragma once
// Body templates as Word and WordPad save them: RTF read into a
// QTextDocument, and the [#name#] marks filled in the document's text.

#include "engine/outcome.h"
#include <QByteArray>
#include <QMap>
#include <QString>

class QTextDocument;

namespace manudesk {

// Reads RTF into `doc` (replacing its contents): text in the font's code
// page (\fcharset, else \ansicpg) or as \uN, paragraphs and line breaks,
// tabs, bold, italic, underline, strike-through, font and size, colours,
// alignment, indents and paragraph spacing. Destinations we do not know
// (\*, tables of styles, headers, pictures, field instructions) are left
// out. False when the bytes are not RTF.
Outcome read_rtf(const QByteArray &rtf, QTextDocument &doc);

// A body template file: RTF when it starts as one, else plain text (UTF-8
// or GBK). False when the file cannot be read.
Outcome read_body_document(const QString &path, QTextDocument &doc);

// Replaces every "[#name#]" whose name has a value, also when the mark is
// spread over runs of different formats; the value takes the format of the
// mark's first character. Unknown marks stay.
void fill_placeholders(QTextDocument &doc, const QMap<QString, QString> &values);

} // namespace manudesk

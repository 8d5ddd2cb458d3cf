/*
 * Runs pdftotext on the first page and pdfinfo on the file, and turns their output into a Page
 * that texts can be looked up in. read() reports failure through ok and error, so a caller checks
 * ok before using the size or the words. find() works on the words already collected and starts no
 * program.
 */
#pragma once
// Reads back a printed PDF: the first page's size and where its words sit,
// in millimetres from the page's top left corner (pdftotext -bbox, from
// poppler-utils).

#include <QFile>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <optional>

namespace pdf_probe {

struct Word {
    QString text;
    QRectF mm;
};

// ok turns true at the very end of read(). pages can still be 0 then, when pdfinfo did not run or
// gave no count.
struct Page {
    bool ok = false;
    QString error;
    QSizeF size_mm;
    QList<Word> words;
    int pages = 0;
};

// A point is 1/72 inch and an inch is 25.4 mm, so an A4 width of 595 pt gives about 209.9 mm.
inline double pt_to_mm(double pt)
{
    return pt * 25.4 / 72.0;
}

inline QString unescape(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // Must come last: "&amp;lt;" stands for the text "&lt;", and replacing the ampersand first
    // would turn it into "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

inline Page read(const QString &pdf)
{
    Page page;
    if (!QFile::exists(pdf)) {
        page.error = QStringLiteral("no file %1").arg(pdf);
        return page;
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    // Also false when the program could not be started, so a missing pdftotext ends here too.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        page.error =
            QStringLiteral("pdftotext failed (install poppler-utils): ") + QString::fromUtf8(p.readAllStandardError());
        return page;
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression page_re(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    const auto pm = page_re.match(html);
    if (!pm.hasMatch()) {
        page.error = QStringLiteral("no page in ") + pdf;
        return page;
    }
    page.size_mm = QSizeF(pt_to_mm(pm.captured(1).toDouble()), pt_to_mm(pm.captured(2).toDouble()));
    static const QRegularExpression word_re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = word_re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
        page.words.append({unescape(m.captured(5)),
                           QRectF(QPointF(pt_to_mm(x0), pt_to_mm(y0)), QPointF(pt_to_mm(x1), pt_to_mm(y1)))});
    }
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (info.waitForFinished(60000)) {
        static const QRegularExpression pages_re(QStringLiteral("Pages:\\s+(\\d+)"));
        page.pages = pages_re.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
    }
    page.ok = true;
    return page;
}

// Where a text sits: the words of one line that together hold it (a text
// with gaps may come out as several words).
inline std::optional<QRectF> find(const Page &page, const QString &text)
{
    // Words are joined without gaps below, so the spaces go from the wanted text as well.
    QString wanted = text;
    wanted.remove(QLatin1Char(' '));
    for (const Word &first : page.words) {
        QList<Word> line;
        for (const Word &w : page.words)
            if (qAbs(w.mm.top() - first.mm.top()) < 1.0)
                line.append(w);
        // Puts the words in reading order, which the joining of neighbours depends on.
        std::sort(line.begin(), line.end(), [](const Word &a, const Word &b) { return a.mm.left() < b.mm.left(); });
        // Every run of adjacent words of the line.
        for (int i = 0; i < line.size(); ++i) {
            QString joined;
            QRectF box;
            for (int j = i; j < line.size(); ++j) {
                joined += line[j].text;
                box = box.isNull() ? line[j].mm : box.united(line[j].mm);
                // A prefix is enough: looking for "Total" accepts the word "Total:", and the box
                // then covers the whole word. For "AB 12" the words "AB" and "12" join to "AB12"
                // and their boxes are united.
                if (joined.startsWith(wanted))
                    return box;
                if (!wanted.startsWith(joined))
                    break;
            }
        }
    }
    return std::nullopt;
}

} // namespace pdf_probe

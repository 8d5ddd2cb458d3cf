/*
 * Finds the form files for reports and names the numbered output files of a batch.
 */
#include "printing/report_files.h"

#include "engine/settings.h"

#include <QDir>
#include <QFileInfo>

// The shipped templates are resources of this static library.
static void init_printing_qrc()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stands outside manudesk.
    Q_INIT_RESOURCE(printing);
}

namespace manudesk {

void init_printing_resources()
{
    static const bool done = [] {
        init_printing_qrc();
        return true;
    }();
    (void)done;
}

QString report_folder()
{
    const QString dir = QDir(data_dir()).filePath(QStringLiteral("report"));
    QDir().mkpath(dir);
    return dir;
}

QString report_template_path(const QString &file_name)
{
    init_printing_resources();
    const QString clean = clean_file_name(file_name);
    const QString own = QDir(report_folder()).filePath(clean);
    // With an empty name the path would be the folder itself, which exists, hence the first test.
    // The built-in path is not checked; a missing form shows up when it is loaded.
    if (!clean.isEmpty() && QFileInfo::exists(own))
        return own;
    return QStringLiteral(":/printing/report/") + clean;
}

QString numbered_file_name(const QString &path, int n)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // Only the last suffix is split off: "a.v2.pdf" with 3 gives "a.v2-3.pdf", and "a" gives
    // "a-3".
    const QString name = (suffix.isEmpty() ? info.fileName() : info.completeBaseName()) + QStringLiteral("-%1").arg(n)
                       + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return QDir(info.path()).filePath(name);
}

int first_free_file_number(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    // The name is escaped so that its dots match literally. Nine digits at most always fit an int.
    const QRegularExpression numbered(
        QStringLiteral("^") + QRegularExpression::escape(base) + QStringLiteral("-(\\d{1,9})")
        + (suffix.isEmpty() ? QString() : QStringLiteral("\\.") + QRegularExpression::escape(suffix))
        + QStringLiteral("$"));
    int last = 0;
    const QStringList names = QDir(info.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = numbered.match(name);
        if (m.hasMatch())
            last = std::max(last, m.captured(1).toInt());
    }
    // Gaps are not filled: beside "a-2.pdf" and "a-7.pdf" the result is 8, and with no match it is
    // 1.
    return last + 1;
}

} // namespace manudesk

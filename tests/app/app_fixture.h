#pragma once
// The whole-program tests work on the shared test database and drive their
// windows with the shared UI driver; windows opened through the registry may
// run exec(), and these close them again.

#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QAbstractAxis>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTextEdit>

using ui_driver::close_top_levels;
using ui_driver::ModalCloser;

// Everything a window shows: its title, box, label and button texts, combo
// and list items, tab texts, headers and cells of the visible grid columns,
// and the texts of its charts.
inline QStringList shown_texts(QWidget *root)
{
    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    out << root->windowTitle();
    for (QWidget *w : widgets) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            out << e->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            out << l->text();
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            out << c->currentText();
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
        } else if (auto *t = qobject_cast<QTextEdit *>(w))
            out << t->toPlainText();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            out << p->toPlainText();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            out << g->title();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << b->text();
        else if (auto *tb = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tb->count(); ++i)
                out << tb->tabText(i);
        } else if (auto *cv = qobject_cast<QChartView *>(w)) {
            QChart *chart = cv->chart();
            if (!chart)
                continue;
            out << chart->title();
            for (QAbstractAxis *axis : chart->axes())
                if (auto *cat = qobject_cast<QBarCategoryAxis *>(axis))
                    out << cat->categories();
            for (QAbstractSeries *series : chart->series()) {
                out << series->name();
                if (auto *pie = qobject_cast<QPieSeries *>(series))
                    for (QPieSlice *slice : pie->slices())
                        out << slice->label() << QString::number(slice->value(), 'g', 15);
                if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
                    for (QBarSet *set : bars->barSets()) {
                        out << set->label();
                        for (int i = 0; i < set->count(); ++i)
                            out << QString::number(set->at(i), 'g', 15);
                    }
            }
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            // A header shows its view's headers, nothing more.
            QAbstractItemModel *m = qobject_cast<QHeaderView *>(w) ? nullptr : v->model();
            if (!m)
                continue;
            auto *table = qobject_cast<QTableView *>(v);
            for (int c = 0; c < m->columnCount(); ++c) {
                if (table && table->isColumnHidden(c))
                    continue;
                out << m->headerData(c, Qt::Horizontal).toString();
                for (int r = 0; r < m->rowCount(); ++r)
                    out << m->index(r, c).data().toString();
            }
        }
    }
    return out;
}

// The items of the named combo or list.
inline QStringList items_of(QWidget *root, const QString &name)
{
    QStringList out;
    if (auto *c = root->findChild<QComboBox *>(name))
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
    if (auto *l = root->findChild<QListWidget *>(name))
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
    return out;
}

// The texts in `shown` that contain any of `secrets`.
inline QStringList leaks(const QStringList &shown, const QStringList &secrets)
{
    QStringList out;
    for (const QString &t : shown)
        for (const QString &s : secrets)
            if (t.contains(s))
                out << s + QStringLiteral(" in \"") + t + QLatin1Char('"');
    return out;
}

// Runs app_other_client, another client in a process of its own, on the
// database file `path` (see other_client.cpp for its commands); true when
// its change was written.
inline bool other_process(const QString &path, const QStringList &args)
{
    QProcess p;
    p.start(QString::fromUtf8(OTHER_CLIENT_PATH), QStringList{path} + args);
    if (!p.waitForFinished(60000)) {
        qWarning() << "other client did not finish";
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "other client:" << QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

// A new database file `file_name` in `dir`, opened as the shared connection,
// and a second connection `other` on the same file: another client beside
// the windows under test. The file's path; empty, with the reason logged,
// when either cannot be opened.
inline QString open_beside_other_client(const QTemporaryDir &dir, const QString &file_name, const QString &other)
{
    const QString path = dir.filePath(file_name);
    if (!dir.isValid() || !test_db::create(path) || !test_db::open_shared(path))
        return {};
    manudesk::ConnectionParams p;
    p.sqlite_path = path;
    QString error;
    if (!manudesk::open_connection(other, p, &error)) {
        qWarning() << "cannot open" << path << error;
        return {};
    }
    return path;
}

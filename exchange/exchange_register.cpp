#include "exchange/exchange_register.h"

#include "exchange/custom_export_window.h"
#include "exchange/sheet_import_window.h"
#include "exchange/statistics_window.h"

#include "core/db.h"
#include "core/openers.h"
#include "core/rights.h"

namespace manudesk {

namespace {

// Modal windows close at once, without a message, when the connection is gone.
template <typename Make>
WindowOpener modal(Make make)
{
    return [make](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        auto *w = make(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->exec();
    };
}

} // namespace

void register_exchange_windows()
{
    // The journal and author imports are the administrator's from every door.
    const auto import_rule = [](ImportTarget t) {
        switch (t) {
        case ImportTarget::Journals:
            return cmd::从excel导入期刊信息;
        case ImportTarget::Authors:
            return cmd::从EXCEL导入作者;
        default:
            return QString();
        }
    };
    for (ImportTarget t : {ImportTarget::Articles, ImportTarget::Journals, ImportTarget::Authors}) {
        WindowOpeners::add(import_spec(t).window_title,
                           modal([t](QWidget *parent) { return new SheetImportWindow(t, parent); }), import_rule(t));
    }
    for (ExportTarget t : {ExportTarget::Articles, ExportTarget::Journals}) {
        WindowOpeners::add(custom_export_spec(t).window_title,
                           modal([t](QWidget *parent) { return new CustomExportWindow(t, parent); }));
    }
    WindowOpeners::add(statistics_texts(StatisticsKind::Daily).window_title, modal([](QWidget *parent) {
                           return new StatisticsWindow(StatisticsKind::Daily, parent);
                       }));
    WindowOpeners::add(statistics_texts(StatisticsKind::Profit).window_title,
                       [](QWidget *parent, const QVariantMap &) {
                           if (!SharedDatabase::ensure_open())
                               return;
                           auto *w = new StatisticsWindow(StatisticsKind::Profit, parent);
                           w->setAttribute(Qt::WA_DeleteOnClose);
                           show_window(w);
                       },
                       cmd::利润统计分析);
}

} // namespace manudesk

/*
 * Ties the door names of the exchange and statistics windows to functions that create them. Except
 * for profit analysis, they go through modal(), which checks the connection, builds the window and
 * runs it until it closes.
 */
#include "exchange/exchange_register.h"

#include "exchange/custom_export_window.h"
#include "exchange/sheet_import_window.h"
#include "exchange/statistics_window.h"

#include "desk/openers.h"
#include "engine/db.h"
#include "engine/rights.h"

#include <tuple>
#include <utility>

namespace manudesk {

namespace {

// Modal windows close at once, without a message, when the connection is gone.
template <typename Make>
WindowOpener modal(Make make)
{
    // The factory is captured by value because the opener outlives this call. The connection is
    // checked before the window is built, so no constructor runs without one.
    return [make](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        auto *w = make(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // The window is deleted once it closes, so the pointer must not be used after this call.
        w->exec();
    };
}

} // namespace

void register_exchange_windows()
{
    // The journal and author imports are the administrator's from every door.
    const QList<std::tuple<QString, ImportTarget, QString>> imports = {
        {door::从EXCEL表格导入文章信息, ImportTarget::Articles, QString()},
        {door::从EXCEL表格导入期刊信息, ImportTarget::Journals, cmd::从excel导入期刊信息},
        {door::从EXCEL表格导入作者信息, ImportTarget::Authors, cmd::从EXCEL导入作者},
    };
    for (const auto &[id, t, rule] : imports)
        WindowOpeners::add(id, modal([t](QWidget *parent) { return new SheetImportWindow(t, parent); }), rule);
    // These openers carry no rule argument; the limits on columns and manuscripts are applied when
    // the query is built.
    for (const auto &[id, t] : {std::pair{door::自定义选择导出文章信息, ExportTarget::Articles},
                                std::pair{door::自定义选择导出期刊信息, ExportTarget::Journals}}) {
        WindowOpeners::add(id, modal([t](QWidget *parent) { return new CustomExportWindow(t, parent); }));
    }
    WindowOpeners::add(door::日常征稿统计,
                       modal([](QWidget *parent) { return new StatisticsWindow(StatisticsKind::Daily, parent); }));
    // Not wrapped in modal(), since this window is shown through show_window() instead of exec();
    // the connection check is therefore repeated here.
    WindowOpeners::add(
        door::利润统计分析,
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

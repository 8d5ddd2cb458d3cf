#pragma once
// Display settings of a list window in ini/sys.ini: rows per page, the shown
// columns and the column widths per tab, the tab-strip height. Sections are
// named by the window's tag (its title) and a fixed suffix.

#include <QList>
#include <QString>

namespace manudesk {

class ListSettings {
public:
    // `path` defaults to ini/sys.ini in the per-user configuration folder.
    explicit ListSettings(const QString &tag, const QString &path = {});

    const QString &tag() const { return tag_; }
    const QString &path() const { return path_; }

    // The stored page size text, "20" when empty (for the page-size box).
    QString page_size_text() const;
    // The usable page size: 0, empty or non-numeric give 20.
    int page_size() const;
    bool save_page_size(const QString &text) const;
    // Why the page-size box's text cannot be saved ("" when it can): a size
    // the lists would not use is refused rather than stored and ignored.
    static QString page_size_refusal(const QString &text);
    static constexpr int kMaxPageSize = 100000;

    // The shown columns of a tab: bracketed names joined by ",", empty when unset.
    QString columns(const QString &tab) const;
    bool save_columns(const QString &tab, const QString &columns) const;

    // Column widths of a tab from column 0; parts that are no number read as -1.
    QList<int> widths(const QString &tab) const;
    bool save_widths(const QString &tab, const QList<int> &widths) const;

    // Tab-strip height text, "28" when empty; the usable height.
    QString tab_height_text() const;
    int tab_height() const;
    bool save_tab_height(const QString &text) const;

    // Section names.
    QString display_section() const { return tag_ + QStringLiteral("数据显示配置"); }
    QString columns_section() const { return tag_ + QStringLiteral("表单项目"); }
    QString widths_section() const { return tag_ + QStringLiteral("表单列宽配置"); }
    QString tab_section() const { return tag_ + QStringLiteral("表单顶部选项卡配置"); }

    static inline const QString kPageSizeKey = QStringLiteral("每页显示记录数");
    static inline const QString kTabHeightKey = QStringLiteral("选项卡高度");
    static constexpr int kDefaultTabHeight = 28;

private:
    QString read(const QString &section, const QString &key) const;
    bool write(const QString &section, const QString &key, const QString &value) const;

    QString tag_;
    QString path_;
};

} // namespace manudesk

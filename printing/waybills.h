#pragma once
// Courier waybill templates (a local SQLite file), the sender block kept in
// ini/jkxx.ini, and the waybill page built from both.

#include "engine/outcome.h"
#include "printing/local_store.h"
#include "printing/report_files.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace manudesk {

namespace waybill_texts {
inline const QString kManagerTitle = QStringLiteral("快递单配置管理");
inline const QString kEditorTitle = QStringLiteral("编辑快递单模板信息");
inline const QString kPrintTitle = QStringLiteral("打印快递单");
inline const QString kOpenFailed = QStringLiteral("快递单配置数据库连接失败！");
inline const QString kNameEmpty = QStringLiteral("快递单名称不能为空！");
inline const QString kNameTaken = QStringLiteral("当前要保存的快递单名称不能与系统中既有的快递单同名！");
inline const QString kAskDelete = QStringLiteral("确定要删除当前选择的快递单配置信息么？");
inline const QString kLayoutSaved = QStringLiteral("输出位置信息保存完毕，以后当前快递单都将按当前保存的信息来输出！");
inline const QString kSenderSaved = QStringLiteral("寄件人信息保存完毕，以后的快递单都将按当前保存的信息来显示！");
inline const QString kReminder =
    QStringLiteral("提醒：由于快递单样图在处理过程中可能走样，因此预览效果图仅供参考，请以实际测量尺寸为准！");
inline const QString kSenderSection = QStringLiteral("寄件信息");
inline const QString kMissing = QStringLiteral("无");
} // namespace waybill_texts

// The eight items in the order used throughout.
const QStringList &waybill_items();
// The 46 number columns: item + 左, 上, 宽, 高 (+ 字号, 字距 except 内件数量).
const QStringList &waybill_number_columns();
// The number columns of one item, in the order 左, 上, 宽, 高, 字号, 字距.
QStringList waybill_item_columns(const QString &item);

struct WaybillTemplate {
    QString number;                // 编号, K001...
    QString name;                  // 快递单名称
    int order = 0;                 // 序号
    QString picture;               // 快递单样图
    QMap<QString, double> numbers; // the 46 number columns
};

struct WaybillResult : Outcome {
    QString number; // the key written (adds)
};

// data_dir()/data/kddpz.db
QString waybill_store_path();

class WaybillStore {
public:
    explicit WaybillStore(const QString &path = waybill_store_path());
    bool is_open() const { return store_.is_open(); }
    QSqlDatabase db() const { return store_.db(); }

    // (编号, 快递单名称) of all templates by 序号, then 编号.
    QList<QPair<QString, QString>> list() const;
    std::optional<WaybillTemplate> load(const QString &number) const;
    std::optional<WaybillTemplate> load_by_name(const QString &name) const;
    // The proposed number of the next template.
    QString next_number() const;
    // The editor's save: checks the name, inserts (with a fresh key when the
    // proposed one was taken meanwhile) or updates the template `key`.
    WaybillResult save(const WaybillTemplate &t, bool adding, const QString &key, const QString &current_name);
    // The print window's save: the 46 numbers and the picture only.
    WaybillResult save_layout(const QString &key, const QMap<QString, double> &numbers, const QString &picture);
    WaybillResult remove(const QString &key);

private:
    LocalStore store_;
};

struct WaybillSender {
    QString name;    // 寄件人
    QString phone;   // 寄件电话
    QString address; // 寄件地址
};
WaybillSender load_waybill_sender();
Outcome save_waybill_sender(const WaybillSender &sender);

// What the print window puts on the form: the eight texts by report box name
// and the 46 numbers (cm, font sizes and spacing as typed).
struct WaybillPage {
    QMap<QString, QString> texts;  // report boxes: 寄件人, 寄件人地址, 寄件人电话, 收件人, ...
    QMap<QString, double> numbers; // template columns
    QString background;
};
// The report box of an item (寄件地址 is the box 寄件人地址 ...).
QString waybill_report_box(const QString &item);

// The receiver block of a manuscript: 文章标题, 收刊人, 联系电话, 寄刊地址
// (a hidden title reads "***", a hidden receiver field is empty). Empty map when there is no such manuscript.
QMap<QString, QString> read_waybill_receiver(const QSqlDatabase &db, const QString &article_number);

} // namespace manudesk

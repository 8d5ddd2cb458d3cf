#pragma once
// Waybill windows: the template manager, the template editor and the print
// window.

#include "printing/report_print.h"
#include "printing/waybills.h"

#include <QDialog>
#include <QMap>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace manudesk {

class ScaledPicture;

// The 46 number boxes (编辑框_<column>), one group per item.
class WaybillNumberBoxes {
public:
    // One group box per item, titled with the item's name.
    QWidget *make_group(const QString &item, QWidget *parent);
    void set_values(const QMap<QString, double> &numbers);
    QMap<QString, double> values() const;
    void set_read_only(bool on);
    QLineEdit *box(const QString &column) const { return boxes_.value(column); }

private:
    QMap<QString, QLineEdit *> boxes_;
};

class WaybillEditorDialog : public QDialog {
    Q_OBJECT
public:
    // `adding` and `key` are taken when the dialog opens.
    WaybillEditorDialog(bool adding, const QString &key, QWidget *parent = nullptr);
    bool saved() const { return saved_; }

private:
    void new_template();
    void pick_picture();
    void save();

    WaybillStore store_;
    bool adding_;
    QString key_;
    QString current_name_;
    bool saved_ = false;
    QLineEdit *number_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLineEdit *order_ = nullptr;
    QLineEdit *picture_ = nullptr;
    QPushButton *new_button_ = nullptr;
    WaybillNumberBoxes boxes_;
};

class WaybillManagerWindow : public QDialog {
    Q_OBJECT
public:
    explicit WaybillManagerWindow(QWidget *parent = nullptr);

private:
    void reopen();
    void fill_list();
    void show_selected();
    void add();
    void modify();
    void remove();

    std::unique_ptr<WaybillStore> store_;
    QListWidget *list_ = nullptr;
    ScaledPicture *picture_ = nullptr;
    QString selected_name_;
    QString selected_key_;
    WaybillNumberBoxes boxes_;
};

class WaybillPrintWindow : public QDialog {
    Q_OBJECT
public:
    WaybillPrintWindow(const QString &article_number, QWidget *parent = nullptr);
    // The report as the last preview built it (what 打印快递单 prints).
    const Report &report() const;

private:
    void reopen();
    void fill_list();
    void select_template();
    void build_preview();
    void pick_background();
    void save_layout();
    void save_sender();
    void print();
    void open_editor(bool adding);
    void remove_template();

    std::unique_ptr<WaybillStore> store_;
    QString article_number_;
    QString key_;
    QListWidget *list_ = nullptr;
    QMap<QString, QLineEdit *> texts_; // by report box name
    QLineEdit *background_ = nullptr;
    ReportView *view_ = nullptr;
    WaybillNumberBoxes boxes_;
};

} // namespace manudesk

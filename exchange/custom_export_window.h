#pragma once
// The two custom export windows: pick columns and their order, optionally a
// category and a keyword, and export the matching rows into a workbook.

#include "exchange/custom_export.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;

namespace manudesk {

class CustomExportWindow : public QDialog {
    Q_OBJECT
public:
    explicit CustomExportWindow(ExportTarget target, QWidget *parent = nullptr);

    // The request the export button would run (for the tests).
    CustomExportRequest request() const;
    void export_to_excel();

private:
    void fill_available();
    void move_right();
    void move_left();
    void move_within(int delta);
    void select_all();
    void update_captions();

    ExportTarget target_;
    const CustomExportSpec &spec_;
    QListWidget *available_ = nullptr;
    QListWidget *chosen_ = nullptr;
    QGroupBox *available_group_ = nullptr;
    QGroupBox *chosen_group_ = nullptr;
    QCheckBox *keyword_on_ = nullptr;
    QComboBox *field_ = nullptr;
    QLineEdit *keyword_ = nullptr;
    QComboBox *category_ = nullptr;
};

} // namespace manudesk

#pragma once
// The three spreadsheet import windows (manuscripts, journals, authors):
// one form, told apart by its target.

#include "exchange/sheet_import.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace manudesk {

class SheetImportWindow : public QDialog {
    Q_OBJECT
public:
    explicit SheetImportWindow(ImportTarget target, QWidget *parent = nullptr);

    // Handlers, public for the tests.
    void read_sheet_headers();
    void read_table_columns();
    void run_sheet_import();
    const ImportResult &last_result() const { return last_result_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void choose_file();
    void move_forward(QListWidget *from, QListWidget *to);
    void move_back(QListWidget *from, QListWidget *to);
    void move_within(QListWidget *list, int delta);
    void update_captions();
    void set_running(bool running);
    // Reads the chosen workbook off the GUI thread (cancellable), or takes
    // the last read while the file is unchanged; null (and said why) when it
    // cannot be read, the read was cancelled or the window went away.
    std::shared_ptr<const SheetReadResult> read_chosen_sheet();

    ImportTarget target_;
    const ImportSpec &spec_;
    QLineEdit *path_ = nullptr;
    QLineEdit *header_row_box_ = nullptr;
    QListWidget *sources_ = nullptr;
    QListWidget *chosen_sources_ = nullptr;
    QListWidget *columns_ = nullptr;
    QListWidget *chosen_columns_ = nullptr;
    QGroupBox *chosen_sources_group_ = nullptr;
    QGroupBox *chosen_columns_group_ = nullptr;
    QProgressBar *rows_bar_ = nullptr;
    QProgressBar *pairs_bar_ = nullptr;
    QProgressBar *columns_bar_ = nullptr;
    QPushButton *run_button_ = nullptr;
    int header_row_ = 0; // taken at the last reading of the source fields
    bool running_ = false;
    ImportResult last_result_;
    // The last read workbook and the file it came from.
    std::shared_ptr<const SheetReadResult> sheet_;
    QString sheet_path_;
    qint64 sheet_size_ = -1;
    QDateTime sheet_time_;
};

} // namespace manudesk

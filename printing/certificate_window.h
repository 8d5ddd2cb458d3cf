/*
 * Declares the dialog for editing certificate templates, previewing them and printing them in
 * batches, with two small dialogs to add and to rename a template. The window owns the template
 * store and the report; the rename dialog only borrows a store. The shared window state lies
 * outside the dialogs, so it outlives each of them. ready() tells whether an opened window is
 * usable.
 */
#pragma once
// The certificate window with its two template dialogs.

#include "printing/certificates.h"
#include "printing/report_print.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace manudesk {

// Kept between openings of the window.
struct CertificateWindowState {
    int remembered_position = 0;
    QString current_template;
    QString article_number;
    // Pause between the certificates of a batch, so the spooler keeps up.
    int batch_gap_ms = 3000;
};
// Returns a mutable reference: bind it to a reference, since changes made to a copy are lost.
CertificateWindowState &certificate_window_state();

class CertificateAddDialog : public QDialog {
    Q_OBJECT
public:
    CertificateAddDialog(const QString &proposed_number, QWidget *parent = nullptr);
    // Starts out false, so a dialog closed without confirming reads as refused.
    bool confirmed() const { return confirmed_; }
    QString number() const;
    QString name() const;

private:
    bool confirmed_ = false;
    QLineEdit *number_ = nullptr;
    QLineEdit *name_ = nullptr;
};

class CertificateRenameDialog : public QDialog {
    Q_OBJECT
public:
    CertificateRenameDialog(CertificateStore &store, const QString &number, QWidget *parent = nullptr);

private:
    // Borrowed, not owned: the store must outlive the dialog.
    CertificateStore &store_;
    QString number_;
    // CertificateStore::rename() needs the earlier name too, because it refuses a new name equal
    // to it.
    QString old_name_;
    QLineEdit *name_ = nullptr;
};

class CertificateWindow : public QDialog {
    Q_OBJECT
public:
    CertificateWindow(const QStringList &article_numbers, QWidget *parent = nullptr);
    // False when the certificate form could not be read (the window closes).
    bool ready() const { return usable_; }
    const Report &report() const { return report_; }
    bool batch_running() const { return printing_; }

protected:
    // In Qt, accept(), reject() and the title bar's close button all end in done(), so one
    // override sees each of these ways out, even while a batch runs.
    void done(int result) override;

private:
    void build_article_list(const QStringList &numbers);
    void select_article(int row);
    void fill_template_list();
    void load_template();
    void load_items();
    bool build_preview();
    void batch_print();
    void toggle_all();
    // False (with the box named) when a length box holds no whole number of millimetres.
    bool lengths_readable();
    void add_template();
    void save_template();
    void delete_template();
    void rename_template();
    void apply_paper_size(const QString &text);
    CertificateTemplate form_values() const;
    QList<CertificateItem> item_values() const;
    void pick(QLineEdit *box, const QString &caption, const QString &filter, const QString &folder = {});

    std::unique_ptr<CertificateStore> store_;
    Report report_;
    bool usable_ = true;
    bool printing_ = false;
    bool stop_batch_ = false;
    QProgressBar *progress_ = nullptr;
    QListWidget *templates_ = nullptr;
    QTableWidget *articles_ = nullptr;
    QPushButton *toggle_ = nullptr;
    QComboBox *paper_ = nullptr;
    QComboBox *orientation_ = nullptr;
    QCheckBox *print_background_ = nullptr;
    // Measures are typed as free text, so a box can hold something that is no number;
    // lengths_readable() is the check for that.
    QLineEdit *width_ = nullptr, *height_ = nullptr;
    QLineEdit *content_left_ = nullptr, *content_top_ = nullptr, *content_width_ = nullptr, *content_height_ = nullptr;
    QLineEdit *body_ = nullptr, *picture_ = nullptr, *seal_ = nullptr;
    QLineEdit *seal_diameter_ = nullptr, *seal_left_ = nullptr, *seal_top_ = nullptr;
    // Both maps hold plain pointers and delete nothing. Looking up an absent key gives null, and
    // operator[] also inserts that null.
    QMap<QString, QLineEdit *> item_boxes_;
    QMap<QString, QComboBox *> field_boxes_;
    ReportView *view_ = nullptr;
};

} // namespace manudesk

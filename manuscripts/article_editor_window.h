#pragma once
// 文稿信息修改: the record editor of one manuscript. Opens locked; 修改
// unlocks it, 保存 writes the changed columns and locks it again.

#include "desk/edit_binder.h"
#include "manuscripts/article_editor.h"

#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace manudesk {

class RefillCombo;

class ArticleEditorWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("文稿信息修改");

    // Edits `article_number`, as its opener passes it.
    explicit ArticleEditorWindow(QWidget *parent = nullptr, const QString &article_number = {});

    // False when the connection guard or the first read failed: do not show it.
    bool ready() const { return loaded_; }
    bool is_locked() const { return locked_; }
    QString article_number() const { return article_number_; }
    // The record as last read or saved: the base of the next save.
    const EditModel &model() const { return model_; }
    // The outcome of the last save (for the opener's refresh and for tests).
    const EditorSaveResult &last_save() const { return last_save_; }
    // True while a transfer or a rename on the FTP store is waited for.
    bool transferring() const { return waiting_ > 0; }

    void lock_editor();
    void unlock_editor();
    void rebuild_document_name();
    // The name an upload gets on the store (the box may show "***").
    QString upload_document_name() const;
    void fill_editor_fee_categories();

public slots:
    void press_modify();
    void press_save();
    void press_choose();
    void press_upload();

protected:
    void reject() override;
    // Closes without the close question (asked already, or not needed).
    void leave();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *add_box(const QString &name, bool number = false);
    RefillCombo *add_picker(const QString &name, const QStringList &items = {});
    QDateEdit *add_date_picker(const QString &name, QLineEdit *box);
    void build();
    bool load_editor_record();
    void bind_boxes();
    void show_profit();
    void show_stored_category();
    void box_changed(const QString &name);
    // The fee totals while the user types: the logic's, on the record with his edits.
    void show_totals();
    // Renames the document on the store; empty when done, else why not.
    QString rename_on_store(const EditorSaveResult &result);
    // The staged upload takes `name` on the store, then the row stores it;
    // empty when done, else why not.
    QString place_upload(const QString &name);
    void begin_wait();
    // False when a close was asked for during the wait: the window closes now.
    bool end_wait();

    QString article_number_;
    EditorRights rights_;
    EditModel model_;
    EditBinder *binder_ = nullptr;
    EditorSaveResult last_save_;
    QString upload_extension_;
    // The price of the category picked, when the user may not see 代写单价.
    std::optional<double> held_writing_price_;
    QString uploaded_name_;          // the file name the upload has on the store (staged until saved)
    QString uploaded_document_name_; // the 文档名称 it was uploaded under
    int waiting_ = 0;
    bool close_pending_ = false;
    bool loaded_ = false;
    bool locked_ = true;
    bool setting_picker_ = false;

    QHash<QString, QLineEdit *> boxes_;
    QList<QWidget *> lockable_;
    QHash<QDateEdit *, QLineEdit *> date_boxes_;
    QLabel *number_label_ = nullptr;
    QLabel *profit_label_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QTimer *progress_timer_ = nullptr;
    QPushButton *modify_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *upload_ = nullptr;
};

} // namespace manudesk

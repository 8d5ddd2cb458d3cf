#pragma once
// 新稿登记: the registration form of a new manuscript. The logic lives in
// registration.h; this window reads and writes its boxes and shows messages.

#include "desk/edit_binder.h"
#include "manuscripts/ftp_connection.h"
#include "manuscripts/registration.h"

#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace manudesk {

class ListWindow;

class ArticleRegistrationWindow : public QWidget {
    Q_OBJECT
public:
    // `list` is the 新稿件管理 list whose page a save refreshes (may be null).
    explicit ArticleRegistrationWindow(ListWindow *list = nullptr, QWidget *parent = nullptr);
    ~ArticleRegistrationWindow() override;

    bool saved() const { return saved_; }
    bool modifying() const { return modify_; }
    // True while an upload or its connection is waited for.
    bool transferring() const { return waiting_ > 0; }
    // The box texts as a registration entry.
    RegistrationEntry entry() const;
    // The extension of the document uploaded for this form's manuscript
    // ("" when none was uploaded for it).
    QString document_extension() const { return extension_; }

public slots:
    void add_new();     // 新增
    void copy_new();    // 复制新增
    void modify();      // 修改
    void save();        // 保存
    void load_author(); // 载入
    void choose_file(); // 选择
    void upload();      // 上传
    // Called by the author picker with the chosen 作者信息表 row.
    Q_INVOKABLE void fill_author(const QVariantMap &author);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_ui();
    void bind_fields();
    QLineEdit *edit(const QString &name) const;
    QComboBox *combo(const QString &name) const;
    QString text_of(const QString &name) const;
    void set_text(const QString &name, const QString &text);
    void set_locked(bool locked);
    void propose_number();
    void rebuild_document_name();
    void money_changed(const QString &box);
    // A looked-up price: shown in its box, or, for a column the user may not
    // see, held here for the formulas and the save while the box shows the
    // mask as its placeholder. A total worked out from a held part is held too.
    void set_price(const QString &column, double value);
    void hold(const QString &column, double value);
    void drop_hold(const QString &column);
    void show_holds();
    // A box over a stored value the user may not see (not his typing): empty,
    // the mask as placeholder; the value counts as stored until he types.
    void hide_stored(const QString &column);
    void own_value(const QString &column);
    void hide_foreign_values(const QHash<QString, QString> &before);
    QHash<QString, QString> box_texts() const;
    QString control_of(const QString &column) const;
    // A part of the document name: the box, or the stored value he may not see.
    QString part_value(const QString &column) const;
    // The stored document name, or an empty box when a part of it is hidden.
    void show_document_name(const QVariant &name);
    void journal_chosen(const QString &journal);
    void referrer_data();
    void category_chosen(const QString &item);
    void refresh_list();
    void update_progress();
    void update_buttons();
    bool guard();
    // The save's document step, after the row is written: the staged
    // upload takes its final name, or the stored document its new one, and
    // then the row stores the name. Says what could not be done.
    void hold_document_columns(RegistrationEntry *e) const;
    QString settle_document(const QString &number, const QString &name);
    QString place_upload(const QString &number, const QString &name, const QString &stored_name,
                         const QString &stored_extension);
    QString rename_document(const QString &number, const QString &name, const QString &stored_name,
                            const QString &stored_extension);
    // Runs a step on the store (the window stays busy meanwhile); false when the window went.
    bool run_on_store(const std::function<FtpResult()> &step, FtpResult *result);
    void discard_upload();
    // Ends a close that was asked for while a transfer was waited for.
    bool finish_pending_close();

    QPointer<ListWindow> list_;
    QHash<QString, QWidget *> fields_; // objectName -> box or combo
    QList<QWidget *> lockable_;
    QPushButton *add_ = nullptr, *copy_ = nullptr, *modify_button_ = nullptr, *save_ = nullptr;
    QPushButton *load_ = nullptr, *choose_ = nullptr, *upload_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QTimer *progress_timer_ = nullptr;
    QString extension_;            // 后缀名 of this form's upload
    QString uploaded_file_;        // the file this form uploaded, as the store names it now (staged until saved)
    QString uploaded_name_;        // the 文档名称 that file name follows ("" while staged)
    QString saved_number_;         // the row this form saved last: what 修改 corrects
    EditModel model_;              // the row as the last save stored it: the base of a 修改
    EditBinder *binder_ = nullptr; // which boxes the user changed since
    int waiting_ = 0;              // nested waits for the FTP store running
    bool close_pending_ = false;
    bool saved_ = false;
    bool modify_ = false;
    bool applying_formulas_ = false;
    QHash<QString, double> held_; // column -> a looked-up value the box does not show
    QSet<QString> foreign_;       // masked columns whose stored value the box does not show
    bool closing_ = false;
};

} // namespace manudesk

#pragma once
// 新稿登记: the registration form of a new manuscript. The logic lives in
// registration.h; this window reads and writes its boxes and shows messages.

#include "manuscripts/registration.h"

#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace manudesk {

class ListWindow;

// A combo that refills its items just before it drops down.
class RegistrationDropCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> before_popup;
    void showPopup() override;
};

class ArticleRegistrationWindow : public QWidget {
    Q_OBJECT
public:
    // `list` is the 新稿件管理 list whose page a save refreshes (may be null).
    explicit ArticleRegistrationWindow(ListWindow *list = nullptr, QWidget *parent = nullptr);
    ~ArticleRegistrationWindow() override;

    bool saved() const { return saved_; }
    bool modifying() const { return modify_; }
    // The box texts as a registration entry.
    RegistrationEntry entry() const;
    // The extension of the document last uploaded from any registration form.
    static QString document_extension();
    static void set_document_extension(const QString &extension);

public slots:
    void add_new();          // 新增
    void copy_new();         // 复制新增
    void modify();           // 修改
    void save();             // 保存
    void load_author();      // 载入
    void choose_file();      // 选择
    void upload();           // 上传
    // Called by the author picker with the chosen 作者信息表 row.
    Q_INVOKABLE void fill_author(const QVariantMap &author);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_ui();
    QLineEdit *edit(const QString &name) const;
    QComboBox *combo(const QString &name) const;
    QString text_of(const QString &name) const;
    void set_text(const QString &name, const QString &text);
    void set_locked(bool locked);
    void propose_number();
    void rebuild_document_name();
    void money_changed(const QString &box);
    void journal_chosen(const QString &journal);
    void referrer_data();
    void category_chosen(const QString &item);
    void refresh_list();
    void update_progress();
    bool guard();

    QPointer<ListWindow> list_;
    QHash<QString, QWidget *> fields_;   // objectName -> box or combo
    QList<QWidget *> lockable_;
    QPushButton *add_ = nullptr, *copy_ = nullptr, *modify_button_ = nullptr, *save_ = nullptr;
    QPushButton *load_ = nullptr, *choose_ = nullptr, *upload_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QTimer *progress_timer_ = nullptr;
    bool saved_ = false;
    bool modify_ = false;
    bool applying_formulas_ = false;
    bool closing_ = false;
};

} // namespace manudesk

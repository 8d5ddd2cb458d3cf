#pragma once
// Journal contacts, quotations and payment accounts: the directories, the
// editors and the contact card.

#include "partners/contacts.h"
#include "partners/directory_window.h"

#include "desk/shown_reads.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace manudesk {

class EditBinder;
class EditPanel;

// Window titles (their doors are in desk/doors.h).
namespace contact_titles {
inline const QString kContactDirectory = QStringLiteral("期刊联系人管理");
inline const QString kContactEditor = QStringLiteral("添加修改期刊联系人");
inline const QString kContactCard = QStringLiteral("期刊联系人详情");
inline const QString kQuotations = QStringLiteral("期刊报价查看");
inline const QString kQuotationEditor = QStringLiteral("期刊报价编辑");
inline const QString kAccountDirectory = QStringLiteral("期刊账号管理");
inline const QString kAccountEditor = QStringLiteral("添加修改期刊账户");
} // namespace contact_titles

class ListModel;

// 期刊联系人管理
class ContactDirectoryWindow : public DirectoryWindow {
public:
    explicit ContactDirectoryWindow(QWidget *parent = nullptr);
    ListModel *journals_model() const { return journals_; }
    void export_all();

private:
    ListModel *journals_ = nullptr;
    QTableView *journals_grid_ = nullptr;
    QLabel *trust_ = nullptr;
};

// 添加修改期刊联系人: adds contacts, or changes the one it opened with.
class ContactEditorWindow : public QDialog {
public:
    ContactEditorWindow(bool adding, const QString &number, QWidget *parent = nullptr);
    void start_new();
    bool save();
    QString number() const { return number_; }
    // False when the contact to change could not be read (it is gone).
    bool ready() const { return opened_; }

private:
    void fill_new();
    bool write();

    EditPanel *edit_ = nullptr;
    QString number_;
    bool opened_ = true;
    RecordForm *form_ = nullptr;
    QComboBox *trust_ = nullptr;
    EditModel model_; // the contact as stored after the last read or save
    EditBinder *binder_ = nullptr;
    FormReads reads_;
};

// The contact editor of `number` (a new contact when adding); a contact
// that an editor already edits raises that editor instead.
void open_contact_editor(QWidget *parent, bool adding, const QString &number);

// 期刊联系人详情: read-only card.
class ContactCardWindow : public QDialog {
public:
    ContactCardWindow(const QString &number, QWidget *parent = nullptr);
};

// 期刊报价查看: the quotations of one journal.
class QuotationWindow : public QDialog {
public:
    QuotationWindow(const QString &journal, QWidget *parent = nullptr);
    void reload();
    void open_editor(bool adding);
    void delete_current();
    ListModel *model() const { return model_; }
    QTableView *grid() const { return grid_; }
    int current_quote() const { return quote_id_; }
    QString current_contact() const { return contact_; }

private:
    QString journal_;
    QVariant journal_identity_; // the journal this window opened on
    ListModel *model_ = nullptr;
    QTableView *grid_ = nullptr;
    int quote_id_ = 0;
    QString contact_;
};

// 期刊报价编辑: adds quotations to a journal, or changes one quotation.
class QuotationEditorWindow : public QDialog {
public:
    QuotationEditorWindow(bool adding, const QString &journal, int quote_id, QWidget *parent = nullptr);
    bool save();
    // Runs after every successful save (the quotation window refills its grid).
    std::function<void()> on_saved;
    // The journal as its opener read it (by default, as read at construction).
    void set_journal_identity(const QVariant &identity) { journal_identity_ = identity; }

private:
    bool write();
    void show_quotation(const Quotation &q);

    bool adding_;
    QString journal_;
    QVariant journal_identity_;
    int quote_id_;
    Quotation opened_; // the quotation as last read or saved: the base of a change
    EditPanel *edit_ = nullptr;
};

// 期刊账号管理: the accounts of one journal.
class AccountDirectoryWindow : public DirectoryWindow {
public:
    AccountDirectoryWindow(const QString &journal, QWidget *parent = nullptr);
    void export_all();

private:
    QString journal_;
    QVariant journal_identity_;
};

// 添加修改期刊账户: grid and form of one journal's accounts.
class AccountEditorWindow : public QDialog {
public:
    AccountEditorWindow(const QString &journal, QWidget *parent = nullptr);
    void reload();
    void start_new();
    void start_edit();
    bool save();
    void delete_shown();
    QTableView *grid() const { return grid_; }
    // The journal as its opener read it (by default, as read at construction).
    void set_journal_identity(const QVariant &identity) { journal_identity_ = identity; }

private:
    void fill_new();
    bool can_edit();
    bool write();
    void show_row(int row);

    QString journal_;
    QVariant journal_identity_;
    EditPanel *edit_ = nullptr;
    RecordForm *form_ = nullptr;
    ListModel *model_ = nullptr;
    EditModel account_; // the shown account as stored after the last read or save
    EditBinder *binder_ = nullptr;
    FormReads reads_;
    QTableView *grid_ = nullptr;
};

// The account editor of `journal`; one per journal (a second door raises it).
void open_account_editor(QWidget *parent, const QString &journal, const QVariant &journal_identity = {});

} // namespace manudesk

#pragma once
// Authors (directory, editor, the registration window's picker) and agents.

#include "partners/directory_window.h"
#include "partners/people.h"

#include "desk/form_widgets.h"
#include "desk/shown_reads.h"

#include <QDialog>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace manudesk {

class EditBinder;
class EditPanel;

// Window titles (their doors are in desk/doors.h).
namespace people_titles {
inline const QString kAuthorDirectory = QStringLiteral("作者管理");
inline const QString kAuthorEditor = QStringLiteral("添加或修改作者信息");
inline const QString kPicker = QStringLiteral("选择作者对话窗");
inline const QString kAgentDirectory = QStringLiteral("代理管理");
inline const QString kAgentEditor = QStringLiteral("添加修改下级合作人");
} // namespace people_titles

// 作者管理
class AuthorDirectoryWindow : public DirectoryWindow {
public:
    explicit AuthorDirectoryWindow(QWidget *parent = nullptr);
    void open_editor(bool adding);
    void export_own();
};

// 添加或修改作者信息. Registration mode always adds and puts the
// registration window's author name into the name box.
class AuthorEditorWindow : public EditorDialog {
public:
    AuthorEditorWindow(bool adding, const QString &number, bool registration, const QString &prefill_name,
                       QWidget *parent = nullptr);
    ~AuthorEditorWindow() override;
    void start_new();
    void start_edit();
    bool save();
    QString number() const { return number_; }
    void set_photo(const QByteArray &bytes);
    // Runs after a save and when the window goes (outside registration mode).
    std::function<void()> on_changed;
    bool has_unsaved_edits() const override;
    bool confirm_close() override;
    // False when the author to change could not be read (it is gone).
    bool ready() const { return opened_; }

private:
    QLineEdit *box(const QString &column) const;
    QVariantMap read_form() const;
    void bind_boxes();

    bool adding_;
    bool registration_;
    QString number_;
    bool opened_ = true;
    EditModel model_; // the author as stored after the last read or save
    EditBinder *binder_ = nullptr;
    QString prefill_name_;
    QLabel *number_label_ = nullptr;
    QComboBox *owner_ = nullptr;
    PictureBox *photo_ = nullptr;
};

// 选择作者对话窗: the authors of one name; the chosen one's address data go
// into the registration window `target`.
class AuthorPickerWindow : public QDialog {
public:
    AuthorPickerWindow(const QString &name, QWidget *target, QWidget *parent = nullptr);
    void show_picked();
    void load_picked();
    void cancel();
    const PickedAuthor &picked() const { return picked_; }
    // False when the authors of the name could not be read.
    bool ready() const { return ready_; }

private:
    QPointer<QWidget> target_;
    QListWidget *list_ = nullptr;
    PickedAuthor picked_;
    bool ready_ = false;
};

// 代理管理
class AgentDirectoryWindow : public DirectoryWindow {
public:
    explicit AgentDirectoryWindow(QWidget *parent = nullptr);
    void open_editor(bool adding);

private:
    QPlainTextEdit *other_ = nullptr;
};

// 添加修改下级合作人
class AgentEditorWindow : public QDialog {
public:
    AgentEditorWindow(bool adding, const QString &number, QWidget *parent = nullptr);
    ~AgentEditorWindow() override;
    void start_new();
    void start_edit();
    bool save();
    QString number() const { return number_; }
    void set_photo(const QByteArray &bytes);
    std::function<void()> on_changed;
    // False when the person to change could not be read (it is gone).
    bool ready() const { return opened_; }

private:
    void fill_new();
    bool load();
    bool write();
    QLineEdit *box(const QString &column) const;

    QString number_;
    bool opened_ = true;
    EditModel model_; // the agent as stored after the last read or save
    EditBinder *binder_ = nullptr;
    QLabel *number_label_ = nullptr;
    PictureBox *photo_ = nullptr;
    EditPanel *edit_ = nullptr;
};

// The agent editor of `number` (a new agent when adding); an agent that an
// editor already edits raises that editor instead. `changed` runs after
// every save and when the editor closes.
void open_agent_editor(QWidget *parent, bool adding, const QString &number, std::function<void()> changed = {});

} // namespace manudesk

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
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace manudesk {

class EditBinder;
class EditPanel;
struct KeyResult;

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

// What the author and the agent editors share: the person's number and
// photo, the stored person they change through the edit model, and their
// form: the 基本信息 group beside the photo, the 通联信息 group and the
// 新增/修改/保存/添加照片 buttons. `Dialog` is the window's base.
template <class Dialog>
class PersonEditor : public Dialog {
public:
    virtual void start_new() = 0;
    virtual void start_edit() = 0;
    virtual bool save() = 0;
    QString number() const { return number_; }
    // The picture the user chose: a change of the photo.
    void set_photo(const QByteArray &bytes);
    // Runs after a save and when the window goes.
    std::function<void()> on_changed;
    // False when the person to change could not be read (it is gone).
    bool ready() const { return opened_; }

protected:
    PersonEditor(const QString &number, QWidget *parent) : Dialog(parent), number_(number) {}
    // The form: `fill_basic` adds the person's own boxes to the 基本信息
    // grid below the number's row; `wire` connects 新增, 修改 and 保存 to
    // start_new, start_edit and save.
    void lay_out(const std::function<void(QGroupBox *basic, QGridLayout *grid)> &fill_basic,
                 const QStringList &contact_columns, bool adding, bool wire);
    QLineEdit *box(const QString &column) const;
    // A new person: no base, `cleared` boxes and the photo emptied, and the
    // number the next one would get (why not, when there is none).
    void start_person(const QStringList &cleared, const KeyResult &proposed);
    // Reads the person to change as the base and shows it; `mine`, when
    // given, says whether the user may change the row read. Says `missing`
    // (or why the read failed) and leaves the window not ready when not.
    bool load_person(const QString &missing, const std::function<bool(const Row &)> &mine = {});
    // After an insert: the window goes on with the person saved under `key`,
    // from what is stored now (the base of the next change).
    void go_on_with(const QString &key);
    // The person was deleted elsewhere and the user keeps his typing: a new
    // person with what the boxes hold, under the number proposed now.
    void keep_as_new(const KeyResult &proposed);

    QString number_;
    bool opened_ = true;
    EditModel model_; // the person as stored after the last read or save
    EditBinder *binder_ = nullptr;
    QLabel *number_label_ = nullptr;
    PictureBox *photo_ = nullptr;
};
extern template class PersonEditor<QDialog>;
extern template class PersonEditor<EditorDialog>;

// 添加或修改作者信息. Registration mode always adds and puts the
// registration window's author name into the name box.
class AuthorEditorWindow : public PersonEditor<EditorDialog> {
public:
    AuthorEditorWindow(bool adding, const QString &number, bool registration, const QString &prefill_name,
                       QWidget *parent = nullptr);
    ~AuthorEditorWindow() override;
    void start_new() override;
    void start_edit() override;
    bool save() override;
    bool has_unsaved_edits() const override;
    bool confirm_close() override;

private:
    QVariantMap read_form() const;
    void bind_boxes();

    bool adding_;
    bool registration_;
    QString prefill_name_;
    QComboBox *owner_ = nullptr;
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
class AgentEditorWindow : public PersonEditor<QDialog> {
public:
    AgentEditorWindow(bool adding, const QString &number, QWidget *parent = nullptr);
    ~AgentEditorWindow() override;
    void start_new() override;
    void start_edit() override;
    bool save() override;

private:
    void fill_new();
    bool load();
    bool write();

    EditPanel *edit_ = nullptr;
};

// The agent editor of `number` (a new agent when adding); an agent that an
// editor already edits raises that editor instead. `changed` runs after
// every save and when the editor closes.
void open_agent_editor(QWidget *parent, bool adding, const QString &number, std::function<void()> changed = {});

} // namespace manudesk

#pragma once
// The journal editor, the detail card, the look-up lists and the indexing platforms.

#include "desk/form_widgets.h"
#include "desk/shown_reads.h"
#include "partners/journal_lookups.h"
#include "partners/journals.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTableView;

namespace manudesk {

class EditBinder;
class EditPanel;

class ListModel;

// 期刊信息编辑窗 (adding) and the journal it opened with (changing).
class JournalEditorWindow : public EditorDialog {
public:
    JournalEditorWindow(bool adding, const QString &number, QWidget *parent = nullptr);
    void start_new();
    void start_edit();
    bool save();
    QLineEdit *box(const QString &column) const { return boxes_.value(column); }
    bool has_unsaved_edits() const override;
    bool confirm_close() override;
    // False when the journal to change could not be read (it is gone).
    bool ready() const { return opened_; }

    EditBinder *binder() const { return binder_; }

private:
    void fill_new();
    bool write();
    void refill_lookup_combos();

    EditPanel *edit_ = nullptr;
    QString number_;
    bool opened_ = true;
    EditModel model_; // the journal as stored after the last read or save
    EditBinder *binder_ = nullptr;
    QHash<QString, QLineEdit *> boxes_;
    QCheckBox *invoice_ = nullptr;
    QCheckBox *certificate_ = nullptr;
    PictureBox *picture_ = nullptr;
    PictureBox *seal_ = nullptr;
    QList<QWidget *> data_widgets_;
    QList<QPair<QComboBox *, LookupKind>> lookup_combos_;
};

// 期刊详情: read-only card of one journal.
class JournalCardWindow : public QDialog {
public:
    JournalCardWindow(const QString &number, QWidget *parent = nullptr);
    // False when the journal could not be read.
    bool ready() const { return ready_; }

private:
    bool ready_ = false;
};

// 期刊基础信息配置: categories, levels and cycles.
class LookupListsWindow : public QDialog {
public:
    explicit LookupListsWindow(QWidget *parent = nullptr);
};

// 期刊收录平台 of one journal.
class PlatformsWindow : public QDialog {
public:
    PlatformsWindow(const QString &journal, QWidget *parent = nullptr);
    void reload();

private:
    QString journal_;
    QVariant journal_identity_; // the journal this window opened on
    ListModel *model_ = nullptr;
    QTableView *grid_ = nullptr;
};

} // namespace manudesk

#pragma once
// The envelope window: prints one envelope for the author shown in the
// author directory.

#include "printing/envelopes.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;

namespace manudesk {

class EnvelopeWindow : public QDialog {
    Q_OBJECT
public:
    // `author_window` is the author directory whose detail boxes are read
    // when printing; when it is gone, the open 作者管理 window is looked up.
    explicit EnvelopeWindow(QWidget *author_window = nullptr, QWidget *parent = nullptr);
    EnvelopeSize size() const { return size_; }
    // The author shown in the directory now.
    EnvelopeAddressee current_addressee() const;

private:
    void save_sender();
    void print();
    void ask_quit();

    QPointer<QWidget> author_window_;
    EnvelopeSize size_;
    QComboBox *sizes_ = nullptr;
    QLineEdit *signature_ = nullptr;
    QLineEdit *postcode_ = nullptr;
};

} // namespace manudesk

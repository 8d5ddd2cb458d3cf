/*
 * Declares the dialog for preparing an acceptance notice for one article: input widgets for its
 * fields, a title colour, and a ReportView for the laid-out page.
 */
#pragma once
// The acceptance notice window.

#include "printing/notice.h"
#include "printing/pages_print.h"
#include "printing/report_print.h"

#include <QDialog>

// Only pointers to these classes appear below, so a source file that uses the widgets must include
// their Qt headers itself.
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace manudesk {

class NoticeWindow : public QDialog {
    Q_OBJECT
public:
    NoticeWindow(const QString &article_number, QWidget *parent = nullptr);
    QColor title_color() const { return color_; }
    void set_title_color(const QColor &c);

private:
    bool build_preview();
    void print();
    QLineEdit *edit(const QString &name);

    QString article_number_;
    QColor color_ = Qt::black;
    // The widget pointers start null and may be followed only once the widgets exist.
    QLineEdit *number_ = nullptr, *author_ = nullptr, *title_ = nullptr, *issue_ = nullptr;
    QLineEdit *sign_name_ = nullptr, *sign_date_ = nullptr, *top_title_ = nullptr;
    QLineEdit *title_size_ = nullptr, *title_picture_ = nullptr, *body_ = nullptr;
    QLineEdit *seal_ = nullptr, *seal_left_ = nullptr, *seal_top_ = nullptr;
    QComboBox *font_ = nullptr;
    QRadioButton *text_title_ = nullptr;
    QPushButton *color_button_ = nullptr;
    ReportView *view_ = nullptr;
};

} // namespace manudesk

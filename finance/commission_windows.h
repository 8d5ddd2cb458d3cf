#pragma once
// 员工提成规则设置, 批量文稿提成计算 and 文稿提成设置.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace manudesk {

class CommissionRuleWindow : public QDialog {
    Q_OBJECT
public:
    explicit CommissionRuleWindow(QWidget *parent = nullptr);
    void save();
    // False when the stored rule could not be read.
    bool ready() const { return ready_; }

private:
    bool ready_ = false;
    QComboBox *method_ = nullptr;
    QComboBox *base_ = nullptr;
    QLineEdit *percentage_ = nullptr;
};

class BatchCommissionWindow : public QDialog {
    Q_OBJECT
public:
    BatchCommissionWindow(const QStringList &articles, QWidget *parent = nullptr);
    void calculate();

private:
    QStringList articles_;
    QComboBox *method_ = nullptr;
    QComboBox *base_ = nullptr;
    QLineEdit *percentage_ = nullptr;
    QProgressBar *progress_ = nullptr;
};

class SingleCommissionWindow : public QDialog {
    Q_OBJECT
public:
    SingleCommissionWindow(const QString &article, QWidget *parent = nullptr);
    void save();
    // False when the manuscript's commission could not be read.
    bool ready() const { return ready_; }

private:
    bool ready_ = false;
    QString article_;
    QLineEdit *amount_ = nullptr;
    double shown_commission_ = 0; // what amount_ was filled with
};

} // namespace manudesk

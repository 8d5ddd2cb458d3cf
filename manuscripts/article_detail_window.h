#pragma once
// 文稿信息明细: one manuscript, read-only, masked for the signed-in user.

#include <QDialog>
#include <QString>

namespace manudesk {

class ArticleDetailWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("文稿信息明细");

    // Shows `article_number`, as its opener passes it.
    explicit ArticleDetailWindow(QWidget *parent = nullptr, const QString &article_number = {});

    // False when the connection guard failed; the window is then not shown.
    bool ready() const { return loaded_; }
    QString article_number() const { return article_number_; }

private:
    void build();
    bool load();

    QString article_number_;
    bool loaded_ = false;
};

} // namespace manudesk

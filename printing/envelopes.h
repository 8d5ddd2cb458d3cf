#pragma once
// Envelopes: the sender line and postcode kept per workstation, the envelope
// sizes, and the page with the author's address laid out on it.

#include "engine/outcome.h"

#include <QList>
#include <QPoint>
#include <QString>

namespace manudesk {

namespace envelope_texts {
inline const QString kTitle = QStringLiteral("信封参数设置");
inline const QString kSaved = QStringLiteral("信封落款信息保存完毕！");
inline const QString kAskQuit = QStringLiteral("确定要退出信封打印么？");
inline const QString kAddresseeMark = QStringLiteral("  （收）");
inline const QString kDefaultSize = QStringLiteral("2号信封 110*180");
} // namespace envelope_texts

// Short side S and long side L in tenths of a millimetre.
struct EnvelopeSize {
    int short_side = 1100;
    int long_side = 1800;
    bool operator==(const EnvelopeSize &) const = default;
};

// The size combo's items, in list order.
const QStringList &envelope_size_items();
// The size an item stands for, by its first character; `current` when the
// character names no size.
EnvelopeSize envelope_size_for(const QString &item, const EnvelopeSize &current);

struct EnvelopeSender {
    QString signature; // 信封落款
    QString postcode;  // 寄信邮编
};
// data_dir()/data/jxlk.ini
QString envelope_sender_path();
EnvelopeSender load_envelope_sender();
Outcome save_envelope_sender(const EnvelopeSender &sender);

struct EnvelopeAddressee {
    QString postcode;
    QString address;
    QString employer;
    QString name;
};

// One text on the envelope at its top left corner, in tenths of a
// millimetre: x along the long side, y along the short side.
struct EnvelopeText {
    QPoint position;
    QString text;
    bool operator==(const EnvelopeText &) const = default;
};
QList<EnvelopeText> envelope_layout(const EnvelopeAddressee &to, const EnvelopeSender &from, const EnvelopeSize &size);

} // namespace manudesk

/*
 * Holds the envelope sizes, keeps the sender in an ini file and computes where each text goes on
 * the envelope. Sizes and positions are in tenths of a millimetre, with x along the long side. The
 * size picked from an item's first character drives envelope_layout, which places the name and
 * sender relative to the sides, while the postcode boxes and address stay at fixed offsets from
 * the top left corner.
 */
#include "printing/envelopes.h"

#include "engine/settings.h"
#include "printing/local_store.h"

namespace manudesk {

namespace {
const QString kSection = QStringLiteral("jxlk");
const QString kSignatureKey = QStringLiteral("信封落款");
const QString kPostcodeKey = QStringLiteral("寄信邮编");
} // namespace

const QStringList &envelope_size_items()
{
    static const QStringList items = {QStringLiteral("2号信封 110*180 mm"), QStringLiteral("5号信封 110*220 mm"),
                                      QStringLiteral("6号信封 120*230 mm"), QStringLiteral("7号信封 169*229 mm"),
                                      QStringLiteral("9号信封 229*324 mm")};
    return items;
}

// Only the first character counts, so "5号信封 110*220 mm" gives {1100, 2200} whatever follows it. A
// new size therefore needs a first character of its own and a case here.
EnvelopeSize envelope_size_for(const QString &item, const EnvelopeSize &current)
{
    if (item.isEmpty())
        return current;
    switch (item.at(0).unicode()) {
    case u'2':
        return {1100, 1800};
    case u'5':
        return {1100, 2200};
    case u'6':
        return {1200, 2300};
    case u'7':
        return {1620, 2290}; // 162 mm, as the envelopes in use measure
    case u'9':
        return {2290, 3240};
    default:
        return current;
    }
}

QString envelope_sender_path()
{
    return local_data_path(QStringLiteral("jxlk.ini"));
}

EnvelopeSender load_envelope_sender()
{
    IniFile ini(envelope_sender_path());
    return {ini.value(kSection, kSignatureKey), ini.value(kSection, kPostcodeKey)};
}

Outcome save_envelope_sender(const EnvelopeSender &sender)
{
    IniFile ini(envelope_sender_path());
    ini.set_value(kSection, kSignatureKey, sender.signature);
    ini.set_value(kSection, kPostcodeKey, sender.postcode);
    // Both values are set before the single save, and a failed save reports the file's path.
    if (!ini.save()) {
        return Outcome::failure(QStringLiteral("无法写入 %1").arg(ini.path()));
    }
    return Outcome::success();
}

QList<EnvelopeText> envelope_layout(const EnvelopeAddressee &to, const EnvelopeSender &from, const EnvelopeSize &size)
{
    QList<EnvelopeText> out;
    const double s = size.short_side, l = size.long_side;
    // Six single-byte characters fill the six postcode boxes; anything else
    // (a short or long code, wide characters) prints no boxes.
    const QString code = to.postcode;
    // "100080" passes; "10008" fails on length, and six full-width digits fail because their codes
    // are not below 0x80.
    bool boxes = code.size() == 6;
    for (const QChar c : code)
        boxes = boxes && c.unicode() < 0x80;
    if (boxes)
        for (int i = 1; i <= 6; ++i)
            out.append({QPoint(80 + 50 * i, 80), code.mid(i - 1, 1)});
    out.append(
        {QPoint(150, 250), to.address + QStringLiteral("\r\n\r\n") + QString(18, QLatin1Char(' ')) + to.employer});
    // For the 1100 by 1800 envelope the name lands at (850, 550), the signature at (450, 800) and
    // the sender's postcode at (1350, 900). Fractions are cut off: a long side of 2290 puts the
    // signature at x = 572.
    out.append({QPoint(int(l / 2 - 50), int(s / 2)), to.name + envelope_texts::kAddresseeMark});
    out.append({QPoint(int(l / 4), int(s - 300)), from.signature});
    out.append({QPoint(int(l / 2 + l / 4), int(s - 200)), from.postcode});
    return out;
}

} // namespace manudesk

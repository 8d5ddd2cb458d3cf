#pragma once
// The report of each printed page, laid onto its shipped form: the
// certificate, the acceptance notice, the courier waybill and the envelope.

#include "printing/certificates.h"
#include "printing/envelopes.h"
#include "printing/notice.h"
#include "printing/report_print.h"
#include "printing/waybills.h"

#include <QColor>

namespace manudesk {

Outcome build_certificate_report(Report &report, const CertificatePage &page);

// Loads the shipped waybill form and lays the page onto it.
Outcome build_waybill_report(Report &report, const WaybillPage &page);

struct NoticePage {
    bool text_title = true;
    QString title_text;
    QString title_font;
    int title_size = 30;
    QColor title_color = Qt::black;
    QString title_picture;
    QString number, author, title, issue, sign_name, sign_date;
    QString body_path; // body file (RTF or text) with [#...#] marks
    QString seal_path;
    double seal_left_cm = 14.0;
    double seal_top_cm = 14.0;
};

// Loads the shipped notice form into `report` and fills it. A failure (with
// the form left as it was) when the form cannot be read.
Outcome build_notice_report(Report &report, const NoticePage &page);

// The envelope as a page (lying: the long side across).
Report envelope_report(const QList<EnvelopeText> &texts, const EnvelopeSize &size);

} // namespace manudesk

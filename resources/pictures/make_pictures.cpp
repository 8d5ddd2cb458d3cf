// Draws the pictures of the main window and the login window.
// Build and run once when a picture changes; the PNGs are kept in the tree:
//   g++ -std=c++20 -fPIC make_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make_pictures <resources/pictures>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

// Draws the button pictures, the login card and the window background in memory with QPainter and
// writes each one as a PNG. main() takes the target folder from the first argument, or uses the
// current one, builds each image and hands it to save(), which adds the folder, the slash and the
// extension. Within a picture the order of the drawing calls matters, because later shapes cover
// earlier ones. All coordinates are pixels of the fixed image size, so changing a size means
// moving the shapes too.
static void save(const QImage &image, const QString &dir, const QString &name)
{
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Stacks shadow, body, gloss, ring and glyph, in that order. The body starts at (5, 5) and the
// shadow at (8, 10) with the same size, so the shadow shows 3 pixels at the right and 5 at the
// bottom; it ends at 90 and 92, inside the 96 pixel image.
static QImage button_picture(const QColor &colour, const QString &glyph)
{
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // soft shadow
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(8, 10, 82, 82), 20, 20);
    QLinearGradient g(0, 4, 0, 90);
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour.darker(115));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(5, 5, 82, 82), 20, 20);
    // gloss
    QLinearGradient gloss(0, 5, 0, 46);
    // White fading to nothing over the upper half, so the gloss has no visible lower edge.
    gloss.setColorAt(0, QColor(255, 255, 255, 110));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    p.drawRoundedRect(QRectF(9, 8, 74, 38), 16, 16);
    // glyph on a ring
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(20, 20, 52, 52));
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(32);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(20, 19, 52, 52), Qt::AlignCenter, glyph);
    return image;
}

static QImage login_picture()
{
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(4, 4, 592, 392), 22, 22);
    p.fillPath(card, QColor(0xf6, 0xf9, 0xfd));
    // The clip keeps the band and the circles inside the rounded corners. It has to be restored
    // before the outline is drawn, or the outer half of that line would be cut off.
    p.save();
    p.setClipPath(card);
    QLinearGradient band(0, 0, 600, 160);
    band.setColorAt(0, QColor(0x1f, 0x4f, 0x8f));
    band.setColorAt(1, QColor(0x3d, 0x8b, 0xd8));
    p.fillRect(QRectF(0, 0, 600, 150), band);
    p.setPen(Qt::NoPen);
    // Each circle moves right and down, shrinks and gets less transparent: the first is at (470,
    // -30) with radius 90 and alpha 18, the last at (580, 60) with radius 40 and alpha 38.
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 18 + 4 * i));
        p.drawEllipse(QPointF(470 + 22 * i, -30 + 18 * i), 90 - 10 * i, 90 - 10 * i);
    }
    // A 10 pixel shadow just under the band, which ends at y = 150.
    QLinearGradient wave(0, 150, 0, 160);
    wave.setColorAt(0, QColor(0, 0, 0, 40));
    wave.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 150, 600, 10), wave);
    p.restore();
    p.setPen(QPen(QColor(0x1f, 0x4f, 0x8f), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
    return image;
}

static QImage background_picture()
{
    QImage image(1280, 800, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 800);
    g.setColorAt(0, QColor(0xe4, 0xee, 0xf9));
    g.setColorAt(1, QColor(0xfb, 0xfd, 0xff));
    // A new QImage holds undefined pixels, so the gradient must cover the whole rectangle before
    // anything else is drawn.
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    const QColor tints[] = {QColor(0x3d, 0x8b, 0xd8, 22), QColor(0x2e, 0xa8, 0x8f, 18), QColor(0xe0, 0x8a, 0x2c, 14)};
    const QPointF centres[] = {QPointF(140, 690), QPointF(1150, 140), QPointF(1060, 720)};
    const double radii[] = {260, 300, 180};
    // The three arrays are read by the same index and must keep equal lengths. Each tint fades to
    // full transparency exactly at the radius of its ellipse, so no rim shows.
    for (int i = 0; i < 3; ++i) {
        QRadialGradient r(centres[i], radii[i]);
        r.setColorAt(0, tints[i]);
        r.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(r);
        p.drawEllipse(centres[i], radii[i], radii[i]);
    }
    p.setPen(QPen(QColor(0x3d, 0x6f, 0xa8, 30), 1));
    // Each line climbs 800 pixels while moving 800 to the right. Starting at -800 is what fills
    // the left side: that first line ends in the top left corner (0, 0).
    for (int x = -800; x < 1280; x += 40)
        p.drawLine(QPointF(x, 800), QPointF(x + 800, 0));
    return image;
}

int main(int argc, char **argv)
{
    // Qt needs the application object before fonts can be used to draw the glyphs.
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    struct Button {
        const char *name;
        QColor colour;
        const char *glyph;
    };
    const Button buttons[] = {
        {"journals", QColor(0x2f, 0x6d, 0xb5), "刊"},     {"writers", QColor(0x7b, 0x4f, 0xb8), "写"},
        {"overview", QColor(0x1f, 0x8a, 0x70), "览"},     {"uploads", QColor(0x3a, 0x8f, 0xc4), "传"},
        {"registration", QColor(0xd9, 0x7b, 0x29), "收"}, {"ghost_writing", QColor(0xb5, 0x4f, 0x8f), "代"},
        {"review", QColor(0x4f, 0x7f, 0x2f), "审"},       {"publication", QColor(0xc2, 0x3b, 0x3b), "出"},
        {"authors", QColor(0x2a, 0x9d, 0xa8), "作"},      {"finance", QColor(0xc8, 0x9a, 0x1e), "财"},
        {"agents", QColor(0x5a, 0x6b, 0x8c), "理"},       {"statistics", QColor(0x8c, 0x3f, 0xa0), "统"},
    };
    for (const Button &b : buttons)
        save(button_picture(b.colour, QString::fromUtf8(b.glyph)), dir, QString::fromLatin1(b.name));
    save(login_picture(), dir, QStringLiteral("login"));
    save(background_picture(), dir, QStringLiteral("background"));
    return 0;
}

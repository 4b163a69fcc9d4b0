// Draws the pictures shipped with the application: the window icon (and its
// copies at the desktop's icon sizes, plus a scalable one), the default
// background and the five sample questions. Run by hand when they change:
//   mkassets <assets folder>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

static QFont face(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The icon is designed at 32 pixels; other sizes scale it, with the border's
// width and place rounded to whole pixels so that small sizes stay sharp.
struct IconFrame {
    qreal inset, penWidth, radius;
    int glyphPixels;
};

static IconFrame iconFrame(int size)
{
    const qreal scale = size / 32.0;
    const qreal pen = qMax(1, qRound(2 * scale));
    // An odd pen width straddles a pixel centre, not a pixel edge.
    const qreal inset = qRound(2 * scale) + (int(pen) % 2 ? 0.5 : 0.0);
    return {inset, pen, 6 * scale, qRound(20 * scale)};
}

// The character's outline where drawText would centre it: on the line's box,
// not on the ink.
static QPainterPath glyphOutline(int size, const IconFrame& frame)
{
    const QFont font = face(frame.glyphPixels, true);
    const QFontMetricsF metrics(font);
    const QString glyph = QStringLiteral("题");
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    outline.addText(
        QPointF((size - metrics.horizontalAdvance(glyph)) / 2, (size - metrics.height()) / 2 + metrics.ascent()), font,
        glyph);
    return outline;
}

// The font has no bold face: glyphs get a bold made by thickening each outline
// by 1/24 of the pixel size, but only those small enough for the glyph cache;
// larger ones are filled as plain outlines. Those get the same thickening as a
// stroke of that width.
static qreal boldStroke(const IconFrame& frame)
{
    return frame.glyphPixels / 24.0;
}

static QImage drawIcon(int size, const QColor& blue)
{
    const IconFrame frame = iconFrame(size);
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(QPen(blue.darker(130), frame.penWidth));
    p.drawRoundedRect(QRectF(frame.inset, frame.inset, size - 2 * frame.inset, size - 2 * frame.inset), frame.radius,
                      frame.radius);
    if (frame.glyphPixels > 64) {
        p.setBrush(blue.darker(150));
        p.setPen(QPen(blue.darker(150), boldStroke(frame), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(glyphOutline(size, frame));
    } else {
        p.setPen(blue.darker(150));
        p.setFont(face(frame.glyphPixels, true));
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("题"));
    }
    return icon;
}

static QString svgNumber(qreal v)
{
    QString text = QString::number(v, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// The scalable icon carries the character as an outline, so that it shows the
// same without the font: the 256-pixel picture, drawn as SVG.
static void writeScalableIcon(const QString& path, const QColor& blue)
{
    const int size = 256;
    const IconFrame frame = iconFrame(size);
    const QPainterPath outline = glyphOutline(size, frame);

    QString d;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        const QString point = svgNumber(e.x) + QLatin1Char(' ') + svgNumber(e.y);
        if (e.isMoveTo()) {
            if (i > 0)
                d += QStringLiteral("Z");
            d += QStringLiteral("M") + point;
        } else if (e.isLineTo()) {
            d += QStringLiteral("L") + point;
        } else if (e.isCurveTo()) {
            const QPainterPath::Element c2 = outline.elementAt(i + 1);
            const QPainterPath::Element end = outline.elementAt(i + 2);
            d += QStringLiteral("C") + point + QLatin1Char(' ') + svgNumber(c2.x) + QLatin1Char(' ') + svgNumber(c2.y) +
                 QLatin1Char(' ') + svgNumber(end.x) + QLatin1Char(' ') + svgNumber(end.y);
            i += 2;
        }
    }
    d += QStringLiteral("Z");

    const QString border = blue.darker(130).name();
    const QString ink = blue.darker(150).name();
    const QString svg =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
                       "  <rect x=\"%2\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"%4\" ry=\"%4\" fill=\"#ffffff\" "
                       "stroke=\"%5\" stroke-width=\"%6\"/>\n"
                       "  <path fill=\"%7\" fill-rule=\"nonzero\" stroke=\"%7\" stroke-width=\"%8\" "
                       "stroke-linejoin=\"round\" d=\"%9\"/>\n"
                       "</svg>\n")
            .arg(size)
            .arg(svgNumber(frame.inset), svgNumber(size - 2 * frame.inset), svgNumber(frame.radius), border,
                 svgNumber(frame.penWidth), ink, svgNumber(boldStroke(frame)), d);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(svg.toUtf8());
}

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets"));
    const QColor blue(95, 159, 211);

    drawIcon(32, blue).save(out.filePath(QStringLiteral("icon.png")));
    out.mkpath(QStringLiteral("icons"));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        drawIcon(size, blue).save(out.filePath(QStringLiteral("icons/icon-%1.png").arg(size)));
    writeScalableIcon(out.filePath(QStringLiteral("icons/icon.svg")), blue);

    QImage background(1920, 1080, QImage::Format_RGB32);
    {
        QPainter p(&background);
        QLinearGradient g(0, 0, 1920, 1080);
        g.setColorAt(0, QColor(40, 92, 150));
        g.setColorAt(1, QColor(120, 186, 226));
        p.fillRect(background.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 12; ++i) {
            p.setBrush(QColor(255, 255, 255, 18 + i * 2));
            p.drawEllipse(QPointF(160 * i, 900 - 40 * i), 180 - 8 * i, 180 - 8 * i);
        }
        p.setPen(Qt::white);
        p.setFont(face(96, true));
        p.drawText(background.rect().adjusted(0, -80, 0, -80), Qt::AlignCenter, QStringLiteral("课堂随机抽题"));
        p.setFont(face(40));
        p.drawText(background.rect().adjusted(0, 120, 0, 120), Qt::AlignCenter, QStringLiteral("认真思考 · 沉着作答"));
    }
    background.save(out.filePath(QStringLiteral("main.jpg")), "JPG", 85);

    const QStringList questions{
        QStringLiteral("1 + 2 × 3 = ?"),
        QStringLiteral("写出“春眠不觉晓”的下一句。"),
        QStringLiteral("水在标准大气压下的沸点是多少摄氏度？"),
        QStringLiteral("中国的首都是哪座城市？"),
        QStringLiteral("一个正方形的边长是 4 厘米，面积是多少？"),
    };
    out.mkpath(QStringLiteral("示例题库"));
    for (int i = 0; i < questions.size(); ++i) {
        QImage page(1280, 720, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRect(0, 0, 1280, 90), blue);
        p.setPen(Qt::white);
        p.setFont(face(44, true));
        p.drawText(QRect(40, 0, 1200, 90), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("示例 第%1题").arg(i + 1, 2, 10, QLatin1Char('0')));
        p.setPen(Qt::black);
        p.setFont(face(56));
        p.drawText(QRect(60, 120, 1160, 560), Qt::AlignCenter | Qt::TextWordWrap, questions.at(i));
        p.end();
        page.save(out.filePath(QStringLiteral("示例题库/示例%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'))), "JPG", 90);
    }
    return 0;
}

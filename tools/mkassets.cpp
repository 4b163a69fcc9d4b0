// Draws the pictures shipped with the application: the window icon, the
// default background and the five sample questions. Run by hand when they
// change:  mkassets <assets folder>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

static QFont face(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets"));
    const QColor blue(95, 159, 211);

    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.setPen(QPen(blue.darker(130), 2));
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
        p.setPen(blue.darker(150));
        p.setFont(face(20, true));
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("题"));
    }
    icon.save(out.filePath(QStringLiteral("icon.png")));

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

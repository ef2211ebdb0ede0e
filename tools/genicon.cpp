// Draws the program's icon: the saver's sleeping monitor, as a scalable SVG
// and as the PNG sizes that icon themes look for.
//
//   genicon ICON_DIR
//
// Writes ICON_DIR/hicolor/scalable/apps/velmora.svg and
// ICON_DIR/hicolor/<N>x<N>/apps/velmora.png. Both come from the same shapes:
// every shape is a filled outline (a line is turned into the outline of its
// stroke first), so the SVG and the pictures agree, and the output is the
// same byte for byte on every run.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Box = 256;   // the design's units: the SVG's view box
const int PngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// One filled outline, in one colour or in a top-to-bottom gradient.
struct Shape {
    QPainterPath path;
    QColor top, bottom;
};

QPainterPath RoundRect(double x0, double y0, double x1, double y1, double r)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), r, r);
    return p;
}

// The outline of a line drawn with a round pen of this width.
QPainterPath Stroke(const QPainterPath& line, double width)
{
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(line).simplified();
}

// A closed eye: a lid curving down between two corners.
QPainterPath Lid(double x0, double x1, double y)
{
    QPainterPath p(QPointF(x0, y));
    const double w = x1 - x0;
    p.cubicTo(x0 + w * 0.25, y + 15, x1 - w * 0.25, y + 15, x1, y);
    return p;
}

// A "z" of the given height, its top-left corner at (x, y).
QPainterPath Zed(double x, double y, double h)
{
    QPainterPath p(QPointF(x, y));
    p.lineTo(x + h, y);
    p.lineTo(x, y + h);
    p.lineTo(x + h, y + h);
    return p;
}

std::vector<Shape> Shapes()
{
    const QColor caseTop(0x86, 0xe8, 0x7a), caseBottom(0x2c, 0x9a, 0x38), rim(0x1a, 0x5e, 0x22);
    const QColor glow(0x9c, 0xf7, 0xa4);
    std::vector<Shape> s;
    // The stand: a foot and a neck.
    s.push_back({RoundRect(60, 214, 196, 242, 14), caseTop, caseBottom});
    QPainterPath neck;
    neck.moveTo(104, 190);
    neck.lineTo(152, 190);
    neck.lineTo(166, 220);
    neck.lineTo(90, 220);
    neck.closeSubpath();
    s.push_back({neck, caseBottom, rim});
    // The case with its rim, and the dark screen in it.
    s.push_back({RoundRect(14, 18, 242, 204, 40), rim, rim});
    s.push_back({RoundRect(22, 26, 234, 196, 34), caseTop, caseBottom});
    s.push_back({RoundRect(42, 44, 214, 170, 20), QColor(0x0c, 0x24, 0x12), QColor(0x17, 0x3f, 0x22)});
    // Asleep: closed eyes, a small round mouth, and a "z" rising.
    s.push_back({Stroke(Lid(74, 118, 100), 9), glow, glow});
    s.push_back({Stroke(Lid(138, 182, 100), 9), glow, glow});
    QPainterPath mouth;
    mouth.addEllipse(QPointF(128, 140), 9, 9);
    s.push_back({Stroke(mouth, 6), glow, glow});
    s.push_back({Stroke(Zed(170, 56, 24), 7), glow, glow});
    // The power light.
    QPainterPath led;
    led.addEllipse(QPointF(212, 184), 6, 6);
    s.push_back({led, QColor(0xf7, 0xa8, 0x2a), QColor(0xf7, 0xa8, 0x2a)});
    return s;
}

// ------------------------------------------------------------------- SVG out

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string n = text;
    while (n.back() == '0')
        n.pop_back();
    if (n.back() == '.')
        n.pop_back();
    return n == "-0" ? "0" : n;
}

std::string PathData(const QPainterPath& path)
{
    std::string d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const auto point = [](const QPainterPath::Element& p) { return Number(p.x) + "," + Number(p.y); };
        if (e.isMoveTo()) {
            d += (d.empty() ? "M" : "zM") + point(e);
        } else if (e.isLineTo()) {
            d += "L" + point(e);
        } else if (e.isCurveTo()) {
            d += "C" + point(e) + " " + point(path.elementAt(i + 1)) + " " + point(path.elementAt(i + 2));
            i += 2;
        }
    }
    return d + "z";
}

std::string ColourText(const QColor& c) { return c.name().toStdString(); }

std::string Svg(const std::vector<Shape>& shapes)
{
    std::string defs, body;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        std::string fill = ColourText(s.top);
        if (s.top != s.bottom) {
            const QRectF r = s.path.boundingRect();
            const std::string id = "g" + std::to_string(i);
            defs += "    <linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" +
                    Number(r.top()) + "\" x2=\"0\" y2=\"" + Number(r.bottom()) + "\">\n" +
                    "      <stop offset=\"0\" stop-color=\"" + ColourText(s.top) + "\"/>\n" +
                    "      <stop offset=\"1\" stop-color=\"" + ColourText(s.bottom) + "\"/>\n" +
                    "    </linearGradient>\n";
            fill = "url(#" + id + ")";
        }
        body += "  <path fill=\"" + fill + "\" d=\"" + PathData(s.path) + "\"/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(Box) + "\" height=\"" +
           std::to_string(Box) + "\" viewBox=\"0 0 " + std::to_string(Box) + " " + std::to_string(Box) + "\">\n" +
           "  <defs>\n" + defs + "  </defs>\n" + body + "</svg>\n";
}

// ------------------------------------------------------------------- PNG out

QImage Picture(const std::vector<Shape>& shapes, int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.scale(double(size) / Box, double(size) / Box);
    for (const Shape& s : shapes) {
        const QRectF r = s.path.boundingRect();
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setColorAt(0, s.top);
        g.setColorAt(1, s.bottom);
        p.setBrush(g);
        p.drawPath(s.path);
    }
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: genicon ICON_DIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + "/hicolor/";
    try {
        const std::vector<Shape> shapes = Shapes();
        Write(root + "scalable/apps/velmora.svg", QByteArray::fromStdString(Svg(shapes)));
        for (int size : PngSizes) {
            const QString path = root + QString("%1x%1/apps/velmora.png").arg(size);
            QDir().mkpath(QFileInfo(path).path());
            if (!Picture(shapes, size).save(path, "PNG"))
                throw std::runtime_error("cannot write " + path.toStdString());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genicon: %s\n", e.what());
        return 1;
    }
    return 0;
}

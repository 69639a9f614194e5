// Draws the toolbar's button pictures, 24 x 22 pixels each, released (raised edge) and
// pressed (sunken edge, symbol moved by a pixel), into one sheet: buttons.bmp.
// Usage: filomat_drawicons OUTPUT_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {
const QColor Face(192, 192, 192), Shadow(128, 128, 128), Dark(40, 40, 40);
const QColor Blue(0, 0, 160), Red(176, 0, 0), Green(0, 120, 0), Yellow(240, 200, 0);

void arrow(QPainter& p, bool right, double x, double y, double w, double h, QColor c) {
    QPainterPath a;
    if (right) {
        a.moveTo(x, y + h / 2 - h / 5);
        a.lineTo(x + w / 2, y + h / 2 - h / 5);
        a.lineTo(x + w / 2, y);
        a.lineTo(x + w, y + h / 2);
        a.lineTo(x + w / 2, y + h);
        a.lineTo(x + w / 2, y + h / 2 + h / 5);
        a.lineTo(x, y + h / 2 + h / 5);
    } else {
        a.moveTo(x + w, y + h / 2 - h / 5);
        a.lineTo(x + w / 2, y + h / 2 - h / 5);
        a.lineTo(x + w / 2, y);
        a.lineTo(x, y + h / 2);
        a.lineTo(x + w / 2, y + h);
        a.lineTo(x + w / 2, y + h / 2 + h / 5);
        a.lineTo(x + w, y + h / 2 + h / 5);
    }
    a.closeSubpath();
    p.setPen(QPen(Dark, 0.8));
    p.setBrush(c);
    p.drawPath(a);
}

void cylinder(QPainter& p, double x, double y, double w, double h) {
    p.setPen(QPen(Dark, 1));
    p.setBrush(QColor(230, 200, 90));
    p.drawRect(QRectF(x, y + 2, w, h - 4));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(x, y + h - 5, w, 5));
    p.setPen(QPen(Dark, 1));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(x, y + h - 5, w, 5), 180 * 16, 180 * 16);
    p.drawArc(QRectF(x, y + h / 2 - 2.5, w, 5), 180 * 16, 180 * 16);
    p.setBrush(QColor(250, 230, 150));
    p.drawEllipse(QRectF(x, y, w, 5));
}

void page(QPainter& p, double x, double y, double w, double h) {
    p.setPen(QPen(Dark, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x, y, w, h));
    p.setPen(QPen(Shadow, 1));
    for (double ly = y + 3; ly < y + h - 1; ly += 2.5)
        p.drawLine(QPointF(x + 2, ly), QPointF(x + w - 2, ly));
}

void magnifier(QPainter& p, const QString& sign) {
    p.setPen(QPen(Dark, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 13.5), QPointF(20, 19));
    p.setPen(QPen(Dark, 1.4));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(4, 3, 11.5, 11.5));
    p.setPen(QPen(Blue, 1.6));
    const QPointF c(9.75, 8.75);
    if (sign == "+" || sign == "-") p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
    if (sign == "+") p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
    if (sign == "rect") {
        p.setPen(QPen(Red, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(6.5, 5.5, 6.5, 6.5));
    }
}

void bar(QPainter& p, double x) {
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawRect(QRectF(x, 5, 2, 12));
}

using Symbol = std::function<void(QPainter&)>;
const Symbol symbols[17] = {
    // 0 Select Database
    [](QPainter& p) { cylinder(p, 6, 3, 12, 16); },
    // 1 Edit and Index Data: a pen over a sheet
    [](QPainter& p) {
        page(p, 3, 3, 12, 16);
        QPainterPath pen;
        pen.moveTo(9, 18);
        pen.lineTo(10, 14);
        pen.lineTo(19, 4);
        pen.lineTo(21, 6);
        pen.lineTo(12, 16);
        pen.closeSubpath();
        p.setPen(QPen(Dark, 0.8));
        p.setBrush(Red);
        p.drawPath(pen);
    },
    // 2 Run Query: a magnifier over a database
    [](QPainter& p) {
        cylinder(p, 3, 6, 10, 13);
        magnifier(p, QString());
    },
    // 3 Imaging Window: a picture with a hill and a sun
    [](QPainter& p) {
        p.setPen(QPen(Dark, 1));
        p.setBrush(QColor(170, 210, 255));
        p.drawRect(QRectF(3, 4, 18, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(Yellow);
        p.drawEllipse(QRectF(14, 6, 4, 4));
        p.setBrush(Green);
        QPainterPath hill;
        hill.moveTo(3.5, 17.5);
        hill.lineTo(9, 10);
        hill.lineTo(13, 14);
        hill.lineTo(15, 12);
        hill.lineTo(20.5, 17.5);
        hill.closeSubpath();
        p.drawPath(hill);
    },
    // 4 Open New Image: an opening folder
    [](QPainter& p) {
        p.setPen(QPen(Dark, 1));
        p.setBrush(Yellow);
        p.drawRect(QRectF(3, 7, 15, 11));
        p.drawRect(QRectF(3, 5, 6, 2));
        QPainterPath lid;
        lid.moveTo(6, 10);
        lid.lineTo(21, 10);
        lid.lineTo(18, 18);
        lid.lineTo(3, 18);
        lid.closeSubpath();
        p.setBrush(QColor(250, 230, 120));
        p.drawPath(lid);
    },
    // 5 Open Prior File Image, 6 Open Next File Image: a page and an arrow
    [](QPainter& p) {
        page(p, 12, 3, 9, 16);
        arrow(p, false, 2, 6, 12, 10, Green);
    },
    [](QPainter& p) {
        page(p, 3, 3, 9, 16);
        arrow(p, true, 10, 6, 12, 10, Green);
    },
    // 7 Open Prior SQL Image, 8 Open Next SQL Image: a database and an arrow
    [](QPainter& p) {
        cylinder(p, 13, 4, 8, 14);
        arrow(p, false, 2, 6, 12, 10, Blue);
    },
    [](QPainter& p) {
        cylinder(p, 3, 4, 8, 14);
        arrow(p, true, 10, 6, 12, 10, Blue);
    },
    // 9 Print Image: a printer with a sheet
    [](QPainter& p) {
        page(p, 7, 2, 10, 8);
        p.setPen(QPen(Dark, 1));
        p.setBrush(Shadow);
        p.drawRect(QRectF(3, 9, 18, 7));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(5, 14, 14, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        p.drawRect(QRectF(17, 11, 2, 2));
    },
    // 10 First Page, 11 Previous Page, 12 Next Page, 13 Last Page
    [](QPainter& p) {
        bar(p, 4);
        arrow(p, false, 6, 5, 14, 12, Blue);
    },
    [](QPainter& p) { arrow(p, false, 4, 5, 16, 12, Blue); },
    [](QPainter& p) { arrow(p, true, 4, 5, 16, 12, Blue); },
    [](QPainter& p) {
        arrow(p, true, 4, 5, 14, 12, Blue);
        bar(p, 18);
    },
    // 14 Zoom In (by rectangle), 15 Zoom +25%, 16 Zoom -20%
    [](QPainter& p) { magnifier(p, "rect"); },
    [](QPainter& p) { magnifier(p, "+"); },
    [](QPainter& p) { magnifier(p, "-"); },
};

QImage draw(int index, bool pressed) {
    QImage img(24, 22, QImage::Format_ARGB32);
    img.fill(Face);
    QPainter p(&img);
    // The edge: raised when released, sunken when pressed.
    const QColor topLeft = pressed ? Dark : Qt::white;
    const QColor bottomRight = pressed ? Qt::white : Dark;
    p.setPen(topLeft);
    p.drawLine(0, 0, 23, 0);
    p.drawLine(0, 0, 0, 21);
    p.setPen(bottomRight);
    p.drawLine(0, 21, 23, 21);
    p.drawLine(23, 0, 23, 21);
    p.setPen(Shadow);
    if (pressed) {
        p.drawLine(1, 1, 22, 1);
        p.drawLine(1, 1, 1, 20);
    } else {
        p.drawLine(1, 20, 22, 20);
        p.drawLine(22, 1, 22, 20);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(2, 2, 20, 18);
    if (pressed) p.translate(1, 1);
    symbols[index](p);
    return img;
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: filomat_drawicons OUTPUT_FOLDER\n");
        return 2;
    }
    // One sheet, read in one go at start: button N's released picture in column N of the
    // top row, its pressed one below it. Opaque and uncompressed (BMP).
    QImage sheet(17 * 24, 2 * 22, QImage::Format_RGB32);
    QPainter p(&sheet);
    for (int i = 0; i < 17; ++i) {
        p.drawImage(i * 24, 0, draw(i, false));
        p.drawImage(i * 24, 22, draw(i, true));
    }
    p.end();
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("buttons.bmp"));
    if (!sheet.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

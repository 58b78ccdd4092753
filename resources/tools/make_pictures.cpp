// Draws the pictures of the editor: the tool-bar and button icons, the four tree pictures and the
// frames of the animated sign. Run once by hand; the pictures it writes are kept in resources/.
//
//   g++ -std=c++20 -fPIC make_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_pictures
//   QT_QPA_PLATFORM=offscreen ./make_pictures ../icons /tmp/sign
//   convert -delay 8 -loop 0 -dispose background /tmp/sign/frame*.png ../sign.gif
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

namespace {

// Set by main before Icons runs, because Icon reads it for every path it builds; Sign takes its
// folder as a parameter instead.
QString outDir;

// Hands draw a painter whose coordinates run from 0 to 20 whatever the size, then shrinks the
// result and saves it as name.png in outDir. Each call makes a fresh image and painter, so a pen,
// brush or transform left behind by one drawing can't reach the next icon.
void Icon(const QString& name, int size, const std::function<void(QPainter&)>& draw) {
    // Drawn at four times the size and scaled down for clean edges.
    QImage big(size * 4, size * 4, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale along with the shapes. For size 16 the big image is 64 pixels wide and the
    // factor 3.2, so a pen of 3 is 9.6 pixels there and 2.4 in the saved icon.
    p.scale(size * 4 / 20.0, size * 4 / 20.0);  // every drawing uses a 20 x 20 grid
    draw(p);
    // Painting has to be finished before the image is read for scaling.
    p.end();
    big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(outDir + "/" + name + ".png");
}

QPen Pen(QColor c, qreal w) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The top right corner is cut by 4 units and the fold is drawn into the cut, so r must be wider
// and higher than 4. The pen and brush stay changed on return; callers set their own before
// drawing on.
void Sheet(QPainter& p, QRectF r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(QColor(90, 100, 120), 1.2));
    p.setBrush(QColor(250, 250, 252));
    p.drawPath(path);
    p.setBrush(QColor(210, 215, 225));
    // Left unclosed: the fill closes the triangle by itself, and its slanted edge was already
    // stroked as part of the outline.
    QPainterPath fold;
    fold.moveTo(r.right() - 4, r.top());
    fold.lineTo(r.right() - 4, r.top() + 4);
    fold.lineTo(r.right(), r.top() + 4);
    p.drawPath(fold);
}

// The back with its tab is painted first and the front over it. When open, the front's upper edge
// is moved right, to 5..19, so it seems to lean forward; when closed it has the same width as the
// back.
void Folder(QPainter& p, QColor back, QColor front, bool open) {
    p.setPen(Pen(QColor(150, 110, 20), 1.2));
    p.setBrush(back);
    QPainterPath tab;
    tab.moveTo(2, 16);
    tab.lineTo(2, 4);
    tab.lineTo(7, 4);
    tab.lineTo(9, 6);
    tab.lineTo(17, 6);
    tab.lineTo(17, 16);
    tab.closeSubpath();
    p.drawPath(tab);
    p.setBrush(front);
    QPainterPath lid;
    if (open) {
        lid.moveTo(2, 16);
        lid.lineTo(5, 9);
        lid.lineTo(19, 9);
        lid.lineTo(17, 16);
    } else {
        lid.moveTo(2, 16);
        lid.lineTo(2, 8);
        lid.lineTo(17, 8);
        lid.lineTo(17, 16);
    }
    lid.closeSubpath();
    p.drawPath(lid);
}

void Floppy(QPainter& p) {
    p.setPen(Pen(QColor(20, 50, 110), 1.2));
    p.setBrush(QColor(50, 100, 190));
    p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 1.5, 1.5);
    p.setBrush(QColor(235, 240, 250));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(5, 3.2, 10, 5.5));
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(6, 11.5, 8, 5.3));
    // The body's blue again, so that this small rectangle looks like a hole in the light plate
    // beneath it. It must therefore be drawn after that plate.
    p.setBrush(QColor(50, 100, 190));
    p.drawRect(QRectF(11.2, 4, 2, 3.8));
}

void Check(QPainter& p, QColor c, qreal w) {
    p.setPen(Pen(c, w));
    // An open path is filled as though it were closed, so a brush left by earlier drawing, as in
    // the validate icon, would turn the tick into a triangle.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(4, 10.5);
    path.lineTo(8.2, 14.5);
    path.lineTo(16, 5);
    p.drawPath(path);
}

// The inset is the distance of the line ends from the picture's edges: 4.5 gives diagonals between
// 4.5 and 15.5, and the round caps of a pen of 3 extend them to 3 and 17.
void Cross(QPainter& p, QColor c, qreal w, qreal inset) {
    p.setPen(Pen(c, w));
    p.drawLine(QPointF(inset, inset), QPointF(20 - inset, 20 - inset));
    p.drawLine(QPointF(20 - inset, inset), QPointF(inset, 20 - inset));
}

void Disc(QPainter& p, QColor light, QColor dark) {
    // The centre of the gradient lies up and to the left of the disc's own centre at (10, 10),
    // which makes the disc look lit from there.
    QRadialGradient g(QPointF(8, 7), 11);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(Pen(dark.darker(130), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 16, 16));
}

// A turning arrow for undo (its head at the left, pointing back) and, mirrored, for redo: a thick
// bow from the lower right over the top, ending in a head.
void TurnArrow(QPainter& p, bool back) {
    if (!back) {
        // Together these map x to 20 - x, so the tip of the head at 1.5 lands at 18.5. With the
        // two calls swapped, the drawing would fall outside the picture. The transform isn't
        // undone, so anything drawn after this function would be mirrored too.
        p.translate(20, 0);
        p.scale(-1, 1);
    }
    p.translate(0, 1.2);  // the middle of the arrow on the middle of the picture
    const QColor dark(20, 70, 160), light(70, 140, 230);
    QPainterPath bow;
    bow.moveTo(16.5, 16);
    bow.cubicTo(18.5, 9, 14, 4.5, 9.5, 5);
    bow.lineTo(7, 5.3);
    p.setBrush(Qt::NoBrush);
    // The same curve is stroked twice: the light stroke of 2.2 over the dark one of 4.2 leaves a
    // dark border of 1 unit on each side.
    p.setPen(Pen(dark, 4.2));
    p.drawPath(bow);
    p.setPen(Pen(light, 2.2));
    p.drawPath(bow);
    // Drawn last, so that it hides the blunt end of the bow at (7, 5.3).
    QPolygonF head;
    head << QPointF(1.5, 5.5) << QPointF(8.5, 0.8) << QPointF(8.5, 10.2);
    p.setPen(Pen(dark, 1.1));
    p.setBrush(light);
    p.drawPolygon(head);
}

void Icons() {
    Icon("new", 20, [](QPainter& p) {
        Sheet(p, QRectF(4, 2, 12, 16));
        p.setPen(Pen(QColor(230, 160, 0), 1.4));
        // Four lines through (14, 14), 45 degrees apart, make a star of eight rays; half a turn is
        // enough because each line reaches 3.5 units both ways.
        for (int i = 0; i < 4; ++i) {
            double a = i * M_PI / 4;
            p.drawLine(QPointF(14 + 3.5 * std::cos(a), 14 + 3.5 * std::sin(a)),
                       QPointF(14 - 3.5 * std::cos(a), 14 - 3.5 * std::sin(a)));
        }
    });
    Icon("open", 20,
         [](QPainter& p) { Folder(p, QColor(235, 190, 70), QColor(250, 215, 110), true); });
    Icon("save", 20, [](QPainter& p) { Floppy(p); });
    Icon("saveas", 20, [](QPainter& p) {
        // The smaller floppy spans 0.75 to 14.25 instead of 2.5 to 17.5, leaving the lower right
        // free. The restore brings back the full grid for the pencil.
        p.save();
        p.translate(-1.5, -1.5);
        p.scale(0.9, 0.9);
        Floppy(p);
        p.restore();
        p.setPen(Pen(QColor(120, 70, 10), 1));
        p.setBrush(QColor(240, 180, 60));
        QPainterPath pencil;
        pencil.moveTo(11, 19);
        pencil.lineTo(11.6, 16);
        pencil.lineTo(18, 9.6);
        pencil.lineTo(20, 11.6);
        pencil.lineTo(13.6, 18);
        pencil.closeSubpath();
        p.drawPath(pencil);
    });
    Icon("book", 20, [](QPainter& p) {
        // A closed book: the pages at the bottom, the cover with a spine and a bookmark.
        p.setPen(Pen(QColor(110, 110, 120), 1));
        p.setBrush(QColor(250, 248, 240));
        p.drawRoundedRect(QRectF(4.5, 14, 12.5, 4.5), 1, 1);
        p.setPen(Pen(QColor(200, 195, 180), 0.6));
        p.drawLine(QPointF(6, 15.6), QPointF(16.2, 15.6));
        p.drawLine(QPointF(6, 17), QPointF(16.2, 17));
        p.setPen(Pen(QColor(70, 30, 90), 1.2));
        p.setBrush(QColor(130, 70, 160));
        p.drawRoundedRect(QRectF(3, 1.5, 14, 14), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 40, 120));
        // Fits just inside the cover's outline: the edge at 3 plus half the pen of 1.2 gives 3.6,
        // and likewise 1.5 gives 2.1.
        p.drawRect(QRectF(3.6, 2.1, 2.2, 12.8));
        p.setPen(Pen(QColor(240, 220, 140), 1.2));
        p.drawLine(QPointF(8.5, 5.5), QPointF(14.5, 5.5));
        p.drawLine(QPointF(8.5, 8), QPointF(13, 8));
        p.setPen(Pen(QColor(150, 20, 20), 0.8));
        p.setBrush(QColor(220, 50, 40));
        QPainterPath ribbon;
        ribbon.moveTo(12.5, 14);
        ribbon.lineTo(12.5, 19.5);
        ribbon.lineTo(13.8, 18.3);
        ribbon.lineTo(15.1, 19.5);
        ribbon.lineTo(15.1, 14);
        ribbon.closeSubpath();
        p.drawPath(ribbon);
    });
    Icon("add", 20, [](QPainter& p) {
        Disc(p, QColor(140, 220, 120), QColor(40, 140, 40));
        p.setPen(Pen(Qt::white, 2.4));
        p.drawLine(QPointF(10, 6), QPointF(10, 14));
        p.drawLine(QPointF(6, 10), QPointF(14, 10));
    });
    Icon("delete", 20, [](QPainter& p) {
        Disc(p, QColor(250, 130, 120), QColor(180, 30, 30));
        p.setPen(Pen(Qt::white, 2.4));
        p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    });
    Icon("undo", 20, [](QPainter& p) { TurnArrow(p, true); });
    Icon("redo", 20, [](QPainter& p) { TurnArrow(p, false); });
    // Two sheets, the copy in front with a small plus.
    Icon("duplicate", 20, [](QPainter& p) {
        Sheet(p, QRectF(2, 1.5, 10, 13));
        Sheet(p, QRectF(7.5, 5.5, 10, 13));
        p.setPen(Pen(QColor(40, 140, 40), 1.8));
        p.drawLine(QPointF(12.5, 9.5), QPointF(12.5, 15));
        p.drawLine(QPointF(9.75, 12.25), QPointF(15.25, 12.25));
    });
    // A sheet under a magnifying glass: where an element is used.
    Icon("whereused", 20, [](QPainter& p) {
        Sheet(p, QRectF(2.5, 1.5, 11, 15));
        p.setPen(Pen(QColor(150, 150, 160), 1));
        for (double y : {6.0, 9.0})
            p.drawLine(QPointF(5, y), QPointF(11, y));
        // The handle comes before the lens, so that its inner end is covered by the rim; the lens
        // is slightly transparent and lets the sheet show through.
        p.setPen(Pen(QColor(120, 70, 10), 2.6));
        p.drawLine(QPointF(15, 15), QPointF(18.5, 18.5));
        p.setPen(Pen(QColor(20, 70, 160), 1.6));
        p.setBrush(QColor(200, 225, 250, 220));
        p.drawEllipse(QPointF(12.5, 12.5), 4, 4);
    });
    Icon("validate", 20, [](QPainter& p) {
        p.setPen(Pen(QColor(110, 80, 40), 1.2));
        p.setBrush(QColor(200, 160, 100));
        p.drawRoundedRect(QRectF(3.5, 3, 13, 16), 1.5, 1.5);
        p.setBrush(QColor(252, 252, 252));
        p.setPen(Pen(QColor(150, 150, 150), 0.8));
        p.drawRect(QRectF(5.5, 5, 9, 12.5));
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(7, 2, 6, 3), 1, 1);
        p.save();
        // Shrinks the tick to fit the paper: its x range of 4 to 16 becomes 6 to 15, and its pen
        // of 3 becomes 2.25.
        p.translate(3, 3);
        p.scale(0.75, 0.75);
        Check(p, QColor(20, 150, 40), 3);
        p.restore();
    });
    Icon("about", 20, [](QPainter& p) {
        Disc(p, QColor(130, 180, 250), QColor(30, 70, 170));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(8.8, 4.6, 2.4, 2.4));
        p.drawRoundedRect(QRectF(8.9, 8.5, 2.2, 7), 0.8, 0.8);
    });
    Icon("exit", 20, [](QPainter& p) {
        p.setPen(Pen(QColor(90, 60, 30), 1.2));
        p.setBrush(QColor(170, 120, 70));
        p.drawRect(QRectF(3, 2.5, 9, 15));
        p.setBrush(QColor(250, 220, 120));
        p.drawEllipse(QRectF(9, 9.5, 1.6, 1.6));
        p.setPen(Pen(QColor(200, 30, 30), 2.2));
        p.drawLine(QPointF(11, 10), QPointF(18, 10));
        p.drawLine(QPointF(15, 7), QPointF(18, 10));
        p.drawLine(QPointF(15, 13), QPointF(18, 10));
    });
    Icon("ok", 16, [](QPainter& p) { Check(p, QColor(20, 150, 40), 3); });
    Icon("cancel", 16, [](QPainter& p) { Cross(p, QColor(200, 30, 30), 3, 4.5); });
    Icon("close", 16, [](QPainter& p) { Cross(p, QColor(70, 70, 90), 2.6, 5); });
    Icon("goto", 16, [](QPainter& p) {
        p.setPen(Pen(QColor(30, 90, 190), 3));
        p.drawLine(QPointF(3.5, 10), QPointF(15.5, 10));
        p.drawLine(QPointF(11, 5.5), QPointF(15.5, 10));
        p.drawLine(QPointF(11, 14.5), QPointF(15.5, 10));
    });
    // The four tree pictures, 12 x 12: a group, a selected group, an element, a selected element.
    Icon("tree0", 12,
         [](QPainter& p) { Folder(p, QColor(225, 180, 60), QColor(245, 210, 100), false); });
    Icon("tree1", 12,
         [](QPainter& p) { Folder(p, QColor(235, 190, 70), QColor(250, 220, 120), true); });
    // At 12 pixels one grid unit is only 0.6 pixel, so the outline of 1.6 comes out about one
    // pixel wide.
    Icon("tree2", 12, [](QPainter& p) {
        p.setPen(Pen(QColor(100, 110, 130), 1.6));
        p.setBrush(QColor(225, 230, 240));
        p.drawRoundedRect(QRectF(4, 2, 12, 16), 2, 2);
        p.setPen(Pen(QColor(140, 150, 170), 1.4));
        for (int y : {7, 10, 13})
            p.drawLine(QPointF(7, y), QPointF(13, y));
    });
    Icon("tree3", 12, [](QPainter& p) {
        p.setPen(Pen(QColor(20, 40, 170), 1.6));
        p.setBrush(QColor(120, 160, 245));
        p.drawRoundedRect(QRectF(4, 2, 12, 16), 2, 2);
        p.setPen(Pen(Qt::white, 1.4));
        for (int y : {7, 10, 13})
            p.drawLine(QPointF(7, y), QPointF(13, y));
    });
}

// The sign: the letters of the system with a glint passing over them and a die turning beside.
void Sign(const QString& dir) {
    const int frames = 16;
    for (int f = 0; f < frames; ++f) {
        QImage img(64, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);

        // The die: a hexagon turning a little each frame.
        double turn = f * (M_PI / 3) / frames;
        QPolygonF hex;
        for (int k = 0; k < 6; ++k) {
            double a = turn + k * M_PI / 3;
            hex << QPointF(13 + 10 * std::cos(a), 15 + 10 * std::sin(a));
        }
        QRadialGradient g(QPointF(10, 11), 14);
        g.setColorAt(0, QColor(255, 120, 90));
        g.setColorAt(1, QColor(150, 20, 20));
        p.setPen(QPen(QColor(90, 10, 10), 1));
        p.setBrush(g);
        p.drawPolygon(hex);
        p.setPen(QPen(QColor(255, 220, 200, 170), 0.8));
        for (int k = 0; k < 6; k += 2)
            p.drawLine(QPointF(13, 15), hex[k]);
        QFont small("DejaVu Sans", 6, QFont::Bold);
        p.setFont(small);
        p.setPen(Qt::white);
        // The box is centred on the die at (13, 15) and takes no part in the turn, so the number
        // stays upright.
        p.drawText(QRectF(3, 5, 20, 20), Qt::AlignCenter, QStringLiteral("20"));

        // The letters, with a bright band sweeping across them.
        QFont font("DejaVu Sans", 13, QFont::Black);
        QPainterPath text;
        // Taken as a path rather than drawn as text, so that the letters can be filled with the
        // gradient and outlined.
        text.addText(QPointF(26, 21), font, QStringLiteral("ЯРТ"));
        // The middle of the band moves 5.25 pixels a frame, from -10 to 68.75. The band reaches 8
        // to each side, so in the first frame it lies wholly left of the image.
        double x = -10 + (f * 84.0) / frames;
        QLinearGradient sweep(QPointF(x - 8, 0), QPointF(x + 8, 0));
        sweep.setColorAt(0, QColor(20, 40, 140));
        sweep.setColorAt(0.5, QColor(150, 200, 255));
        sweep.setColorAt(1, QColor(20, 40, 140));
        // Beyond the band the end colours continue; both are the same dark blue, so the rest of
        // the letters is plain.
        sweep.setSpread(QGradient::PadSpread);
        p.setPen(QPen(QColor(10, 20, 80), 0.8));
        p.setBrush(sweep);
        p.drawPath(text);
        p.end();
        // The number is padded to two digits, frame00 to frame15, so that frame*.png lists the
        // frames in playing order.
        img.save(QString("%1/frame%2.png").arg(dir).arg(f, 2, 10, QChar('0')));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before Sign uses fonts. It also removes the options Qt itself understands from
    // argc and argv, so the count below sees only what remains.
    QGuiApplication app(argc, argv);
    // Needs the icon folder and the sign folder, in that order. Both must already exist, since
    // saving an image doesn't create folders.
    if (argc < 3) return 2;
    outDir = QString::fromLocal8Bit(argv[1]);
    Icons();
    Sign(QString::fromLocal8Bit(argv[2]));
    return 0;
}

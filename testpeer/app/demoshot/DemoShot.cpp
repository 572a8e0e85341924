// blassistant-demo-shot OUTPUT.png [WIDTH HEIGHT]
// Saves what the X display in $DISPLAY shows; with a size, only the centred
// rectangle of that size (where the assistant places its main window).
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 4) {
        err << "usage: blassistant-demo-shot OUTPUT.png [WIDTH HEIGHT]" << Qt::endl;
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        err << "no screen on this display" << Qt::endl;
        return 1;
    }
    QRect area = screen->geometry();
    if (args.size() == 4) {
        const QSize size(args[2].toInt(), args[3].toInt());
        QRect centred(QPoint(0, 0), size);
        // The window's own rule: the work area's origin plus half the free space.
        const QRect work = screen->availableGeometry();
        centred.moveTopLeft(QPoint(work.left() + (work.width() - size.width()) / 2,
                                   work.top() + (work.height() - size.height()) / 2));
        area = centred.intersected(screen->geometry());
    }
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (shot.isNull() || !shot.save(args[1], "PNG")) {
        err << "cannot save the screen to " << args[1] << Qt::endl;
        return 1;
    }
    return 0;
}

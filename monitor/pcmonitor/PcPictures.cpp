/*
 * Loads the computer pictures from the resources, scales them once to their drawing size and hands
 * out references to them by state. The set is built by the first forState call and then lives
 * until the program exits, so callers may keep the references without owning them.
 */
#include "PcPictures.h"

#include <QString>

namespace pcpictures {

namespace {

QPixmap load(const char *path, const QSize &drawn)
{
    QPixmap picture(QString::fromLatin1(path));
    // A null picture goes back as it is, since there is nothing to scale. Other sizes are
    // stretched to exactly the drawn size, so a 64 by 64 source becomes 58 by 50.
    if (picture.isNull() || picture.size() == drawn)
        return picture;
    return picture.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

struct Pictures
{
    QPixmap online = load(kOnline, QSize(58, 50));
    QPixmap offline = load(kOffline, QSize(58, 50));
    QPixmap longOffline = load(kLongOffline, QSize(58, 50));
    QPixmap hovered = load(kLongOfflineHovered, QSize(59, 77));
    // Stays null and gives the default case of forState a lasting object to refer to, for example
    // for state -1 of an empty cell.
    QPixmap none;
};

} // namespace

const QPixmap &forState(int state, bool hovered)
{
    // Local, so that loading waits for the first call: a QPixmap needs the GUI application, which
    // does not exist yet while namespace-scope objects are built.
    static const Pictures pictures;
    switch (state) {
    case 0:
        return pictures.online;
    case 1:
        return pictures.offline;
    case 2:
        return hovered ? pictures.hovered : pictures.longOffline;
    default:
        return pictures.none;
    }
}

} // namespace pcpictures

#include "views/shell/IconCache.h"

#include "model/scan/FileNode.h"
#include "views/style/Theme.h"

#include <QCache>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <cmath>

namespace korvane::IconCache {

namespace {

struct Store {
    QCache<QString, QIcon> icons{kCapacity};
    std::function<QIcon(const QString&)> lookup;
};

Store& store()
{
    static Store s;
    return s;
}

// Without a desktop (xvfb, a bare window manager) Qt knows no icon theme
// beyond "hicolor", which has no file-type icons; the first full theme
// installed stands in, as the first installed font does for the family.
void useInstalledIconTheme()
{
    static const bool once = [] {
        const QString current = QIcon::themeName();
        if (!current.isEmpty() && current != QLatin1String("hicolor"))
            return true;
        for (const char* name : {"Adwaita", "breeze", "Papirus", "elementary", "gnome", "oxygen", "Tango"}) {
            for (const QString& dir : QIcon::themeSearchPaths()) {
                if (QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral("/index.theme")))) {
                    QIcon::setThemeName(QString::fromLatin1(name));
                    return true;
                }
            }
        }
        return true;
    }();
    Q_UNUSED(once);
}

// The desktop's icon for the file's type, judged by its name alone: the
// file is never opened (a FIFO or a huge file costs nothing).
QIcon desktopIcon(const QString& path, bool isDir)
{
    useInstalledIconTheme();
    static QMimeDatabase mimes;
    QIcon icon;
    if (isDir) {
        icon = QIcon::fromTheme(QStringLiteral("folder"), QIcon::fromTheme(QStringLiteral("inode-directory")));
    } else {
        const QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    }
    if (icon.isNull()) {
        static QFileIconProvider provider;  // the style's generic pictures
        icon = provider.icon(isDir ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    return icon;
}

double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether most of the picture's outer edge stands out from the page by the
// 3 : 1 a symbol needs. A white sheet drawn with a faint outline (the usual
// generic file icon) nearly vanishes on a light page.
bool edgeStandsOut(const QImage& img, const QColor& page)
{
    int edge = 0, strong = 0;
    const auto opaque = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qAlpha(img.pixel(x, y)) >= 128;
    };
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (!opaque(x, y) || (opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) && opaque(x, y + 1)))
                continue;
            ++edge;
            const QRgb p = img.pixel(x, y);
            const double a = qAlpha(p) / 255.0;
            const QColor over = QColor::fromRgbF(float(page.redF() * (1 - a) + qRed(p) / 255.0 * a),
                                                 float(page.greenF() * (1 - a) + qGreen(p) / 255.0 * a),
                                                 float(page.blueF() * (1 - a) + qBlue(p) / 255.0 * a));
            if (contrast(over, page) >= 3.0)
                ++strong;
        }
    }
    return edge == 0 || strong * 2 >= edge;
}

// The picture with a 1 px outline in the symbol grey around its shape, for
// pictures that would otherwise fade into the page.
QPixmap outlined(const QImage& img, const QColor& line)
{
    QImage shape(img.size(), QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(img.devicePixelRatio());
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.drawImage(QPoint(0, 0), img);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shape.rect(), line);
    }
    QImage out(img.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(img.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    const qreal step = 1.0 / img.devicePixelRatio();
    for (const QPointF d : {QPointF(-step, 0), QPointF(step, 0), QPointF(0, -step), QPointF(0, step)})
        p.drawImage(d, shape);
    p.drawImage(QPoint(0, 0), img);
    p.end();
    return QPixmap::fromImage(out);
}

QIcon lookUp(const QString& path, bool isDir)
{
    Store& s = store();
    // Kept per scheme: whether a picture needs an outline depends on the page.
    const QString key = (Theme::scheme() == Scheme::Dark ? QStringLiteral("d:") : QStringLiteral("l:")) + path;
    if (QIcon* hit = s.icons.object(key))
        return *hit;
    QIcon icon = s.lookup ? s.lookup(path) : desktopIcon(path, isDir);
    // Rendered once at the list size; views scale this pixmap to their frame.
    QPixmap px = icon.pixmap(kIconPx, kIconPx);
    if (!px.isNull()) {
        const QImage img = px.toImage().convertToFormat(QImage::Format_ARGB32);
        if (!edgeStandsOut(img, Theme::color(Token::window)))
            px = outlined(img, Theme::color(Token::grey));
    }
    QIcon kept = px.isNull() ? icon : QIcon(px);
    s.icons.insert(key, new QIcon(kept));
    return kept;
}

}  // namespace

QIcon iconForPath(const QString& path)
{
    return lookUp(path, QFileInfo(path).isDir());
}

QIcon icon(const FileNode* node)
{
    return lookUp(node->path(), node->isDirectory());
}

void setLookup(std::function<QIcon(const QString&)> lookup)
{
    store().lookup = std::move(lookup);
    store().icons.clear();
}

int count()
{
    return store().icons.count();
}

void clear()
{
    store().icons.clear();
}

}  // namespace korvane::IconCache

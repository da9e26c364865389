/*
 * Turns a symbol name into a coloured pixmap in two cached steps: the shape is drawn once per name
 * and device size, then tinted for each colour. pixmap() asks shape(), which looks in its cache,
 * then in a batch drawn ahead on a worker, and only then calls render(). bind() ties a widget to a
 * symbol and redraws it when the scheme changes. The caches and the pending batch have no lock, so
 * they belong to the main thread; the worker only runs renderOwn() and hands its images back
 * through a future.
 */
#include "views/style/Icons.h"

#include <QAbstractButton>
#include <QCache>
#include <QFile>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

// The icon resources live in the static core library; nothing references
// them by symbol, so the linker would drop them without this call.
static void initIconResources()
{
    // The macro declares a function at global scope, so it cannot be used inside a namespace; this
    // wrapper therefore stands outside korvane.
    Q_INIT_RESOURCE(icons);
}

namespace korvane::Icons {

namespace {

// Enough for every symbol on screen at two sizes and a few colours; a
// pixmap of 40 px at ratio 2 is about 25 KB.
constexpr int kCacheEntries = 400;
// The drawn shapes before colouring, shared by a symbol's colours (a button
// shows one in several states, the start screen some in two colours).
constexpr int kCoverageEntries = 200;

// An empty fallback means the desktop theme has no counterpart. Lookups take the first row whose
// name matches.
struct SymbolRow {
    const char* name;
    const char* fallback;
};

constexpr SymbolRow kSymbols[] = {
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"exclamationmark.circle.fill", "dialog-warning-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"hand.raised", "changes-prevent-symbolic"},
    {"hand.raised.fill", "changes-prevent-symbolic"},
    {"hand.raised.circle.fill", "changes-prevent-symbolic"},
    {"lock", "changes-prevent-symbolic"},
    {"lock.fill", "changes-prevent-symbolic"},
    {"lock.open.fill", "changes-allow-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"arrow.uturn.backward", "edit-undo-symbolic"},
    {"arrow.uturn.backward.circle.fill", "edit-undo-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"magnifyingglass", "edit-find-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"xmark.circle.fill", "edit-clear-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"checkmark", "object-select-symbolic"},
    {"eye.slash.circle.fill", "view-conceal-symbolic"},
    {"eject.fill", "media-eject-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"chevron.left", "go-previous-symbolic"},
    {"chevron.down", "go-down-symbolic"},
    {"arrow.up", "go-up-symbolic"},
    {"arrow.up.circle", "go-up-symbolic"},
    {"arrow.clockwise", "view-refresh-symbolic"},
    {"puzzlepiece.extension", "application-x-addon-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"folder", "folder-symbolic"},
    {"photo.on.rectangle", "image-x-generic-symbolic"},
    {"calendar.badge.clock", "x-office-calendar-symbolic"},
    {"sparkles", "starred-symbolic"},
    {"square.grid.3x3.square", "view-grid-symbolic"},
    {"rectangle.split.2x1", "view-dual-symbolic"},
    {"leaf.fill", ""},
    {"tray", ""},
    {"circle.circle", ""},
    {"chart.line.uptrend.xyaxis", ""},
    // The Trash, the history and the review.
    {"trash.fill", "user-trash-full-symbolic"},
    {"trash.slash", "user-trash-symbolic"},
    {"trash.circle.fill", "user-trash-symbolic"},
    {"exclamationmark.octagon.fill", "dialog-error-symbolic"},
    {"checkmark.seal.fill", "emblem-ok-symbolic"},
    {"ellipsis.circle", "view-more-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"arrow.uturn.backward.circle", "edit-undo-symbolic"},
    {"square.on.square", "edit-copy-symbolic"},
    {"externaldrive", "drive-harddisk-symbolic"},
    {"icloud", "weather-overcast-symbolic"},
    {"flame", ""},
    {"archivebox", "package-x-generic-symbolic"},
    {"arrow.down.right.and.arrow.up.left", "view-restore-symbolic"},
    {"square", "checkbox-symbolic"},
    {"minus.square.fill", "checkbox-mixed-symbolic"},
    {"checkmark.square.fill", "checkbox-checked-symbolic"},
    {"app.dashed", "application-x-executable-symbolic"},
    {"key.fill", "dialog-password-symbolic"},
};

// Each entry costs 1, so the limit counts pixmaps and not bytes. The cache owns what is inserted
// and deletes it on eviction, so callers copy the object and keep no pointer to it.
QCache<QString, QPixmap>& cache()
{
    static QCache<QString, QPixmap> c(kCacheEntries);
    return c;
}

QCache<QString, QImage>& coverageCache()
{
    static QCache<QString, QImage> c(kCoverageEntries);
    return c;
}

// The side is in device pixels: "trash" at 20 px and ratio 2 shares the key "trash|40" with 40 px
// at ratio 1.
QString shapeKey(const QString& name, int side)
{
    return name + QLatin1Char('|') + QString::number(side);
}

// Shapes being drawn on a worker, and the keys they will have.
struct DrawingAhead {
    // Known at once, while the shapes may still be drawing, so shape() can tell whether waiting
    // will help.
    QStringList keys;
    QFuture<QHash<QString, QImage>> shapes;
};

// Holds one batch at a time, and is empty when none is pending. A new drawAhead() replaces a batch
// nobody has collected; its shapes are then drawn when asked for.
std::optional<DrawingAhead>& drawingAhead()
{
    static std::optional<DrawingAhead> ahead;
    return ahead;
}

QString resourcePath(const QString& name)
{
    // A static initialiser runs once even if two threads arrive together, and it has to run before
    // the first ":/icons/" lookup.
    static const bool once = (initIconResources(), true);
    Q_UNUSED(once);
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// Our filled symbols draw their inner glyph in white over black (so they read
// right in any SVG viewer); white means "no ink". Turn lightness into
// transparency, keeping antialiased edges: in premultiplied pixels the white
// share of coverage is the channel value itself.
void knockOutWhite(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int alpha = qAlpha(px);
            if (alpha == 0)
                continue;
            // Opaque white (alpha 255, channels 255) becomes alpha 0 and opaque black stays 255. A
            // half-covered white edge (alpha 128, channels 128) also becomes 0, which holds only
            // for premultiplied pixels. Other colours lose part of their ink: pure red averages 85
            // and keeps 170.
            const int white = (qRed(px) + qGreen(px) + qBlue(px)) / 3;
            line[x] = qRgba(0, 0, 0, std::max(0, alpha - white));
        }
    }
}

// Our own drawing of the symbol; null when we ship none that reads. Any
// thread.
QImage renderOwn(const QString& name, int side)
{
    const QString path = resourcePath(name);
    if (!QFile::exists(path))
        return {};
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, side, side));
    // The painter has to let go of the image before its pixels are edited directly.
    p.end();
    knockOutWhite(image);
    return image;
}

// Tries our drawing, then the desktop theme's icon, and otherwise returns a fully transparent
// image, so an unknown name yields blank space and not a null image. Theme icons skip
// knockOutWhite(); their own alpha serves as the coverage.
QImage render(const QString& name, int side)
{
    if (QImage own = renderOwn(name, side); !own.isNull())
        return own;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QString fallback = fallbackFor(name);
    if (!fallback.isEmpty() && QIcon::hasThemeIcon(fallback)) {
        const QPixmap pm = QIcon::fromTheme(fallback).pixmap(QSize(side, side));
        QPainter p(&image);
        // Drawn into the full square because a theme may return a pixmap smaller than asked for.
        p.drawPixmap(QRect(0, 0, side, side), pm);
    }
    return image;
}

// Re-renders a widget's symbol after a scheme change; one per widget.
class Binding : public QObject {
public:
    Binding(QWidget* widget, QString name, int px, Token token)
        : QObject(widget), m_widget(widget), m_name(std::move(name)), m_px(px), m_token(token)
    {
        // bind() and boundSymbol() find the binding among the widget's children by this name, and
        // the property below carries the symbol; change them together.
        setObjectName(QStringLiteral("korvaneIconBinding"));
        setProperty("symbol", m_name);
        connect(Theme::instance(), &Theme::schemeChanged, this, [this] { refresh(); });
        refresh();
    }

    void refresh()
    {
        const QPixmap pm = pixmap(m_name, m_px, Theme::color(m_token), m_widget->devicePixelRatioF());
        // A button also gets a faint pixmap for its disabled state. A widget that is neither a
        // button nor a label is left as it is.
        if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) {
            QIcon icon(pm);
            icon.addPixmap(pixmap(m_name, m_px, Theme::color(Token::text3), m_widget->devicePixelRatioF()), QIcon::Disabled);
            button->setIcon(icon);
            button->setIconSize(QSize(m_px, m_px));
        } else if (auto* label = qobject_cast<QLabel*>(m_widget)) {
            label->setPixmap(pm);
        }
    }

private:
    QWidget* m_widget;
    QString m_name;
    int m_px;
    Token m_token;
};

// The symbol's shape, drawn once for all its colours.
QImage shape(const QString& name, int side)
{
    const QString key = shapeKey(name, side);
    if (const QImage* held = coverageCache().object(key))
        return *held;
    auto& ahead = drawingAhead();
    // Waits only if the batch holds this very shape; any other is drawn here at once.
    if (ahead && ahead->keys.contains(key)) {
        const QHash<QString, QImage> drawn = ahead->shapes.result();  // waits while it draws
        ahead.reset();
        // The whole batch is stored, not just the shape asked for, because its future has just
        // been dropped.
        for (auto it = drawn.begin(); it != drawn.end(); ++it)
            coverageCache().insert(it.key(), new QImage(it.value()));
        if (const QImage* held = coverageCache().object(key))
            return *held;
    }
    // Also reached when the worker could not draw the symbol and left it out of the batch.
    QImage image = render(name, side);
    coverageCache().insert(key, new QImage(image));
    return image;
}
}  // namespace

QPixmap pixmap(const QString& name, int px, const QColor& color, qreal dpr)
{
    if (dpr <= 0)
        dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    px = std::max(1, px);
    // The colour goes in with its alpha, and the ratio separately from the size, since both alter
    // the finished pixmap.
    const QString key = name + QLatin1Char('|') + QString::number(px) + QLatin1Char('|')
                        + QString::number(color.rgba(), 16) + QLatin1Char('|') + QString::number(dpr);
    if (const QPixmap* hit = cache().object(key))
        return *hit;

    // Rounded up so that the drawing is never short of pixels: 15 px at ratio 1.25 is 18.75,
    // giving a side of 19. drawAhead() must round the same way or its keys would not match.
    const int side = int(std::ceil(px * dpr));
    QImage image = shape(name, side);
    {
        // Keep the drawing's coverage, replace its colour.
        QPainter p(&image);
        // Multiplies the colour by the shape's alpha, so a half-covered edge gets half the
        // colour's opacity. Painting detaches this image from the cached shape, which stays
        // uncoloured.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(dpr);
    cache().insert(key, new QPixmap(pm));
    return pm;
}

// The colours are fixed when the icon is made; unlike a bound widget, it does not follow a later
// scheme change.
QIcon icon(const QString& name, int px, Token token)
{
    QIcon result(pixmap(name, px, Theme::color(token)));
    result.addPixmap(pixmap(name, px, Theme::color(Token::onFill)), QIcon::Selected);
    result.addPixmap(pixmap(name, px, Theme::color(Token::text3)), QIcon::Disabled);
    return result;
}

void bind(QWidget* widget, const QString& name, int px, Token token)
{
    if (!widget)
        return;
    const QObjectList children = widget->children();  // a copy: deleting changes the list
    // An earlier binding has to go first, or it would keep redrawing its old symbol at each scheme
    // change.
    for (QObject* child : children) {
        if (child->objectName() == QLatin1String("korvaneIconBinding"))
            delete child;
    }
    // The widget owns the binding as its child, and the constructor already draws the symbol.
    new Binding(widget, name, px, token);
}

QString boundSymbol(const QWidget* widget)
{
    if (!widget)
        return QString();
    for (const QObject* child : widget->children()) {
        if (child->objectName() == QLatin1String("korvaneIconBinding"))
            return child->property("symbol").toString();
    }
    return QString();
}

bool hasSymbol(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

// Empty both for a name outside the table and for a row without a counterpart.
QString fallbackFor(const QString& name)
{
    for (const SymbolRow& row : kSymbols)
        if (name == QLatin1String(row.name))
            return QLatin1String(row.fallback);
    return QString();
}

QStringList designSymbols()
{
    QStringList names;
    for (const SymbolRow& row : kSymbols)
        names << QLatin1String(row.name);
    return names;
}

void drawAhead(const QList<Sized>& symbols)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QList<std::pair<QString, int>> jobs;
    QStringList keys;
    for (const Sized& s : symbols) {
        // Symbols without a drawing of ours are left out, as the worker cannot use the theme's
        // icons.
        if (!hasSymbol(s.name))
            continue;
        const int side = int(std::ceil(std::max(1, s.px) * dpr));
        jobs.append({s.name, side});
        keys.append(shapeKey(s.name, side));
    }
    if (jobs.isEmpty())
        return;
    // The jobs are captured by value because the worker may still be running after this function
    // returns.
    drawingAhead() = DrawingAhead{keys, QtConcurrent::run([jobs] {
                                      QHash<QString, QImage> drawn;
                                      for (const auto& [name, side] : jobs) {
                                          // The desktop theme's icons are read on the main thread.
                                          if (QImage own = renderOwn(name, side); !own.isNull())
                                              drawn.insert(shapeKey(name, side), own);
                                      }
                                      return drawn;
                                  })};
}

// A batch still being drawn is not dropped, so its shapes can enter the cache later. Widgets keep
// the pixmaps they already show.
void clearCache()
{
    cache().clear();
    coverageCache().clear();
}

QStringList drawnShapes()
{
    return coverageCache().keys();
}

// Counts coloured pixmaps, while drawnShapes() lists the uncoloured shapes behind them.
int cacheCount()
{
    return int(cache().count());
}

}  // namespace korvane::Icons

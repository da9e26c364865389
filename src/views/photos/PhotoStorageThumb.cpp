#include "views/photos/PhotoStorageThumb.h"

#include "model/photos/FolderPhotos.h"
#include "platform/FileStatus.h"
#include "views/style/Icons.h"
#include "views/style/Theme.h"

#include <QFile>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {
constexpr int kMacThumbSymbolPx = 24;
}

MacThumb::MacThumb(const QString& path, QWidget* parent) : QWidget(parent), m_path(path)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(Theme::instance(), &Theme::schemeChanged, this, [this] { update(); });
}

MacThumb::~MacThumb()
{
    stop();
}

void MacThumb::setPath(const QString& path)
{
    if (path == m_path)
        return;
    stop();
    m_path = path;
    m_pixmap = QPixmap();
    m_started = false;
    m_settled = false;
    update();
    if (isVisible())
        start();
}

QImage MacThumb::load(const QString& path)
{
    // Only a regular file that is itself here: the final component is never
    // followed, and a folder or anything else has no thumbnail.
    const std::optional<platform::NodeMode> mode = platform::modeNoFollow(QFile::encodeName(path));
    if (!mode || mode->isDirectory || mode->isLink)
        return {};
    // Leaves online-only files unopened and reads through the checked reader
    // (regular file, size cap), decoding at the small size, turned upright.
    return FolderPhotos::thumbnail(path, kSide);
}

void MacThumb::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started)
        start();
}

void MacThumb::start()
{
    m_started = true;
    m_watcher = new QFutureWatcher<QImage>(this);
    QFutureWatcher<QImage>* watcher = m_watcher;
    // The watcher is this widget's child: once the widget is gone nothing
    // comes back to it, and a task still waiting in the pool is dropped.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher != m_watcher)
            return;
        m_watcher = nullptr;
        const QFuture<QImage> done = watcher->future();
        if (!done.isCanceled() && done.resultCount() > 0) {
            const QImage image = done.result();
            if (!image.isNull())
                m_pixmap = QPixmap::fromImage(image);
        }
        m_settled = true;
        update();
        Q_EMIT settledChanged();
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &MacThumb::load, m_path));
}

void MacThumb::stop()
{
    if (!m_watcher)
        return;
    QFutureWatcher<QImage>* watcher = std::exchange(m_watcher, nullptr);
    watcher->disconnect(this);
    watcher->cancel();
    watcher->deleteLater();
}

void MacThumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    if (!m_pixmap.isNull()) {
        // Fills the frame; the part that doesn't fit is cut off evenly.
        const QSizeF source = m_pixmap.size();
        const qreal scale = std::max(frame.width() / source.width(), frame.height() / source.height());
        const QSizeF shown(frame.width() / scale, frame.height() / scale);
        const QRectF cut(QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown);
        p.drawPixmap(frame, m_pixmap, cut);
        return;
    }
    p.fillRect(frame, Theme::inkProgress());
    const QPixmap symbol =
        Icons::pixmap(QStringLiteral("photo"), kMacThumbSymbolPx, Theme::color(Token::text2), devicePixelRatioF());
    p.drawPixmap(QPointF((frame.width() - kMacThumbSymbolPx) / 2, (frame.height() - kMacThumbSymbolPx) / 2), symbol);
}

}  // namespace korvane

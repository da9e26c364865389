// The comparison sheet and the previews of the "Google Photos" window.
#include "views/photos/PhotoCompare.h"

#include "model/photos/FolderPhotos.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/PreviewCache.h"
#include "model/photos/PreviewSession.h"
#include "model/scan/Fmt.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Scrim.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QThreadPool>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

constexpr int kCompareColumn = 420;
constexpr int kCompareMinColumn = 300;
constexpr int kCompareSpacing = 14;
constexpr int kCompareMargin = 18;
constexpr int kCompareMaxWidth = 1300;

// Centres the largest rectangle of the picture's proportions that fits the frame: a 400 × 200
// picture in a 300 × 300 frame becomes 300 × 150, placed 75 down. An empty size has no proportions
// to keep and takes the whole frame.
QRectF fittedRect(const QSizeF& picture, const QRectF& frame)
{
    if (picture.isEmpty())
        return frame;
    const QSizeF size = picture.scaled(frame.size(), Qt::KeepAspectRatio);
    return QRectF(frame.x() + (frame.width() - size.width()) / 2, frame.y() + (frame.height() - size.height()) / 2,
                  size.width(), size.height());
}

// The decoded preview for painting, kept by file, change time, size and
// side: the file is looked at on every paint (so a preview written or
// replaced while the window shows appears at once), but a 512-pixel JPEG is
// not decoded again for every frame of a scroll.
QPixmap previewPixmap(const QString& id, int side)
{
    const QString path = PreviewCache::path(id);
    const QFileInfo info(path);
    // The reader refuses links and other kinds anyway; asking here first
    // spares a read of something that can't be shown.
    if (info.isSymLink() || !info.isFile())
        return {};
    // A new change time or size makes a new key, so the pixmap of a replaced file is no longer
    // found and is left for the cache to evict. One picture drawn at two sides has two entries.
    const QString key = QStringLiteral("korvane.gphoto:") + PreviewCache::fileName(id) + QLatin1Char(':')
                        + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':')
                        + QString::number(info.size()) + QLatin1Char(':') + QString::number(side);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QImage image = PhotoPreview::read(id, side);
    // A failed read is not remembered: the next paint tries the file again.
    if (image.isNull())
        return {};
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace

namespace PhotoPreview {

QImage read(const QString& id, int side)
{
    return FolderPhotos::thumbnailOf(PreviewCache::read(id), side);
}

void paintPlaceholder(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, Theme::inkTrack());
    // A sixth of the shorter side, held between 16 and 40: a 180-pixel frame gets 30, a 60-pixel
    // one 16 and a 420-pixel one 40.
    const int px = std::clamp(int(std::min(rect.width(), rect.height()) / 6), 16, 40);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap symbol = Icons::pixmap(QStringLiteral("photo"), px, Theme::color(Token::text2), ratio);
    const QPointF at(rect.center().x() - px / 2.0, rect.center().y() - px / 2.0);
    painter.drawPixmap(at, symbol);
}

void paint(QPainter& painter, const QRectF& rect, const QString& id, Fit fit)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Counted in device pixels, so the picture stays sharp on a dense screen: a 150 × 100
    // rectangle at ratio 2 asks for 300.
    const int side = int(std::ceil(std::max(rect.width(), rect.height()) * ratio));
    const QPixmap pixmap = previewPixmap(id, side);
    if (pixmap.isNull()) {
        paintPlaceholder(painter, rect);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretch fills the rectangle whatever the proportions; the other fit leaves bands free at two
    // sides. The source rectangle is the whole pixmap in its own pixels.
    painter.drawPixmap(fit == Fit::Stretch ? rect : fittedRect(pixmap.size(), rect), pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

}  // namespace PhotoPreview

// ---- PreviewImage ----

PreviewImage::PreviewImage(const QString& id, QWidget* parent) : QWidget(parent), m_id(id) {}

// Holds no picture of its own: each paint goes through the pixmap cache, so a preview that arrives
// later needs only a repaint to appear.
void PreviewImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PhotoPreview::paint(p, QRectF(rect()), m_id, PhotoPreview::Fit::Stretch);
}

QWidget* makePreviewImage(const QString& id, QWidget* parent)
{
    return new PreviewImage(id, parent);
}

// ---- BigPreview ----

BigPreview::BigPreview(GooglePhotos& photos, const QString& id, QWidget* parent, int side)
    : QWidget(parent), m_photos(photos), m_id(id)
{
    setFixedSize(side, side);
}

BigPreview::~BigPreview() = default;

// Draws the large picture once it has come; until then, and after a failed fetch, the small cached
// preview or the placeholder stands in at the same size.
void BigPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF frame(rect());
    if (m_image.isNull()) {
        PhotoPreview::paint(p, frame, m_id, PhotoPreview::Fit::Aspect);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image's size is in device pixels, the frame in logical ones, so the ratio is divided out
    // before fitting.
    const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    p.drawImage(fittedRect(logical, frame), m_image);
}

void BigPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    start();
}

void BigPreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Gone from the screen: the fetch ends with it, and whatever is still
    // on its way belongs to no one.
    ++m_fetch;
    // release() empties the pointer at once, so a later show can start a new fetch while the old
    // session still waits to be deleted.
    if (m_session)
        m_session.release()->deleteLater();
}

void BigPreview::start()
{
    if (m_session || hasLarge())
        return;
    // The item is looked up at each start, as the model may no longer hold this id. Without one
    // there is nothing to fetch: listeners hear settled(false) at once and the small preview
    // stays.
    const GPhotoItem* item = m_photos.byID(m_id);
    if (!item) {
        Q_EMIT settled(false);
        return;
    }
    m_session = m_photos.previewSession();
    // The number ties an answer to its fetch. Shown, hidden and shown again, the counter goes 1,
    // 2, 3; a late answer carrying 1 no longer matches and is dropped.
    const quint64 fetch = ++m_fetch;
    const qreal ratio = devicePixelRatioF();
    const int side = int(std::ceil(kSide * ratio));
    // A 1600-pixel JPEG takes a while to decode: not on the main thread.
    m_session->fetch(*item, kFetchSize)
        .then(QThreadPool::globalInstance(),
              [side, ratio](const QByteArray& bytes) {
                  if (bytes.isEmpty())
                      return QImage();
                  QImage image = FolderPhotos::thumbnailOf(bytes, side);
                  image.setDevicePixelRatio(ratio);
                  return image;
              })
        .then(this,
              [this, fetch](const QImage& image) {
                  if (fetch == m_fetch)
                      finish(image);
              })
        .onCanceled(this, [this, fetch] {
            if (fetch == m_fetch)
                finish(QImage());
        });
}

// Both outcomes of a fetch end here, after the caller has matched the fetch number. The signal
// goes out last, so a listener finds the session gone and the image already in place. A null image
// leaves m_image untouched.
void BigPreview::finish(const QImage& image)
{
    // Not deleted here: the session may still be inside its own answer.
    if (m_session)
        m_session.release()->deleteLater();
    if (!image.isNull()) {
        m_image = image;
        update();
    }
    Q_EMIT settled(!image.isNull());
}

// ---- ComparePhotosSheet ----

int ComparePhotosSheet::columnWidthFor(int pictures)
{
    const int n = std::max(1, pictures);
    const int fits = (kCompareMaxWidth - 2 * kCompareMargin - (n - 1) * kCompareSpacing) / n;
    return std::clamp(fits, kCompareMinColumn, kCompareColumn);
}

// Allows one spacing for each column, one more than there are gaps: two pictures give 2 × 434 + 36
// = 904. Five would give 1606 and stop at 1300.
int ComparePhotosSheet::minimumWidthFor(int pictures)
{
    const int n = std::max(1, pictures);
    return std::min(n * (columnWidthFor(n) + kCompareSpacing) + 2 * kCompareMargin, kCompareMaxWidth);
}

// The tick wins over the keeper: a ticked keeper reads as going to the trash.
QString ComparePhotosSheet::tickLabel(bool ticked, bool kept)
{
    if (ticked)
        return QStringLiteral("Goes to the trash");
    return kept ? QStringLiteral("Keeps") : QStringLiteral("Stays");
}

QString ComparePhotosSheet::caption(const PhotoItem& item)
{
    return Fmt::bytes(item.size) + QStringLiteral(" · ") + QString::number(item.width) + QStringLiteral(" × ")
           + QString::number(item.height) + QStringLiteral(" · ") + Fmt::date(item.date);
}

ComparePhotosSheet::ComparePhotosSheet(GooglePhotos& photos, ComparedPhotos compared, QWidget* parent)
    : QDialog(parent), m_photos(photos), m_compared(std::move(compared))
{
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setMinimumSize(minimumWidthFor(int(m_compared.items.size())), kMinHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(Space::s12);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(kCompareMargin, kCompareMargin, kCompareMargin, kCompareMargin);
    columns->setSpacing(kCompareSpacing);
    const int n = int(m_compared.items.size());
    const int columnWidth = columnWidthFor(n);
    for (const PhotoItem& item : m_compared.items) {
        auto* column = new QWidget(row);
        column->setFixedWidth(columnWidth);
        auto* parts = new QVBoxLayout(column);
        parts->setContentsMargins(0, 0, 0, 0);
        parts->setSpacing(Space::s6);
        auto* preview = new BigPreview(photos, item.id, column, columnWidth);
        parts->addWidget(preview);
        auto* tick = new QCheckBox(column);
        parts->addWidget(tick, 0, Qt::AlignLeft);
        // clicked comes only from the person, not from setChecked, so sync can set the boxes
        // without writing back to the model.
        connect(tick, &QCheckBox::clicked, this, [this, id = item.id](bool on) {
            // Works on a copy of the whole selection, so ticks on pictures outside this sheet are
            // kept when it is set again.
            QSet<QString> ticked = m_photos.selected();
            if (on)
                ticked.insert(id);
            else
                ticked.remove(id);
            m_photos.selected.set(ticked);
            sync();  // also when the set did not change
        });
        auto* name = new Label(QString(), TextStyle::callout, Token::text, column);
        name->setTextStyle(TextStyle::callout, QFont::DemiBold);
        // The text style is set first because the eliding measures with the label's font. The
        // tooltip gives the full name only where it was shortened.
        name->setText(name->fontMetrics().elidedText(item.name, Qt::ElideMiddle, columnWidth));
        if (name->text() != item.name)
            name->setToolTip(item.name);
        parts->addWidget(name);
        parts->addWidget(new Label(caption(item), TextStyle::caption, Token::text2, column));
        parts->addStretch(1);
        columns->addWidget(column, 0, Qt::AlignTop);
        // Ticks are appended in the order of the compared items; sync relies on equal indexes in
        // both lists.
        m_ticks.append(tick);
        m_previews.append(preview);
    }
    columns->addStretch(1);
    scroll->setWidget(row);
    row->setAutoFillBackground(false);  // setWidget turned it on; the sheet paints
    // The columns always show whole in height; only a group wider than the
    // sheet scrolls, sideways.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The true width of the row, with gaps only between columns. Three pictures need exactly 1300
    // and don't scroll; five need 1592 and do. The scroll bar's height is then added below, since
    // the columns can't scroll vertically to make up for it.
    const bool sideways = n * (columnWidth + kCompareSpacing) - kCompareSpacing + 2 * kCompareMargin
                          > minimumWidthFor(n);
    scroll->setMinimumHeight(row->sizeHint().height()
                             + (sideways ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll) : 0));
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(kCompareMargin, 0, kCompareMargin, kCompareMargin);
    actions->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    Style::setRole(done, Style::Role::Primary);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(done);
    outer->addLayout(actions);

    // Ticks changed elsewhere, such as in a list behind the sheet, reach the boxes this way.
    // Changes of other model values are ignored.
    connect(&photos, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_photos.selected)
            sync();
    });
    sync();
}

// The scrim is made on the parent's window, not on the sheet, so it has to be removed here.
ComparePhotosSheet::~ComparePhotosSheet()
{
    delete m_scrim;
}

void ComparePhotosSheet::sync()
{
    const QSet<QString>& ticked = m_photos.selected();
    for (qsizetype i = 0; i < m_ticks.size(); ++i) {
        const QString& id = m_compared.items[i].id;
        const bool on = ticked.contains(id);
        m_ticks[i]->setChecked(on);
        // Without a keeper, every unticked picture reads "Stays".
        m_ticks[i]->setText(tickLabel(on, m_compared.keeper && *m_compared.keeper == id));
    }
}

void ComparePhotosSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The scroll area's viewport and row leave their background unfilled, so this colour shows
    // behind the columns too.
    p.fillRect(rect(), Theme::color(Token::raised));
}

void ComparePhotosSheet::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, as when a minimised window returns; they
    // must not undo a size or place the person has chosen.
    if (!event->spontaneous()) {
        const QSize size(minimumWidth(), std::max(kMinHeight, sizeHint().height()));
        resize(size);
        if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
            const QPoint topLeft = window->mapToGlobal(QPoint(0, 0));
            // Centred sideways, with a third of the spare height above: a 600-high sheet over a
            // 900-high window starts 100 down. A sheet taller than the window starts at its top
            // edge.
            move(topLeft.x() + (window->width() - size.width()) / 2,
                 topLeft.y() + std::max(0, (window->height() - size.height()) / 3));
            if (!m_scrim)
                m_scrim = new Scrim(window);
            m_scrim->show();
            m_scrim->raise();
        }
    }
    QDialog::showEvent(event);
}

void ComparePhotosSheet::hideEvent(QHideEvent* event)
{
    // A hide by the window system keeps the scrim, because the matching show skips the branch that
    // would bring it back.
    if (!event->spontaneous() && m_scrim)
        m_scrim->hide();
    QDialog::hideEvent(event);
}

QDialog* makeComparePhotosSheet(GooglePhotos& photos, const ComparedPhotos& compared, QWidget* parent)
{
    return new ComparePhotosSheet(photos, compared, parent);
}

}  // namespace korvane

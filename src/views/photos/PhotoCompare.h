#pragma once
// The previews of online library items and the sheet that compares a
// group's pictures side by side.
//
// PhotoPreview paints an item's cached small preview (the file
// <cache>/<id>.jpg, read through the checked reader on every paint, decoded
// pictures kept in QPixmapCache by file, change time and size) or the
// "photo" placeholder; it never downloads. BigPreview shows that small
// preview until a 1600-pixel preview fetched for it arrives; the large one
// lives only in the widget and is never written to the cache.
// ComparePhotosSheet ticks through the model's `selected`, inserting or
// removing one id at a time, and follows changes made elsewhere.
// Threads: main thread only (the large preview decodes on the global pool).
#include "views/photos/PhotoParts.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <memory>

class QCheckBox;
class QPainter;
class QRectF;

namespace korvane {

class PreviewSession;
class Scrim;

namespace PhotoPreview {

enum class Fit { Stretch, Aspect };

// Paints the cached small preview of `id` into `rect`: stretched to it, or
// fitted keeping its shape (centred); the placeholder when there is none.
void paint(QPainter& painter, const QRectF& rect, const QString& id, Fit fit);
// The placeholder: a faint fill with the "photo" symbol centred.
void paintPlaceholder(QPainter& painter, const QRectF& rect);
// The cached preview decoded at most `side` device pixels on its longer
// side; null when the file is missing, not a regular file, too large or not
// a picture.
QImage read(const QString& id, int side);

}  // namespace PhotoPreview

// The small preview of one item, stretched to the widget.
class PreviewImage : public QWidget {
    Q_OBJECT
public:
    PreviewImage(const QString& id, QWidget* parent = nullptr);
    const QString& id() const { return m_id; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_id;
};

// The large preview of one item in the comparison sheet.
class BigPreview : public QWidget {
    Q_OBJECT
public:
    // A square of `side` (kSide unless the sheet needs narrower columns).
    BigPreview(GooglePhotos& photos, const QString& id, QWidget* parent = nullptr, int side = kSide);
    ~BigPreview() override;

    // The large preview arrived (until then the small one shows).
    bool hasLarge() const { return !m_image.isNull(); }
    // A fetch runs now.
    bool fetching() const { return m_session != nullptr; }

    static constexpr int kSide = 420;
    static constexpr int kFetchSize = 1600;

Q_SIGNALS:
    // A fetch ended: with the large preview or without (the small one stays).
    void settled(bool large);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void finish(const QImage& image);

    GooglePhotos& m_photos;
    QString m_id;
    QImage m_image;
    std::unique_ptr<PreviewSession> m_session;
    quint64 m_fetch = 0;  // which fetch a result belongs to
};

class ComparePhotosSheet : public QDialog {
    Q_OBJECT
public:
    ComparePhotosSheet(GooglePhotos& photos, ComparedPhotos compared, QWidget* parent = nullptr);
    ~ComparePhotosSheet() override;

    const ComparedPhotos& compared() const { return m_compared; }
    // One per picture, in order.
    const QList<QCheckBox*>& ticks() const { return m_ticks; }
    const QList<BigPreview*>& previews() const { return m_previews; }

    // The width of each picture's column: 420, narrower (down to 300) so
    // that the pictures fit side by side in 1,300 with 14 between them and
    // 18 of margin each side; more than that many scroll sideways.
    static int columnWidthFor(int pictures);
    // min(n × (column + 14) + 36, 1300).
    static int minimumWidthFor(int pictures);
    // "Goes to the trash" when ticked, else "Keeps" for the kept picture, else "Stays".
    static QString tickLabel(bool ticked, bool kept);
    // "size · W × H · date" (the date "unknown" when there is none).
    static QString caption(const PhotoItem& item);

    static constexpr int kMinHeight = 560;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sync();

    GooglePhotos& m_photos;
    ComparedPhotos m_compared;
    QList<QCheckBox*> m_ticks;
    QList<BigPreview*> m_previews;
    QPointer<Scrim> m_scrim;
};

}  // namespace korvane

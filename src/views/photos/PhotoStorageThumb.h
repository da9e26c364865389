#pragma once
// The thumbnail of a picture file on this computer in the list of pictures
// that are also in Google Photos. The file is read off the main thread, and
// only when it is a regular file that is really here: a link is never
// followed and an online-only file of a cloud drive is never opened (that
// would download it just for a thumbnail). Until a thumbnail comes back, and
// for good when none can be made, it shows the "photo" placeholder; no error
// is shown.
// Threads: the widget on the main thread; load() on any.
#include <QFutureWatcher>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace korvane {

class MacThumb : public QWidget {
    Q_OBJECT
public:
    explicit MacThumb(const QString& path, QWidget* parent = nullptr);
    ~MacThumb() override;

    QString path() const { return m_path; }
    // Starts over for another file (when shown; at once when already shown).
    void setPath(const QString& path);
    // Whether the work for the current path has ended, with a thumbnail or without.
    bool settled() const { return m_settled; }
    bool hasImage() const { return !m_pixmap.isNull(); }
    QSize imageSize() const { return m_pixmap.size(); }

    // The upright picture at `path`, at most kSide pixels on its longer side;
    // null for anything but a regular picture file that is here.
    static QImage load(const QString& path);
    static constexpr int kSide = 300;

Q_SIGNALS:
    void settledChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void stop();

    QString m_path;
    QPixmap m_pixmap;
    QFutureWatcher<QImage>* m_watcher = nullptr;
    bool m_started = false;
    bool m_settled = false;
};

}  // namespace korvane

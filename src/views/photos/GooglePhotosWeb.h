#pragma once
// The bottom layer of the "Google Photos" window's list area: the model's
// one web page, shown in a web view of this widget. The page (with its
// sign-in, cookies and scripts) belongs to the model's web session, never to
// the window: closing the window leaves it as it is, and a new window
// content shows the same page in the state it was left. Without a page (the
// tests' fake models) the layer is an empty panel; when the web part can't
// be loaded it says so in the page's place.
//
// The web view comes from the web module (libkorvane_web.so), loaded here
// the first time a page is shown, so nothing of the web engine loads with
// the main window.
// Threads: main thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace korvane {

// The web module's table for the window (korvane_web_views_entry).
struct GooglePhotosWebTable {
    // A web view, child of `parent`, showing `page` (a QWebEnginePage it
    // never owns); null when `page` is no web page.
    QWidget* (*makeView)(QObject* page, QWidget* parent);
};

class GooglePhotosWeb : public QWidget {
    Q_OBJECT
public:
    explicit GooglePhotosWeb(QObject* page, QWidget* parent = nullptr);
    ~GooglePhotosWeb() override;

    // Shows `sentence` in the page's place (no web view then).
    void showUnavailable(const QString& sentence);

    // The web view (a QWebEngineView) showing the page; null without one.
    QWidget* view() const { return m_view; }
    QObject* page() const { return m_page; }
    // The sentence shown in the page's place, or empty.
    QString unavailableText() const;

private:
    QPointer<QObject> m_page;
    QWidget* m_view = nullptr;
    QLabel* m_unavailable = nullptr;
};

}  // namespace korvane

#pragma once
// The bottom layer of the "Google Photos" window's list area: the model's
// one web page, shown in a web view of this widget. The page (with its
// sign-in, cookies and scripts) belongs to the model's web session, never to
// the window: closing the window leaves it as it is, and a new window
// content shows the same page in the state it was left. Without a page (the
// tests' fake models) the layer is an empty panel.
// Threads: main thread only.
#include <QPointer>
#include <QWebEnginePage>
#include <QWidget>

class QWebEngineView;

namespace korvane {

class GooglePhotosWeb : public QWidget {
    Q_OBJECT
public:
    explicit GooglePhotosWeb(QWebEnginePage* page, QWidget* parent = nullptr);
    ~GooglePhotosWeb() override;

    // The web view showing the page; null without a page.
    QWebEngineView* view() const { return m_view; }
    QWebEnginePage* page() const { return m_page; }

private:
    QPointer<QWebEnginePage> m_page;
    QWebEngineView* m_view = nullptr;
};

}  // namespace korvane

// The web module's part of the "Google Photos" window: the web view over
// the session's page (views/photos/GooglePhotosWeb.h asks for it).
#include "views/photos/GooglePhotosWeb.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace korvane {

namespace {

QWidget* makeGooglePhotosWebView(QObject* page, QWidget* parent)
{
    auto* webPage = qobject_cast<QWebEnginePage*>(page);
    if (!webPage)
        return nullptr;
    auto* view = new QWebEngineView(parent);
    // setPage never takes ownership of a page the view did not make: the
    // session keeps it (and deletes it, then its profile, at quit).
    view->setPage(webPage);
    return view;
}

const GooglePhotosWebTable kGooglePhotosWebTable{&makeGooglePhotosWebView};

}  // namespace

}  // namespace korvane

extern "C" __attribute__((visibility("default"))) const korvane::GooglePhotosWebTable* korvane_web_views_entry()
{
    return &korvane::kGooglePhotosWebTable;
}

#include "views/photos/PhotosViews.h"

#include "model/photos/PhotoWebSession.h"
#include "views/FeatureViews.h"
#include "views/photos/GooglePhotosView.h"

#include <QPointer>

namespace korvane {

void installPhotosViews(FeatureViews& views)
{
    // The model and its web session are made here, when the window first
    // opens, not at launch: the session loads the service's page as it starts.
    views.googlePhotosView = [](QWidget* parent) -> QWidget* {
        GooglePhotos& photos = googlePhotosShared();
        const QPointer<PhotoWebSession> session = googlePhotosSession();
        GooglePhotosView::Web web;
        web.page = session ? session->page() : nullptr;
        web.show = [session](const QUrl& url) {
            if (session)
                session->show(url);
        };
        web.retry = [session] {
            if (session)
                session->retry();
        };
        return new GooglePhotosView(photos, std::move(web), parent);
    };
}

}  // namespace korvane

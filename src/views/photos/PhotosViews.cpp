#include "views/photos/PhotosViews.h"

#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoWeb.h"
#include "views/FeatureViews.h"
#include "views/photos/GooglePhotosView.h"

#include <QPointer>

namespace korvane {

void installPhotosViews(FeatureViews& views)
{
    // The model and its web session are made here, when the window first
    // opens, not at launch: the session loads the service's page as it
    // starts, and the web module with the web engine loads with it.
    views.googlePhotosView = [](QWidget* parent) -> QWidget* {
        GooglePhotos& photos = googlePhotosShared();
        const QPointer<PhotoWeb> session = googlePhotosSession();
        GooglePhotosView::Web web;
        web.page = session ? session->webPage() : nullptr;
        web.unavailable = googlePhotosSessionMissing();
        web.show = [session](const QUrl& url) {
            if (session)
                session->show(url);
        };
        web.retry = [session, &photos] {
            if (session)
                session->retry();
            else if (!googlePhotosSessionMissing().isEmpty())
                // Nothing to load again: the reason stays in view, not an endless "Opening".
                photos.state.set(GooglePhotos::State::failed(googlePhotosSessionMissing()));
        };
        return new GooglePhotosView(photos, std::move(web), parent);
    };
}

}  // namespace korvane

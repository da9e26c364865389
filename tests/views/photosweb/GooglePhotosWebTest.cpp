// The window's web layer over a real page: the page belongs to whoever made
// it (the web session), so window contents come and go around it and each
// new one shows the same page. Nothing is loaded: no network is needed.
#include "model/photos/GooglePhotos.h"
#include "support/ScriptedPhotoChannel.h"
#include "views/photos/GooglePhotosView.h"
#include "views/photos/GooglePhotosWeb.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane {
namespace {

// The layer's web view, as the engine's own view.
QWebEngineView* webView(const GooglePhotosWeb& layer)
{
    return qobject_cast<QWebEngineView*>(layer.view());
}

struct WebPage {
    QWebEngineProfile* profile;
    QPointer<QWebEnginePage> page;
    WebPage()
    {
        // The engine refuses its sandbox as root (the test machines run as root).
        if (::geteuid() == 0 && !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-sandbox");
        profile = new QWebEngineProfile();  // off the record
        page = new QWebEnginePage(profile, nullptr);
    }
    ~WebPage()
    {
        // The page goes before its profile, as the session does it.
        delete page.data();
        delete profile;
    }
};

TEST(GooglePhotosWebLayer, WindowContentsComeAndGoAroundTheSessionsPage)
{
    WebPage web;
    {
        GooglePhotosWeb first(web.page);
        ASSERT_NE(webView(first), nullptr);
        EXPECT_EQ(webView(first)->page(), web.page.data());
    }
    ASSERT_TRUE(web.page);  // the closed content left the page alone

    auto second = std::make_unique<GooglePhotosWeb>(web.page);
    EXPECT_EQ(webView(*second)->page(), web.page.data());
    // A third content while the second still lives takes the page over.
    auto third = std::make_unique<GooglePhotosWeb>(web.page);
    EXPECT_EQ(webView(*third)->page(), web.page.data());
    second.reset();
    ASSERT_TRUE(web.page);
    EXPECT_EQ(webView(*third)->page(), web.page.data());
    third.reset();
    ASSERT_TRUE(web.page);

    // The whole window content, made and dropped, does the same.
    GooglePhotos::Services services;
    services.channel = std::make_shared<test::ScriptedPhotoChannel>();
    GooglePhotos photos(services);
    for (int i = 0; i < 2; ++i) {
        GooglePhotosView::Web side;
        side.page = web.page;
        auto view = std::make_unique<GooglePhotosView>(photos, side);
        ASSERT_NE(webView(*view->web()), nullptr);
        EXPECT_EQ(webView(*view->web())->page(), web.page.data());
        EXPECT_TRUE(view->pageShown());
    }
    EXPECT_TRUE(web.page);
}

TEST(GooglePhotosWebLayer, ThePageGoingFirstAtQuitLeavesTheWindowContentHarmless)
{
    auto web = std::make_unique<WebPage>();
    GooglePhotosWeb layer(web->page);
    layer.resize(400, 300);
    layer.show();
    QCoreApplication::processEvents();
    const QPointer<QWebEngineView> view = webView(layer);
    ASSERT_TRUE(view);
    web.reset();  // the session deletes its page, then its profile
    layer.resize(500, 320);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view);
}

TEST(GooglePhotosWebLayer, WithoutAPageThereIsNoWebView)
{
    GooglePhotosWeb layer(nullptr);
    EXPECT_EQ(layer.view(), nullptr);
    EXPECT_EQ(layer.findChild<QWebEngineView*>(), nullptr);
}

}  // namespace
}  // namespace korvane

// The scanning screen's widgets: the rings stay inside their circle at any
// clock reading, and the two buttons follow the wrap-up.
#include "app/RealServices.h"
#include "model/state/AppState.h"
#include "views/start/ScanningView.h"
#include "views/style/Style.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace korvane;

TEST(SpinningRings, DrawOnlyInsideTheirCircleAtAnyTime)
{
    // The clock counts seconds since 2001, so real readings are near 8e8.
    for (double t : {0.0, 12.5, 8.2e8}) {
        QImage image(110, 110, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            SpinningRings::paint(p, 110, 110, t);
        }
        int inside = 0;
        for (int y = 0; y < 110; ++y) {
            for (int x = 0; x < 110; ++x) {
                const double r = std::hypot(x + 0.5 - 55, y + 0.5 - 55);
                const int alpha = qAlpha(image.pixel(x, y));
                if (r > 0.95 * 55 + 1.5 || r < 0.30 * 55 - 1.5)
                    ASSERT_EQ(alpha, 0) << "t=" << t << " at " << x << "," << y;
                else if (alpha > 0)
                    ++inside;
            }
        }
        EXPECT_GT(inside, 2000) << "t=" << t;  // the segments are there
    }
}

TEST(ScanningView, ButtonsFollowTheWrapUp)
{
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>{}; };
    s.runEvictionLoop = false;
    s.arguments = {"korvane"};
    AppState app(s);
    ScanningView view(app);
    view.resize(1000, 700);
    view.show();
    EXPECT_TRUE(view.stopButton()->isVisible());
    EXPECT_FALSE(view.showNowButton()->isVisible());
    view.stopButton()->click();  // no scanner: nothing happens
    app.scanWrapUp.set(true);
    EXPECT_FALSE(view.stopButton()->isVisible());
    EXPECT_TRUE(view.showNowButton()->isVisible());
    // Both are plain buttons; neither is drawn as the primary one.
    for (QPushButton* b : {view.stopButton(), view.showNowButton()})
        EXPECT_EQ(Style::role(b), Style::Role::Secondary) << qPrintable(b->text());
}

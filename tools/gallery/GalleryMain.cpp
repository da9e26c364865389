// korvane_gallery SCREEN OUT.png [--size WxH]   render one screen
// korvane_gallery --list                        list the screens
//
// The scheme comes from KORVANE_APPEARANCE (light|dark) and the body size from
// KORVANE_BODY_PX, both read by Theme.
#include "Gallery.h"

#include "app/InstallFeatureViews.h"
#include "views/FeatureViews.h"

#include "views/style/Theme.h"

#include <QVBoxLayout>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDialog>
#include <QElapsedTimer>
#include <QLayout>
#include <QMap>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace korvane::gallery {

namespace {
// The map is a local static, built on the first call. Screens register from static initialisers in
// other source files, whose order isn't fixed, so a plain global map could still be unbuilt when
// the first one arrives.
QMap<QString, Factory>& registry()
{
    static QMap<QString, Factory> screens;
    return screens;
}

// Turns the event loop for at least `ms` milliseconds, so that timers, delayed layouts and
// animations get to run, which a plain sleep would not allow. The 20 limits a single pass, so a
// steady stream of events can't hold it far past the end.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
}  // namespace

// The result is true each time; it exists so that KORVANE_GALLERY_SCREEN can call this as the
// initialiser of a static. A second screen under the same name replaces the first.
bool registerScreen(const char* name, Factory factory)
{
    registry().insert(QString::fromUtf8(name), factory);
    return true;
}

// QMap keeps its keys sorted, so the list comes out in the same order however the files were
// linked.
QStringList screenNames()
{
    return registry().keys();
}

Factory findScreen(const QString& name)
{
    return registry().value(name, nullptr);
}

// The root has no parent, so it belongs to the caller. `column` is only an output: whatever it
// pointed to before is overwritten.
QWidget* page(QVBoxLayout*& column, QMargins margins)
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    column = new QVBoxLayout(root);
    column->setContentsMargins(margins);
    column->setSpacing(Space::s16);
    return root;
}

QWidget* page(QVBoxLayout*& column)
{
    return page(column, {Space::s24, Space::s24, Space::s24, Space::s24});
}

void paintWindowOnto(QImage& image, QWidget* root, QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    // Both corners are taken in screen coordinates, so the difference is the place inside the
    // picture: a popover at (140, 90) over a root at (40, 40) is drawn at (100, 50).
    const QPoint at = window->mapToGlobal(QPoint(0, 0)) - root->mapToGlobal(QPoint(0, 0));
    QPainter p(&image);
    p.drawImage(at, window->grab().toImage());
}

void paintSheetOnto(QImage& image, QWidget* root, QWidget* sheet)
{
    // The picture main took dates from before the sheet was shown, so the root is grabbed again to
    // include what changed since. This has to come before the painter is opened on `image`.
    image = root->grab().toImage();
    QPainter p(&image);
    const QImage sheetImage = sheet->grab().toImage();
    // A 480x500 sheet on a 1240x800 picture lands at (380, 100). One taller than the picture
    // starts at 0, so its top stays visible.
    const QPoint at((image.width() - sheetImage.width()) / 2, std::max(0, (image.height() - sheetImage.height()) / 3));
    p.drawImage(at, sheetImage);
    p.setPen(Theme::color(Token::lineStrong));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height; taking 1 off
    // keeps it on the sheet's own edge.
    p.drawRect(QRect(at, sheetImage.size()).adjusted(0, 0, -1, -1));
}

// Only stores the hook; the box is shown when main calls it, so `alert` must live until then. The
// scrim is painted here, onto the picture already taken.
void overlayAlert(Shot& shot, QWidget* alert)
{
    shot.overlay = [alert](QImage& image, QWidget*) {
        alert->show();
        QCoreApplication::processEvents();
        QPainter p(&image);
        p.fillRect(image.rect(), Theme::scrim());
        const QImage boxImage = alert->grab().toImage();
        const QPoint at((image.width() - boxImage.width()) / 2, (image.height() - boxImage.height()) / 3);
        p.drawImage(at, boxImage);
        p.setPen(Theme::color(Token::lineStrong));
        p.drawRect(QRect(at, boxImage.size()).adjusted(0, 0, -1, -1));
    };
}

void overlaySheet(Shot& shot, QDialog* sheet)
{
    shot.overlay = [sheet](QImage& image, QWidget* r) {
        sheet->show();
        QCoreApplication::processEvents();
        paintSheetOnto(image, r, sheet);
    };
}

}  // namespace korvane::gallery

int main(int argc, char** argv)
{
    // Qt reads this attribute while the application object is built, so it must be set before the
    // next line.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // for the web view of the photo screens
    QApplication app(argc, argv);
    // The screens' sandboxes (Qt's temporary folders) all go into one folder
    // per run, removed when it ends: a screenshot run starts the gallery once
    // per picture and must leave nothing behind in the shared temporary folder.
    QTemporaryDir sandboxes(QDir::tempPath() + QStringLiteral("/korvane-gallery-XXXXXX"));
    if (sandboxes.isValid())
        qputenv("TMPDIR", QFile::encodeName(sandboxes.path()));
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (args.value(0) == QLatin1String("--list")) {
        QTextStream out(stdout);
        for (const QString& name : korvane::gallery::screenNames())
            out << name << '\n';
        return 0;
    }
    if (args.size() < 2) {
        err << "usage: korvane_gallery SCREEN OUT.png [--size WxH] | --list\n";
        return 2;
    }
    const auto factory = korvane::gallery::findScreen(args[0]);
    if (!factory) {
        err << "no screen named \"" << args[0] << "\"; --list shows them\n";
        return 2;
    }
    korvane::gallery::Shot shot;
    shot.size = QSize(1240, 800);
    const int sizeAt = int(args.indexOf(QStringLiteral("--size")));
    if (sizeAt >= 0) {
        // "1240x800" gives 1240 and 800. "1240" alone leaves the height at 0, which asks for the
        // natural height; a missing or unreadable width becomes 0 and is refused below.
        const QStringList wh = args.value(sizeAt + 1).split(QLatin1Char('x'));
        shot.size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        if (shot.size.width() <= 0 || shot.size.height() < 0) {
            err << "--size wants WIDTHxHEIGHT, e.g. 1240x800\n";
            return 2;
        }
    }

    korvane::Theme::install();
    // The views every area hands the windows, through the app's own one
    // registration, so a screen shows what the app shows.
    korvane::installFeatureViews(korvane::FeatureViews::installed());
    // The factory gets `shot` by reference and may change the size or set the overlay, so both are
    // read only after this call.
    QWidget* root = factory(shot);
    if (!root) {
        err << "screen \"" << args[0] << "\" built nothing\n";
        return 1;
    }
    root->setAttribute(Qt::WA_DontShowOnScreen, false);
    const int height = shot.size.height() > 0 ? shot.size.height() : root->heightForWidth(shot.size.width());
    root->resize(shot.size.width(), height > 0 ? height : root->sizeHint().height());
    root->move(40, 40);
    root->show();
    korvane::gallery::settle(300);
    // The height used so far was a first guess. The largest of the hints wins, including the
    // layout's height for the real width, so wrapped text isn't cut.
    if (shot.size.height() == 0) {
        // Natural height: let the layout answer for the final width.
        int natural = std::max(root->minimumSizeHint().height(), root->sizeHint().height());
        if (root->layout()) {
            natural = std::max(natural, root->layout()->totalSizeHint().height());
            if (root->layout()->hasHeightForWidth())
                natural = std::max(natural, root->layout()->totalHeightForWidth(root->width()));
        }
        root->resize(shot.size.width(), natural);
        korvane::gallery::settle(100);
    }
    QImage image = root->grab().toImage();
    if (shot.overlay) {
        korvane::gallery::settle(200);
        shot.overlay(image, root);
    }
    if (!image.save(args[1])) {
        err << "could not write " << args[1] << '\n';
        return 1;
    }
    return 0;
}

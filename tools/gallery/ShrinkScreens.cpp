// The Shrink tab and the comparisons on the results screen of a made-up
// scan: Videos with the list, open settings and a running job; Photos with
// the Photos-library tip and the HEIC suggestion; Audio's empty state; the
// compare pane for a photo at Fit and Zoom and for a paused video; the
// download view with an error; the shrunk-pair sheet; the confirmation. The photos are painted at start into a throw-away folder and
// the clip is made there by ffmpeg; nothing is committed.
#include "Gallery.h"

#include "ai/AIError.h"
#include "app/RealServices.h"
#include "model/cloud/CloudState.h"
#include "model/shrink/ComparePreview.h"
#include "model/scan/ScanTree.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/state/AppStateTour.h"
#include "views/FeatureViews.h"
#include "views/results/ResultsScreen.h"
#include "views/shrink/CompareSides.h"
#include "views/shrink/SettingsCard.h"
#include "views/shrink/ShrinkPanel.h"
#include "views/shrink/ShrinkTexts.h"
#include "views/shrink/ShrinkViews.h"
#include "views/shrink/ShrunkCompareSheet.h"
#include "views/style/Dialogs.h"
#include "views/style/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

using namespace korvane;

namespace {

// Created on first use and shared by all the screens of this run. QTemporaryDir deletes the folder
// with its contents when the static is destroyed at exit.
QTemporaryDir& shrinkSandbox()
{
    static QTemporaryDir dir;
    return dir;
}

// A photo with fine detail, so a zoomed half shows its pixels.
void paintPhoto(const QString& path, int w, int h, int quality)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(0.6, QColor(250, 200, 150));
    sky.setColorAt(1, QColor(60, 90, 60));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        // The colours, places and sizes come from the loop counter and not from random numbers, so
        // a given size paints the same picture on every run.
        p.setBrush(QColor((i * 37) % 255, (i * 91) % 255, (i * 53) % 255, 120));
        // For i = 10 in a 2400 by 1600 picture the centre is x = 970, y = 880 + 310 = 1190, with
        // radii 16 and 14. Centres can fall just below the bottom edge, where the ellipse is
        // clipped. `h` must be at least 2, or the remainder by h / 2 divides by zero.
        p.drawEllipse(QPointF((i * 97) % w, h * 0.55 + (i * 31) % (h / 2)), 6 + i % 17, 4 + i % 11);
    }
    // The painter has to let go of the image before it is saved.
    p.end();
    img.save(path, "JPEG", quality);
}

// `root` and the nodes in `entries` are plain pointers into `tree` and are valid only as long as
// the tree is. `state` has no parent until resultsOf() gives it one.
struct ShrinkDemo {
    AppState* state = nullptr;
    TreeHandle tree;
    FileNode* root = nullptr;
    QList<ShrinkEntry> entries;
};

// Doesn't touch the size or file count of the parent. makeShrinkDemo() adds those up once all
// files are in.
FileNode* addFile(ShrinkDemo& d, FileNode* parent, const QString& name, int64_t size)
{
    FileNode* f = d.tree->makeNode(name, size, false, 1.7e9);
    d.tree->appendChild(parent, f);
    return f;
}

ShrinkDemo makeShrinkDemo()
{
    const QString base = shrinkSandbox().path();
    // Points settings, data and caches into the sandbox. This must come before the AppState is
    // created, so that it neither reads nor writes the person's own files. The variables hold for
    // the whole process, not just this screen.
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = base + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(dir);
        qputenv(var, dir.toUtf8());
    }
    const QString home = base + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/Pictures"));
    // The sandbox outlives a single screen, so a second demo in the same run finds the photo and
    // reuses it.
    if (!QFile::exists(home + QStringLiteral("/Pictures/Harbour.jpg")))
        paintPhoto(home + QStringLiteral("/Pictures/Harbour.jpg"), 2400, 1600, 97);

    StateServices services = gallery::quietServices({});
    ShrinkDemo d;
    d.state = new AppState(services);
    d.tree = ScanTree::create();
    d.root = d.tree->makeNode(home, 0, true, 0);
    d.tree->setRootPath(d.root, home);
    d.tree->setDisplayTitle(d.root, QStringLiteral("Home"));
    FileNode* movies = d.tree->makeNode(std::string_view("Videos"), 0, true, 0);
    FileNode* pictures = d.tree->makeNode(std::string_view("Pictures"), 0, true, 0);
    FileNode* music = d.tree->makeNode(std::string_view("Music"), 0, true, 0);
    for (FileNode* f : {movies, pictures, music})
        d.tree->appendChild(d.root, f);
    // The makers below pick entries by their position in this table: 0 to 2 are the first three
    // videos and 5 is Harbour.jpg. Add new rows at the end, or adjust those indexes. A size of 0
    // means that the size is read from the file on disk.
    const struct {
        FileNode* folder;
        const char* name;
        int64_t size;
        ShrinkInfo::Kind kind;
        const char* source;
        int w, h;
        double bitrate;
    } files[] = {
        {movies, "Wedding 2019.mov", 9'800'000'000, ShrinkInfo::Kind::Video, "h264", 3840, 2160, 60'000'000},
        {movies, "Beach day.mov", 4'200'000'000, ShrinkInfo::Kind::Video, "h264", 1920, 1080, 24'000'000},
        {movies, "Screen recording.mp4", 2'100'000'000, ShrinkInfo::Kind::Video, "h264", 2560, 1440, 18'000'000},
        {movies, "Drone flight.mov", 1'600'000'000, ShrinkInfo::Kind::Video, "prores", 3840, 2160, 700'000'000},
        {movies, "Interview.m4v", 900'000'000, ShrinkInfo::Kind::Video, "hevc", 1920, 1080, 3'000'000},
        {pictures, "Harbour.jpg", 0, ShrinkInfo::Kind::Photo, "jpg", 2400, 1600, 0},
        {pictures, "Poster.png", 48'000'000, ShrinkInfo::Kind::Photo, "png", 6000, 4000, 0},
        {music, "Rehearsal.wav", 310'000'000, ShrinkInfo::Kind::Audio, "pcm", 0, 0, 1'411'200},
    };
    for (const auto& f : files) {
        int64_t size = f.size;
        // Looks in Pictures only, so a row with size 0 must name a file that was really created
        // there. For a missing file QFileInfo gives 0 again.
        if (size == 0)
            size = QFileInfo(home + QStringLiteral("/Pictures/") + QString::fromUtf8(f.name)).size();
        ShrinkEntry e;
        e.node = addFile(d, f.folder, QString::fromUtf8(f.name), size);
        e.tree = d.tree;
        e.info.kind = f.kind;
        e.info.source = QString::fromLatin1(f.source);
        e.info.size = size;
        e.info.width = f.w;
        e.info.height = f.h;
        e.info.bitrate = f.bitrate;
        e.info.fps = 30;
        // These values are set for every kind of file. For the audio row they agree with its
        // bitrate: 44100 × 16 bits × 2 channels = 1'411'200.
        e.info.sampleRate = 44100;
        e.info.bits = 16;
        d.entries.append(e);
    }
    // Sizes are summed from the bottom up: the five videos give 18.6 GB for their folder, and the
    // root then adds its three folders. Each sort comes after the sizes below it are known.
    for (FileNode* folder : {movies, pictures, music}) {
        int64_t sum = 0;
        for (FileNode* c : folder->children())
            sum += c->size;
        folder->size = sum;
        folder->fileCount = int64_t(folder->children().size());
        folder->sortChildren();
    }
    d.root->size = movies->size + pictures->size + music->size;
    d.root->sortChildren();
    d.state->setTree(d.tree, d.root);
    d.state->focus.set(d.root);
    d.state->phase.set(Phase::Results);
    endTour(*d.state);
    ShrinkState& s = d.state->shrink();
    // Puts all three kinds back to default settings, so makers that want other values must set
    // them after this function returns.
    s.videoShrink.set({});
    s.photoShrink.set({});
    s.audioShrink.set({});
    s.shrinkItems.set(d.entries);
    s.shrinkDidRun.set(true);
    // Every demo starts with the comparison closed. The compare screens open it themselves before
    // they build the results screen.
    s.shrinkCompare.set(false);
    d.state->panelTab.set(PanelTab::Shrink);
    return d;
}

QWidget* resultsOf(ShrinkDemo& d)
{
    auto* screen = new ResultsScreen(*d.state, nullptr);
    // From here on the state is deleted together with the screen, so a maker only has to return
    // the widget. The local ShrinkDemo may go out of scope.
    d.state->setParent(screen);
    return screen;
}

// Lets the comparison's background work land before the grab.
void settle(const std::function<bool()>& done)
{
    // Checks `done` before each round and gives up without an error after 400 rounds. With a 10 ms
    // sleep in each, a condition that never holds costs at least four seconds. Events must be
    // processed here, or results delivered through the event loop would never arrive.
    for (int i = 0; i < 400 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

QWidget* makeVideos(gallery::Shot&)
{
    ShrinkDemo d = makeShrinkDemo();
    ShrinkState& s = d.state->shrink();
    // Selects "Beach day.mov" and "Screen recording.mp4", the same two files that the job below
    // lists in its paths.
    s.shrinkSelected.set({d.entries[1].id, d.entries[2].id});
    QWidget* w = resultsOf(d);
    // The card exists only once the results screen is built, so this can't move above resultsOf().
    // If the card or its button isn't found, the screen is shown with the settings as they are.
    if (auto* card = w->findChild<SettingsCard*>()) {
        if (auto* fold = card->findChild<QToolButton*>())
            fold->setChecked(true);  // "Settings" open
    }
    Job job;
    job.area = Job::Area::shrink(ShrinkInfo::Kind::Video);
    job.title = QStringLiteral("Shrinking 2 videos");
    job.status = QStringLiteral("Shrinking Beach day.mov (1 of 2)…");
    job.total = 2;
    job.paths = {d.entries[1].node->path(), d.entries[2].node->path()};
    d.state->addJob(job);
    return w;
}

QWidget* makePhotos(gallery::Shot&)
{
    // The photo-library tip looks in the person's own Pictures folder, which
    // holds no such library here (it is a Mac one): the tip stays away.
    qputenv("HOME", (shrinkSandbox().path() + QStringLiteral("/home")).toUtf8());
    ShrinkDemo d = makeShrinkDemo();
    // Has to follow makeShrinkDemo(), which resets the photo settings.
    d.state->shrink().photoShrink.set({0.9, 0, true, false});
    d.state->shrink().shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Photo});
    return resultsOf(d);
}

QWidget* makeAudioEmpty(gallery::Shot&)
{
    ShrinkDemo d = makeShrinkDemo();
    // Takes the audio entry out of the shrink list only. The file stays in the tree, so the rest
    // of the results screen still counts it.
    d.state->shrink().shrinkItems.update(
        [](QList<ShrinkEntry>& l) { l.removeIf([](const ShrinkEntry& e) { return e.info.kind == ShrinkInfo::Kind::Audio; }); });
    QWidget* w = resultsOf(d);
    // Chosen once the panel is there, as a person would: before, the panel
    // opens on a kind that has files.
    d.state->shrink().shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Audio});
    return w;
}

QWidget* comparePhoto(gallery::Shot& shot, bool zoomed)
{
    ShrinkDemo d = makeShrinkDemo();
    ShrinkState& s = d.state->shrink();
    s.photoShrink.set({0.6, 0, true, true});
    s.shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Photo});
    // Entry 5 is Harbour.jpg, the photo that exists on disk and can therefore be read and shrunk.
    // Poster.png is only a node in the tree.
    s.shrinkPreviewID.set(d.entries[5].id);
    s.shrinkCompareZoomed.set(zoomed);
    s.shrinkCompare.set(true);
    QWidget* w = resultsOf(d);
    // The sample is made once the screen shows; grab when both halves are in.
    shot.overlay = [](QImage& image, QWidget* r) {
        // Waits until the model is idle and has a shrunk image. Being idle isn't enough, as that
        // can also be true before the work has begun.
        settle([r] {
            auto* model = r->findChild<ComparePreview*>();
            return model && !model->working() && model->shrunkImage();
        });
        image = r->grab().toImage();
    };
    return w;
}

QWidget* makeComparePhoto(gallery::Shot& shot)
{
    return comparePhoto(shot, false);
}

QWidget* makeComparePhotoZoom(gallery::Shot& shot)
{
    return comparePhoto(shot, true);
}

// A clip for the video comparison, made once per run with the ffmpeg
// program (the shrunk side is then the engine's own sample of it).
bool makeGalleryClip(const QString& path)
{
    if (QFile::exists(path))
        return true;
    // makeShrinkDemo() creates only the Pictures folder on disk, so the folder for the clip has to
    // be made here.
    QDir().mkpath(QFileInfo(path).path());
    QProcess ffmpeg;
    // The arguments go to the program as a list without a shell, so the space in "Beach day.mov"
    // needs no quoting.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=5",
                  "-c:v", "libx264", "-preset", "fast", "-b:v", "12M", "-pix_fmt", "yuv420p", path});
    // False if ffmpeg can't be started, takes longer than two minutes, crashes or ends with an
    // error code.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A paused video: both halves stopped on the same frame.
QWidget* makeCompareVideo(gallery::Shot& shot)
{
    ShrinkDemo d = makeShrinkDemo();
    ShrinkState& s = d.state->shrink();
    const ShrinkEntry& clip = d.entries[1];
    // The clip takes the path of the "Beach day.mov" node and must be there before the screen
    // opens the comparison. The list goes on showing the made-up 4.2 GB, not the size of the clip.
    makeGalleryClip(clip.node->path());
    s.shrinkPreviewID.set(clip.id);
    s.shrinkCompare.set(true);
    QWidget* w = resultsOf(d);
    if (auto* model = w->findChild<ComparePreview*>())
        model->togglePlaying();  // paused before the players start
    shot.overlay = [](QImage& image, QWidget* r) {
        // Both players must have delivered a frame, or one half of the picture could be blank. The
        // wait below allows 6000 rounds of at least 10 ms, a minute or more, because making the
        // sample takes longer than settle() would wait.
        const auto ready = [r] {
            auto* model = r->findChild<ComparePreview*>();
            auto* sides = r->findChild<CompareSides*>();
            return model && sides && !model->working() && model->shrunkPlayer() && !sides->frame(true).isNull()
                   && !sides->frame(false).isNull();
        };
        // The engine writes a four-second sample first.
        for (int i = 0; i < 6000 && !ready(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        // The condition never holds, so this runs all 400 rounds on purpose and adds at least four
        // seconds.
        settle([] { return false; });  // a last frame or two
        image = r->grab().toImage();
    };
    return w;
}

QWidget* makeDownloadError(gallery::Shot&)
{
    ShrinkDemo d = makeShrinkDemo();
    ShrinkState& s = d.state->shrink();
    ShrinkEntry online = d.entries[1];
    // unseen() gives an optional that is dereferenced unchecked, so the name must be one it
    // accepts.
    online.info = *ShrinkInfo::unseen(online.node->name(), online.node->size);
    // The copy keeps the id of the original, which is how its entry is found in the list. The
    // error and the preview below use that id too.
    s.shrinkItems.update([&](QList<ShrinkEntry>& l) {
        for (ShrinkEntry& e : l)
            if (e.id == online.id)
                e = online;
    });
    d.state->cloud().cloudFetchErrors.set({{online.id, QStringLiteral("It couldn't be downloaded. Check that you're "
                                                                      "online and the cloud drive's app is running "
                                                                      "and signed in.")}});
    s.shrinkPreviewID.set(online.id);
    s.shrinkCompare.set(true);
    return resultsOf(d);
}

QWidget* makeShrunkSheet(gallery::Shot& shot)
{
    ShrinkDemo d = makeShrinkDemo();
    QWidget* w = resultsOf(d);
    const QString dir = shrinkSandbox().path() + QStringLiteral("/pairs");
    QDir().mkpath(dir);
    QList<HistoryEntry> entries;
    for (const char* name : {"Harbour", "Market", "Lighthouse"}) {
        const QString n = QString::fromLatin1(name);
        // Both files of a pair show the same picture and differ only in JPEG quality, 97 for the
        // original and 60 for the shrunk one. As the painting depends on the size alone, the three
        // pairs look alike.
        paintPhoto(dir + "/orig-" + n + ".jpg", 1600, 1067, 97);
        paintPhoto(dir + "/" + n + ".jpg", 1600, 1067, 60);
        entries.append(HistoryEntry::make(n + ".jpg", dir + "/" + n + ".jpg", 1, HistoryEntry::Kind::Shrunk,
                                          dir + "/orig-" + n + ".jpg", false, dir + "/" + n + ".jpg"));
    }
    auto* sheet = new ShrunkCompareSheet(*d.state, entries, w);
    shot.overlay = [sheet](QImage& image, QWidget* r) {
        sheet->show();
        settle([sheet] { return !sheet->model().working(); });
        image = r->grab().toImage();
        QPainter p(&image);
        const QImage sheetImage = sheet->grab().toImage();
        // The lower bound keeps the top of a tall sheet in view: with an image 900 high and a
        // sheet of 1020, (900 - 1020) / 3 = -40 becomes 0.
        const QPoint at((image.width() - sheetImage.width()) / 2, std::max(0, (image.height() - sheetImage.height()) / 3));
        p.drawImage(at, sheetImage);
    };
    return w;
}

QWidget* makeConfirm(gallery::Shot& shot)
{
    ShrinkDemo d = makeShrinkDemo();
    ShrinkState& s = d.state->shrink();
    // Two videos are selected to match the count of 2 passed to confirmTitle() below.
    s.shrinkSelected.set({d.entries[0].id, d.entries[1].id});
    QWidget* w = resultsOf(d);
    QMessageBox* box = Dialogs::makeConfirm(
        w, ShrinkTexts::confirmTitle(2), ShrinkTexts::confirmMessage(ShrinkInfo::Kind::Video, s.photoShrink(),
                                                                     s.audioShrink(), std::nullopt, 0, 0),
        QStringLiteral("Shrink"), false);
    gallery::overlayAlert(shot, box);
    return w;
}

}  // namespace

KORVANE_GALLERY_SCREEN("shrink-videos", makeVideos);
KORVANE_GALLERY_SCREEN("shrink-photos", makePhotos);
KORVANE_GALLERY_SCREEN("shrink-audio-empty", makeAudioEmpty);
KORVANE_GALLERY_SCREEN("shrink-compare-photo", makeComparePhoto);
KORVANE_GALLERY_SCREEN("shrink-compare-zoom", makeComparePhotoZoom);
KORVANE_GALLERY_SCREEN("shrink-compare-video", makeCompareVideo);
KORVANE_GALLERY_SCREEN("shrink-download-error", makeDownloadError);
KORVANE_GALLERY_SCREEN("shrunk-sheet", makeShrunkSheet);
KORVANE_GALLERY_SCREEN("shrink-confirm", makeConfirm);

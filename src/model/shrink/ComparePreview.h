#pragma once
// The before/after comparison behind the compare pane and the shrunk-pair
// sheet: two still pictures, or two muted players that run in step, side by
// side. load() compares a candidate with a sample made now with the given
// settings (the same candidate again keeps its original side); loadPair()
// compares a shrunk file with its original in the Trash and deletes neither.
//
// Players come through a small interface: the views install real ones
// (QMediaPlayer with a video sink, from a module loaded on first use), tests
// fakes; with none installed a video comparison shows no players, and a
// maker that throws (the module is missing) makes the comparison's error
// its what(). Heavy steps run on the pool; every result is applied only
// while its load is still the current one (`generation`).
//
// Thread: main thread.
#include "model/shrink/ShrinkEntry.h"
#include "model/shrink/ShrinkSettings.h"
#include "model/state/Observable.h"

#include <QImage>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace korvane {

// One muted player showing a window of a file: times are seconds from the
// window's start; `ended` fires when the window's end is reached (then it
// pauses there).
class ComparePlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // length 0: the whole file.
    virtual void open(const QString& path, double start, double length) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual double position() const = 0;
    virtual double duration() const = 0;
    // Loaded and buffered at its position, so play() starts at once.
    virtual bool ready() const = 0;
    // Where the views take the pictures from (the real player's video sink).
    virtual QObject* videoOutput() const { return nullptr; }
Q_SIGNALS:
    void ended();
};

class ComparePreview : public StateNotifier {
    Q_OBJECT
public:
    using PlayerMaker = std::function<ComparePlayer*(QObject* parent)>;
    // The players every comparison makes (the views install the real one).
    static PlayerMaker& playerMaker();

    explicit ComparePreview(QObject* parent = nullptr);
    ~ComparePreview() override;

    StateValue<bool> working{this, "working", false};
    StateValue<std::optional<QString>> error{this, "error"};
    StateValue<QSize> pixels{this, "pixels", QSize(0, 0)};
    // The videos' clockwise display turn (0, 90, 180, 270); `pixels` is
    // already turned. Views turn frames a player hands over unturned.
    StateValue<int> rotation{this, "rotation", 0};
    StateValue<std::shared_ptr<const QImage>> originalImage{this, "originalImage"};
    StateValue<std::shared_ptr<const QImage>> shrunkImage{this, "shrunkImage"};
    StateValue<ComparePlayer*> originalPlayer{this, "originalPlayer", nullptr};
    StateValue<ComparePlayer*> shrunkPlayer{this, "shrunkPlayer", nullptr};
    StateValue<std::optional<int64_t>> shrunkBytes{this, "shrunkBytes"};
    StateValue<double> sampleSeconds{this, "sampleSeconds", 0};
    StateValue<bool> playing{this, "playing", true};

    void load(const ShrinkEntry& entry, const ShrinkSettings& settings);
    void loadPair(const QString& original, const QString& shrunk, bool video);
    void clear();
    void togglePlaying();

    // The first picture of a file, turned upright, at most 8000 pixels on its
    // long side; null when it can't be decoded. Blocking, any thread.
    static QImage picture(const QByteArray& path);

    // The pause that folds a burst of loads into one sample (tests shorten it).
    int settleMs = 250;
    // The clock both players start by: seconds on a steady clock (tests turn
    // it by hand). Both begin at one instant 0.1 s after they are ready; then
    // every `stepCheckMs` keepInStep() measures them against it.
    std::function<double()> clock;
    int stepCheckMs = 250;
    // Puts the shrunk side back on the clock when it drifted by more than
    // about three frames; the clock follows the original when that one
    // stalled or jumped. Called by a timer while both play.
    void keepInStep();
    // Where the current video sample lies (tests check it goes).
    QByteArray samplePath() const { return m_sample; }

private:
    void loadPhoto(const QByteArray& path, const PhotoShrinkSettings& settings, int gen);
    void loadVideo(const QByteArray& path, const VideoShrinkSettings& settings, int gen);
    ComparePlayer* makePlayer();
    void loopAtEnd();
    void start(double at);
    void stopClock();
    void fail(int gen, const QString& sentence);

    std::optional<QUuid> m_shownID;
    QByteArray m_sample;
    int m_generation = 0;
    int m_startSerial = 0;
    QTimer* m_stepTimer = nullptr;
    bool m_clockRunning = false;
    double m_clockOrigin = 0;  // clock() when both began
    double m_clockItem = 0;    // the item time they began at
    std::shared_ptr<std::atomic<bool>> m_quit = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace korvane

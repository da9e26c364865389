#pragma once
// The hop mini game shown on the scanning screen: a green blob jumps over
// junk that rolls in from the right at a rising speed and picks up leaves
// for bonus points. This type is the whole game (physics, spawning, scoring,
// the persisted record and drawing); HopGameView only forwards frames, input
// and painting to it.
//
// Coordinates are points: x runs from the canvas's left edge to the right,
// heights (y, lift) are measured upwards from the ground line, which lies 26
// points above the canvas's bottom edge.
//
// Deterministic for tests: the caller passes the frame time to step() (any
// monotonic clock in seconds) and may inject the random source. Main thread
// only; no locking.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QSizeF;

namespace korvane {

class HopGame {
public:
    // Returns a uniform number in [0, 1).
    using Random = std::function<double()>;

    enum class State { idle, running, paused, over };
    enum class Kind { ball, balls, box, tower, flyer };

    struct Obstacle {
        Kind kind = Kind::ball;
        double x = 0;     // left edge
        double w = 0;
        double h = 0;
        double lift = 0;  // height of its bottom above the ground
    };
    struct Leaf {
        double x = 0;     // centre
        double lift = 0;  // height of its centre minus 5
    };
    struct Puff {
        double x = 0, y = 0, vx = 0, vy = 0;
        double age = 0, life = 0;
        bool green = false;
    };
    struct Popup {
        double x = 0, y = 0;  // y: height of the label's bottom
        double age = 0;
    };

    // Colours the drawing takes from the surrounding look (light or dark).
    struct Ink {
        QColor primary = Qt::black;
        QColor secondary = QColor(0, 0, 0, 128);
    };

    // One line of the centre text or the score line, as drawn.
    struct TextLine {
        QString text;
        int pixelSize = 11;
        int weight = 400;          // QFont::Weight value
        enum class Colour { primary, secondary, green } colour = Colour::primary;
    };

    static constexpr double gravity = 2300;
    static constexpr double jumpSpeed = 640;
    static constexpr double playerX = 56;
    static constexpr double size = 22;
    static constexpr double startSpeed = 280;
    static constexpr double maxSpeed = 700;
    static constexpr const char* recordKey = "hopRecord";

    // The player, leaves, leaf particles, "+5" and "New record!".
    static QColor green();

    // The one game of the process, created at first use with the user
    // defaults file and the global random generator; kept for the process's
    // life so a game cut short by the end of a scan is still there, paused.
    static HopGame& shared();

    // `settingsFile`: the INI file holding "hopRecord" (read once here).
    explicit HopGame(const QString& settingsFile, Random random = {});

    // The one input: jump, start, restart or resume, depending on the state.
    void press();
    // Advances the game to `now` (seconds on a monotonic clock) for a canvas
    // `width` points wide. Called once per frame before drawing.
    void step(double now, double width);
    // Draws the whole scene into `painter` for a canvas of `canvasSize`.
    void draw(QPainter& painter, const QSizeF& canvasSize, const Ink& ink) const;
    // Stores the current score as the best when it beats `best`.
    void saveRecord();
    // The view went away: keep the record, pause a running game and forget
    // the last frame's time so the time away is never simulated.
    void pause();

    // ⌊distance / 12⌋ + bonus.
    int score() const;
    // The score line at the top right ("HI 00231   00045", with "New record!"
    // below while the flash lasts); empty unless running or paused.
    std::vector<TextLine> scoreLines() const;
    // The centre text for the current state, top to bottom.
    std::vector<TextLine> centreLines() const;

    State state = State::idle;
    double y = 0;
    double vy = 0;
    double speed = startSpeed;
    double distance = 0;
    int bonus = 0;
    std::vector<Obstacle> obstacles;  // spawn order; the last is the newest
    std::vector<Leaf> leaves;
    std::vector<Puff> puffs;
    std::vector<Popup> popups;
    double gap = 0;
    std::optional<double> last;
    double time = 0;
    double overAt = 0;
    int recordAtStart = 0;
    bool madeRecord = false;
    std::optional<double> recordFlashAt;
    int best = 0;

private:
    void startGame();
    void spawn(double width);
    void burst(double x, double y, int count, bool green);
    double uniform(double low, double high);

    QString m_settingsFile;
    Random m_random;
};

}  // namespace korvane

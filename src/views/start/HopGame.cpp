#include "views/start/HopGame.h"

#include "platform/AppPaths.h"
#include "platform/SettingsWriter.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

// Centre of the player's 22-point box: playerX + size / 2.
constexpr double playerCentreX = 67;
constexpr double groundMargin = 26;   // the ground line lies this far above the bottom edge
constexpr double maxFrameStep = 0.05; // a late frame never moves the game more than 50 ms
constexpr double restartDelay = 0.4;  // presses this soon after a crash are ignored
constexpr double popupLife = 0.8;
constexpr double recordFlashLength = 1.5;
constexpr int scoreCap = 99999;

QString fiveDigits(int value)
{
    return QStringLiteral("%1").arg(std::min(value, scoreCap), 5, 10, QLatin1Char('0'));
}

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

QFont systemFont(int pixelSize, int weight)
{
    // Qt 6.4 cannot ask for tabular figures; the desktop's UI fonts (Cantarell,
    // DejaVu Sans, Noto Sans) already draw digits of equal width.
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QColor colourOf(HopGame::TextLine::Colour role, const HopGame::Ink& ink)
{
    switch (role) {
    case HopGame::TextLine::Colour::primary: return ink.primary;
    case HopGame::TextLine::Colour::secondary: return ink.secondary;
    case HopGame::TextLine::Colour::green: return HopGame::green();
    }
    return ink.primary;
}

}  // namespace

QColor HopGame::green()
{
    return QColor::fromRgbF(0.3f, 0.72f, 0.4f, 1.0f);
}

HopGame& HopGame::shared()
{
    static HopGame* game = new HopGame(AppPaths::userDefaultsFile());  // lives for the process
    return *game;
}

HopGame::HopGame(const QString& settingsFile, Random random)
    : m_settingsFile(settingsFile)
    , m_random(random ? std::move(random) : Random([] { return QRandomGenerator::global()->generateDouble(); }))
{
    // A missing, malformed or negative record reads as no record.
    bool ok = false;
    // Read as text: QVariant would silently wrap an out-of-range number.
    const QSettings settings(m_settingsFile, QSettings::IniFormat);
    const int stored = settings.value(QLatin1String(recordKey)).toString().trimmed().toInt(&ok);
    best = ok ? std::max(stored, 0) : 0;
}

int HopGame::score() const
{
    return int(distance / 12) + bonus;
}

double HopGame::uniform(double low, double high)
{
    return low + (high - low) * m_random();
}

void HopGame::press()
{
    switch (state) {
    case State::paused:
        // Resume without a jump; the pause's duration is never simulated.
        state = State::running;
        last.reset();
        return;
    case State::over:
        if (time - overAt < restartDelay)
            return;  // a press meant for the crashed game must not start the next one
        [[fallthrough]];
    case State::idle:
        startGame();
        vy = jumpSpeed;
        return;
    case State::running:
        if (y == 0)
            vy = jumpSpeed;  // no jumping in mid-air
        return;
    }
}

void HopGame::startGame()
{
    state = State::running;
    y = 0;
    speed = startSpeed;
    distance = 0;
    bonus = 0;
    obstacles.clear();
    leaves.clear();
    popups.clear();  // puffs keep flying
    recordAtStart = best;
    madeRecord = false;
    recordFlashAt.reset();
}

void HopGame::step(double now, double width)
{
    if (!last) {
        last = now;  // the first frame only sets the clock
        return;
    }
    const double dt = std::clamp(now - *last, 0.0, maxFrameStep);
    time += dt;

    for (Puff& p : puffs) {
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        p.age += dt;
    }
    std::erase_if(puffs, [](const Puff& p) { return p.age > p.life; });
    for (Popup& p : popups) {
        p.age += dt;
        p.y += 30 * dt;
    }
    std::erase_if(popups, [](const Popup& p) { return p.age > popupLife; });

    if (state != State::running) {
        last = now;
        return;
    }

    speed = std::min(maxSpeed, distance / 30 + startSpeed);
    distance += speed * dt;

    const double before = y;
    vy -= gravity * dt;
    y = std::max(0.0, y + vy * dt);
    if (y == 0) {
        if (before > 0)
            burst(playerCentreX, 0, 4, false);  // landing dust
        vy = 0;
    }

    const double shift = speed * dt;
    for (Obstacle& o : obstacles)
        o.x -= shift;
    for (Leaf& l : leaves)
        l.x -= shift;
    std::erase_if(obstacles, [](const Obstacle& o) { return o.x + o.w < -10; });
    std::erase_if(leaves, [](const Leaf& l) { return l.x < -20; });

    spawn(width);

    // At most one leaf per frame; y + 11 is the height of the player's centre.
    const auto taken = std::find_if(leaves.begin(), leaves.end(), [this](const Leaf& l) {
        return std::abs(l.x - playerCentreX) < 15 && std::abs((l.lift + 5) - (y + 11)) < 16;
    });
    if (taken != leaves.end()) {
        const Leaf leaf = *taken;
        leaves.erase(taken);
        bonus += 5;
        popups.push_back({leaf.x, leaf.lift + 14, 0});
        burst(leaf.x, leaf.lift + 5, 6, true);
    }

    if (!recordFlashAt && recordAtStart > 0 && score() > recordAtStart)
        recordFlashAt = time;

    // The hit boxes are a little smaller than what is drawn, so a graze is
    // forgiven: the player 60…74 wide and y…y+18 high.
    for (const Obstacle& o : obstacles) {
        if (o.x + 2 < 74 && o.x + o.w - 2 > 60 && y < o.lift + o.h - 3 && y + 18 > o.lift + 2) {
            state = State::over;
            overAt = time;
            burst(playerCentreX, 11, 8, false);
            saveRecord();
            break;
        }
    }

    last = now;
}

void HopGame::spawn(double width)
{
    if (!obstacles.empty()) {
        const Obstacle& newest = obstacles.back();
        if (!(width - (newest.x + newest.w) > gap))
            return;
    }

    // A ball is twice as likely as a box; harder junk joins as the score grows.
    std::vector<Kind> pool{Kind::ball, Kind::ball, Kind::box};
    const int s = score();
    if (s >= 101)
        pool.push_back(Kind::balls);
    if (s >= 181)
        pool.push_back(Kind::flyer);
    if (s >= 251)
        pool.push_back(Kind::tower);
    const auto pick = std::min(pool.size() - 1, size_t(m_random() * double(pool.size())));

    Obstacle o;
    o.kind = pool[pick];
    o.x = width + 10;  // just off the right edge, slides in
    switch (o.kind) {
    case Kind::ball: o.w = 18; o.h = 18; break;
    case Kind::balls: o.w = 36; o.h = 18; break;
    case Kind::box: o.w = 20; o.h = 22; break;
    case Kind::tower: o.w = 18; o.h = 40; break;
    case Kind::flyer:
        o.w = 18;
        o.h = 14;
        o.lift = uniform(30, 36);
        break;
    }
    obstacles.push_back(o);

    gap = speed * uniform(0.8, 1.8);  // 0.8 to 1.8 seconds of travel

    if (m_random() < 0.4) {
        const double lift = m_random() < 0.5 ? 4 : 56;  // on the ground, or only reachable by jumping
        leaves.push_back({o.x + o.w + gap / 2, lift});
    }
}

void HopGame::burst(double x, double y, int count, bool green)
{
    // Grey dust only flies upwards; leaf sparkles go every way.
    const double arc = green ? 2 * std::numbers::pi : std::numbers::pi;
    for (int i = 0; i < count; ++i) {
        const double a = uniform(0, arc);
        const double v = uniform(40, 80);
        Puff p;
        p.x = x;
        p.y = y;
        p.vx = v * std::cos(a);
        p.vy = v * std::sin(a);
        p.life = uniform(0.25, 0.45);
        p.green = green;
        puffs.push_back(p);
    }
}

void HopGame::saveRecord()
{
    const int s = score();
    if (s <= best)
        return;
    madeRecord = recordAtStart > 0;  // the first scored game sets a record but doesn't "beat" one
    best = s;
    // Saved as it is written, never through a link planted at the file's
    // name since the window started.
    const int record = best;
    platform::changeSettingsFile(m_settingsFile,
                                 [record](auto& settings) { settings.setValue(QLatin1String(recordKey), record); });
}

void HopGame::pause()
{
    saveRecord();
    if (state == State::running)
        state = State::paused;
    last.reset();
}

std::vector<HopGame::TextLine> HopGame::scoreLines() const
{
    if (state != State::running && state != State::paused)
        return {};
    QString line = fiveDigits(score());
    if (best >= 1)
        line = QStringLiteral("HI ") + fiveDigits(best) + QStringLiteral("   ") + line;
    std::vector<TextLine> lines{{line, 12, QFont::Medium, TextLine::Colour::secondary}};
    if (recordFlashAt && time - *recordFlashAt < recordFlashLength)
        lines.push_back({QStringLiteral("New record!"), 11, QFont::DemiBold, TextLine::Colour::green});
    return lines;
}

std::vector<HopGame::TextLine> HopGame::centreLines() const
{
    using C = TextLine::Colour;
    const TextLine record{QStringLiteral("Record %1").arg(best), 11, QFont::Medium, C::secondary};
    switch (state) {
    case State::idle: {
        std::vector<TextLine> lines{
            {QStringLiteral("Hop over the junk while you wait"), 14, QFont::DemiBold, C::primary},
            {QStringLiteral("Space or click to jump. Grab the green leaves for +5."), 11, QFont::Normal, C::secondary}};
        if (best >= 1)
            lines.push_back(record);
        return lines;
    }
    case State::running:
        return {};
    case State::paused:
        return {{QStringLiteral("Paused at %1").arg(score()), 14, QFont::DemiBold, C::primary},
                {QStringLiteral("Space or click to carry on"), 11, QFont::Normal, C::secondary}};
    case State::over:
        return {{QStringLiteral("Score %1").arg(score()), 14, QFont::DemiBold, C::primary},
                madeRecord ? TextLine{QStringLiteral("New record!"), 11, QFont::DemiBold, C::green} : record,
                {QStringLiteral("Space to play again"), 11, QFont::Normal, C::secondary}};
    }
    return {};
}

void HopGame::draw(QPainter& p, const QSizeF& canvasSize, const Ink& ink) const
{
    const double W = canvasSize.width();
    const double H = canvasSize.height();
    const double groundY = H - groundMargin;
    const QColor inkColour = withOpacity(ink.primary, 0.55);
    const QColor faint = withOpacity(ink.primary, 0.18);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Ground line and its texture, which scrolls with the distance.
    p.fillRect(QRectF(0, groundY, W, 1.5), withOpacity(ink.primary, 0.35));
    const double o = std::fmod(distance, 46.0);
    for (double x = -o; x < W; x += 46) {
        p.fillRect(QRectF(x, groundY + 7, 10, 1.5), faint);
        p.fillRect(QRectF(x + 24, groundY + 13, 5, 1.5), faint);
    }

    if (state == State::running) {
        p.setBrush(green());
        for (const Leaf& l : leaves) {
            const double c = groundY - l.lift - 5 + 1.5 * std::sin(l.x / 20 + 5 * time);  // a gentle bob
            const QPointF diamond[] = {{l.x, c - 6}, {l.x + 5, c}, {l.x, c + 6}, {l.x - 5, c}};
            p.drawPolygon(diamond, 4);
        }
    }

    p.setBrush(inkColour);
    for (const Obstacle& ob : obstacles) {
        const double b = groundY - ob.lift;
        switch (ob.kind) {
        case Kind::ball: p.drawEllipse(QRectF(ob.x, b - 18, 18, 18)); break;
        case Kind::balls:
            p.drawEllipse(QRectF(ob.x, b - 18, 18, 18));
            p.drawEllipse(QRectF(ob.x + 18, b - 18, 18, 18));
            break;
        case Kind::box: p.drawRoundedRect(QRectF(ob.x, b - ob.h, ob.w, ob.h), 2, 2); break;
        case Kind::tower:
            p.drawRoundedRect(QRectF(ob.x, b - 20, ob.w, 20), 2, 2);
            p.drawRoundedRect(QRectF(ob.x, b - 40, ob.w, 19), 2, 2);  // 1-point seam between blocks
            break;
        case Kind::flyer: {
            const double f = 3 * std::sin(14 * time);  // the tail flaps
            const QPointF wing[] = {{ob.x, b - 7}, {ob.x + ob.w, b - 14 + f}, {ob.x + ob.w, b + f}};
            p.drawPolygon(wing, 3);
            break;
        }
        }
    }

    // The player stretches in the air and bobs while running on the ground.
    const bool inAir = y > 0;
    const double ew = inAir ? size * 0.92 : size;
    const double eh = inAir ? size * 1.1 : size;
    const double bob = (state == State::running && !inAir) ? 1.5 * std::abs(std::sin(16 * time)) : 0;
    const double bottom = groundY - y - bob;
    const QRectF body(playerCentreX - ew / 2, bottom - eh, ew, eh);
    p.setBrush(green());
    p.drawEllipse(body);
    const QPointF eye(body.center().x() + 4, body.top() + 0.36 * eh);
    if (state == State::over) {
        p.setPen(QPen(Qt::white, 1.6));
        p.drawLine(eye + QPointF(-2.5, -2.5), eye + QPointF(2.5, 2.5));
        p.drawLine(eye + QPointF(2.5, -2.5), eye + QPointF(-2.5, 2.5));
        p.setPen(Qt::NoPen);
    } else if (std::fmod(time, 3.3) < 0.12) {
        p.fillRect(QRectF(eye.x() - 2.5, eye.y() - 0.75, 5, 1.5), Qt::white);  // a blink
    } else {
        p.setBrush(Qt::white);
        p.drawEllipse(eye, 3, 3);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.8f));
        p.drawEllipse(eye + QPointF(1, 0), 1.5, 1.5);
    }

    for (const Puff& pf : puffs) {
        const double fade = 1 - pf.age / pf.life;
        p.setBrush(pf.green ? withOpacity(green(), fade) : withOpacity(ink.primary, 0.35 * fade));
        p.drawEllipse(QPointF(pf.x, groundY - pf.y), 1.5, 1.5);
    }

    const QFont popupFont = systemFont(11, QFont::Bold);
    p.setFont(popupFont);
    const double popupHeight = QFontMetricsF(popupFont).height();
    for (const Popup& pu : popups) {
        p.setPen(withOpacity(green(), 1 - pu.age / popupLife));
        const double b = groundY - pu.y;
        p.drawText(QRectF(pu.x - 40, b - popupHeight, 80, popupHeight), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("+5"));
    }

    // Score line: each line's top-right corner at (W − 14, 12), then (W − 14, 29).
    double top = 12;
    for (const TextLine& line : scoreLines()) {
        const QFont f = systemFont(line.pixelSize, line.weight);
        p.setFont(f);
        p.setPen(colourOf(line.colour, ink));
        p.drawText(QRectF(0, top, W - 14, QFontMetricsF(f).height()), Qt::AlignRight | Qt::AlignTop, line.text);
        top = 29;
    }

    // Centre text: lines 18 points apart around (W / 2, groundY / 2 + 4).
    const std::vector<TextLine> lines = centreLines();
    const double centreY = groundY / 2 + 4 - 9.0 * double(lines.empty() ? 0 : lines.size() - 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        const QFont f = systemFont(lines[i].pixelSize, lines[i].weight);
        const double h = QFontMetricsF(f).height();
        p.setFont(f);
        p.setPen(colourOf(lines[i].colour, ink));
        p.drawText(QRectF(0, centreY + 18.0 * double(i) - h / 2, W, h), Qt::AlignCenter, lines[i].text);
    }

    p.restore();
}

}  // namespace korvane

/*
 * Shows the total freed in a capsule and animates it when it changes. State changes lead to
 * refresh(), which decides on visibility, starts a roll or sets the figure directly, and updates
 * the Trash text. The figure passes through showTotal(), which records what is on display, so a
 * later roll can start from there.
 */
#include "views/results/FreedBadge.h"

#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/style/Theme.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace FreedBadgeText {

bool visible(int64_t totalFreed, const std::optional<TrashSize>& trash, bool hasHistory)
{
    // A Trash whose size is not known counts as empty.
    const int64_t inTrash = trash ? trash->size : 0;
    return totalFreed > 0 || inTrash > kLargeTrash || hasHistory;
}

// Works in both directions: at 0.25, 100 to 300 gives 150, and 300 to 100 gives 250. Progress
// outside 0 to 1 is clamped, so the figure cannot overshoot.
int64_t rolled(int64_t from, int64_t to, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    return from + int64_t(std::llround(double(to - from) * p));
}

QString trashText(const std::optional<TrashSize>& trash)
{
    if (!trash || trash->size <= kLargeTrash)
        return QString();
    return QStringLiteral("\u00B7 ") + Fmt::bytes(trash->size) + QStringLiteral(" in Trash");
}

}  // namespace FreedBadgeText

FreedBadge::FreedBadge(AppState& app, QWidget* parent) : Capsule(parent), m_app(app)
{
    setHue(Token::green);
    setSymbol(QStringLiteral("leaf.fill"));
    setChevron(true);
    setToolTip(QStringLiteral("See what was freed, put things back, or empty the Trash"));
    connect(this, &QAbstractButton::clicked, this, [this] { m_app.trash().showHistory.set(true); });
    // The house spring: it settles the new width and figure together.
    m_roll = new QVariantAnimation(this);
    m_roll->setDuration(Motion::springMs);
    m_roll->setEasingCurve(QEasingCurve::OutCubic);
    m_roll->setStartValue(0.0);
    m_roll->setEndValue(1.0);
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.totalFreed || which == &m_app.trash().trashSize || which == &m_app.trash().history)
            refresh();
    });
    refresh();
}

void FreedBadge::refresh()
{
    const bool shown = FreedBadgeText::visible(m_app.totalFreed(), m_app.trash().trashSize(), !m_app.trash().history().isEmpty());
    const int64_t total = m_app.totalFreed();
    // Roll only a figure the person can see change; otherwise show it at once.
    m_roll->stop();
    // Drops the handlers of the previous roll, which hold its old start and target and would
    // otherwise keep writing those figures.
    m_roll->disconnect(this);
    if (shown && isVisible() && total != m_shown) {
        // Mid-roll this is the figure on display, so a new total continues from it without a jump.
        const int64_t from = m_shown;
        connect(m_roll, &QVariantAnimation::valueChanged, this, [this, from, total](const QVariant& v) {
            showTotal(FreedBadgeText::rolled(from, total, v.toDouble()));
        });
        // Ends on the exact total, whatever rounding the steps in floating point left.
        connect(m_roll, &QVariantAnimation::finished, this, [this, total] { showTotal(total); });
        m_roll->start();
    } else {
        showTotal(total);
    }
    setVisible(shown);
    setTrailing(FreedBadgeText::trashText(m_app.trash().trashSize()), Token::orange);
    // Names the final total at once, not the figures in between.
    setAccessibleName(Fmt::bytes(total) + QStringLiteral(" freed so far"));
    updateGeometry();
}

bool FreedBadge::rolling() const
{
    return m_roll->state() == QAbstractAnimation::Running;
}

void FreedBadge::showTotal(int64_t total)
{
    m_shown = total;
    setText(Fmt::bytes(total) + QStringLiteral(" freed so far"));
    updateGeometry();
}

}  // namespace korvane

#include "views/results/FreedBadge.h"

#include "model/scan/Fmt.h"
#include "model/state/AppState.h"

namespace korvane {

namespace FreedBadgeText {

bool visible(int64_t totalFreed, const std::optional<TrashSize>& trash, bool hasHistory)
{
    const int64_t inTrash = trash ? trash->size : 0;
    return totalFreed > 0 || inTrash > kLargeTrash || hasHistory;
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
    connect(this, &QAbstractButton::clicked, this, [this] { m_app.showHistory.set(true); });
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.totalFreed || which == &m_app.trashSize || which == &m_app.history)
            refresh();
    });
    refresh();
}

void FreedBadge::refresh()
{
    const bool shown = FreedBadgeText::visible(m_app.totalFreed(), m_app.trashSize(), !m_app.history().isEmpty());
    setVisible(shown);
    setText(Fmt::bytes(m_app.totalFreed()) + QStringLiteral(" freed so far"));
    setTrailing(FreedBadgeText::trashText(m_app.trashSize()), Token::orange);
    setAccessibleName(text());
    updateGeometry();
}

}  // namespace korvane

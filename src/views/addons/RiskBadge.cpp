/*
 * Shows a risk in one of two ways, fixed at construction: the full badge leaves drawing and size
 * to a child capsule, the compact one measures and paints itself. Whether m_capsule is null tells
 * the two apart throughout. Label, symbol and colour are derived from the stored risk, so
 * setRisk() is enough to change a badge.
 */
#include "views/addons/RiskBadge.h"

#include "views/style/Capsule.h"
#include "views/style/Icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace korvane {

namespace {
constexpr int kRiskBadgeGap = 4;

QFont riskBadgeCompactFont()
{
    return Theme::font(TextStyle::caption2, QFont::DemiBold);
}
}  // namespace

RiskBadge::RiskBadge(AddonRisk risk, bool compact, QWidget* parent) : QWidget(parent), m_risk(risk), m_compact(compact)
{
    // Clicks pass through to the row or card beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!compact) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        m_capsule = new Capsule(this);
        m_capsule->setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
        m_capsule->setFocusPolicy(Qt::NoFocus);
        row->addWidget(m_capsule);
    }
    setRisk(risk);
}

void RiskBadge::setRisk(AddonRisk risk)
{
    // Stored first, because text() reads it.
    m_risk = risk;
    setAccessibleName(text());
    if (m_capsule) {
        m_capsule->setText(text());
        m_capsule->setHue(hue(risk));
        m_capsule->setSymbol(AddonRisks::symbol(risk));
    }
    updateGeometry();
    update();
}

QString RiskBadge::text() const
{
    return AddonRisks::label(m_risk);
}

Token RiskBadge::hue(AddonRisk risk)
{
    switch (risk) {
    case AddonRisk::Low: return Token::green;
    case AddonRisk::Medium: return Token::orange;
    case AddonRisk::High: return Token::red;
    }
    return Token::green;
}

QSize RiskBadge::sizeHint() const
{
    if (m_capsule)
        return m_capsule->sizeHint();
    const QFontMetrics fm(riskBadgeCompactFont());
    // Must agree with paintEvent(). With a font height of 16 and text 50 wide this gives 16 + 4 +
    // 50 + 1 = 71; the painted symbol is 14, so the text starts at 18 and has 53 to fit in.
    return {fm.height() + kRiskBadgeGap + fm.horizontalAdvance(text()) + 1, fm.height()};
}

void RiskBadge::paintEvent(QPaintEvent*)
{
    // The capsule is a child widget and paints itself.
    if (m_capsule)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::color(hue(m_risk));
    const QFontMetrics fm(riskBadgeCompactFont());
    const int px = fm.height() - 2;
    p.drawPixmap(QPointF(0, (height() - px) / 2.0), Icons::pixmap(AddonRisks::symbol(m_risk), px, ink, devicePixelRatioF()));
    p.setFont(riskBadgeCompactFont());
    p.setPen(ink);
    p.drawText(QRectF(px + kRiskBadgeGap, 0, width() - px - kRiskBadgeGap, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

}  // namespace korvane

#pragma once
// The label that shows an add-on's risk on every add-on screen: the risk's
// symbol and words ("Low risk", …) in green, orange or red. Compact (list
// rows, chat cards): caption 2 semibold, no background, no padding. Full
// (the review card): a tinted capsule. Not a control.
#include "model/addons/Addon.h"
#include "views/style/Theme.h"

#include <QWidget>

namespace korvane {

class Capsule;

class RiskBadge : public QWidget {
    Q_OBJECT
public:
    RiskBadge(AddonRisk risk, bool compact, QWidget* parent = nullptr);

    void setRisk(AddonRisk risk);
    AddonRisk risk() const { return m_risk; }
    bool compact() const { return m_compact; }
    QString text() const;
    static Token hue(AddonRisk risk);
    // The full badge's capsule; null when compact.
    Capsule* capsule() const { return m_capsule; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AddonRisk m_risk;
    bool m_compact;
    Capsule* m_capsule = nullptr;
};

}  // namespace korvane

/*
 * Shows the advisor's rules as rows built from its userRules value, with no copy of the list kept
 * in the view. The constructor lays out a host widget for the rows plus the add button, subscribes
 * to state changes and does the first build; later changes to userRules run the same build again.
 * The buttons do not edit the rows themselves: delete asks the advisor to remove the rule and add
 * opens a sheet, and the list catches up through the change notification. The query methods search
 * the host's child widgets, so they report what is on display.
 */
#include "views/advisor/RulesSettings.h"

#include "model/advisor/AdvisorState.h"
#include "model/state/AppState.h"
#include "views/advisor/AddRuleSheet.h"
#include "views/style/EmptyState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

QString rulePatternLine(const UserRule& rule)
{
    // Works on a copy, so the rule keeps its escapes. For example, the pattern cache\.db with
    // olderThanDays 30 reads "cache.db · older than 30 days"; with 0 or less the age part is left
    // out.
    QString line = rule.pattern;
    line.remove(QLatin1Char('\\'));
    if (rule.olderThanDays >= 1)
        line += QStringLiteral(" \u00B7 older than ") + QString::number(rule.olderThanDays) + QStringLiteral(" days");
    return line;
}

namespace {
// A one-line label that shortens in the middle to its width.
class MiddleElided : public Label {
public:
    MiddleElided(const QString& text, TextStyle style, Token token, QWidget* parent)
        : Label(text, style, token, parent), m_full(text)
    {
        // Ignored makes the layout disregard the text's own width, so a long pattern cannot widen
        // the window, and shortening the text does not feed back into the label's width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
        // The summary and pattern are free text, so anything that looks like markup must show
        // literally.
        setTextFormat(Qt::PlainText);
    }
    const QString& full() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Label::resizeEvent(event);
        // Cuts from the full text each time, not from the text shown, so widening the label brings
        // the hidden middle back.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};
}  // namespace

RulesSettings::RulesSettings(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);
    // The rows get a host widget of their own, so the child searches below cannot pick up the add
    // button.
    auto* host = new QWidget(this);
    m_list = new QVBoxLayout(host);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    v->addWidget(host);
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    m_add = new QPushButton(QStringLiteral("Add a rule\u2026"), this);
    Style::setRole(m_add, Style::Role::Secondary);
    connect(m_add, &QPushButton::clicked, this, [this] {
        auto* sheet = new AddRuleSheet(m_app, window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the sheet has to live on the heap; it deletes itself on
        // close.
        sheet->open();
    });
    addRow->addWidget(m_add);
    v->addLayout(addRow);
    v->addStretch(1);
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        // The notifier reports many values through one signal, so the address tells which one
        // changed.
        if (which == &m_app.advisor().userRules)
            rebuild();
    });
    rebuild();
}

QList<QPushButton*> RulesSettings::deleteButtons() const
{
    QList<QPushButton*> out;
    // The search is recursive and follows the order in which the rows were created, which is rule
    // order. Rows dropped by rebuild() are already detached and are not found.
    for (auto* b : m_list->parentWidget()->findChildren<QPushButton*>()) {
        if (b->property("ruleDelete").toBool())
            out << b;
    }
    return out;
}

bool RulesSettings::showsEmptyState() const
{
    return !m_list->parentWidget()->findChildren<EmptyState*>().isEmpty();
}

QStringList RulesSettings::shownTexts() const
{
    QStringList out;
    for (auto* l : m_list->parentWidget()->findChildren<QLabel*>()) {
        // An elided label's text() may be the shortened form, so the full text is taken instead.
        // Labels without text, such as those holding just a picture, are skipped.
        if (auto* m = dynamic_cast<MiddleElided*>(l))
            out << m->full();
        else if (!l->text().isEmpty())
            out << l->text();
    }
    return out;
}

void RulesSettings::rebuild()
{
    // takeAt() hands over ownership of the layout item and returns null once the list is empty,
    // which ends the loop. Deleting the item does not delete its widget, hence the separate
    // handling.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);  // gone from the view at once, freed once the event returns
            // Deferred because the rebuild may be running inside the click of a delete button that
            // sits in this very row.
            w->deleteLater();
        }
        delete item;
    }
    QWidget* host = m_list->parentWidget();
    const std::vector<UserRule>& rules = m_app.advisor().userRules();
    if (rules.empty()) {
        m_list->addWidget(new EmptyState(QStringLiteral("hand.raised"), QStringLiteral("No rules yet"),
                                         QStringLiteral("Click \u201CAlways keep\u201D on a suggestion, or add a rule "
                                                        "in your own words."),
                                         host));
        return;
    }
    for (const UserRule& rule : rules) {
        auto* row = new QWidget(host);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(10);
        auto* symbol = new QLabel(row);
        symbol->setFixedWidth(18);
        const bool keep = rule.kind == UserRule::Kind::Keep;
        Icons::bind(symbol, keep ? QStringLiteral("hand.raised.fill") : QStringLiteral("trash"), 16,
                    keep ? Token::accent : Token::green);
        h->addWidget(symbol);
        auto* col = new QVBoxLayout;
        col->setSpacing(1);
        col->addWidget(new MiddleElided(rule.summary, TextStyle::body, Token::text, row));
        auto* pattern = new MiddleElided(rulePatternLine(rule), TextStyle::caption, Token::text2, row);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(Theme::font(TextStyle::caption).pixelSize());
        pattern->setFont(mono);
        col->addWidget(pattern);
        // The labels in this column ask for no width, so the stretch is what gives them the space
        // left between symbol and button.
        h->addLayout(col, 1);
        auto* remove = new QPushButton(row);
        remove->setProperty("ruleDelete", true);
        Style::setRole(remove, Style::Role::Borderless);
        Icons::bind(remove, QStringLiteral("minus.circle"), 16, Token::text2);
        remove->setToolTip(QStringLiteral("Delete this rule"));
        remove->setAccessibleName(QStringLiteral("Delete this rule"));
        // Captures the rule by value: the loop's reference points into the advisor's vector, which
        // can change before the click.
        connect(remove, &QPushButton::clicked, this, [this, rule] { m_app.advisor().removeRule(rule); });
        h->addWidget(remove);
        m_list->addWidget(row);
    }
}

}  // namespace korvane

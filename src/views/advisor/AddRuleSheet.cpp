/*
 * Turns a typed sentence into a stored rule with one button that does two jobs. Text from the
 * input goes to AddRuleModel, which is given AdvisorState::parseRule to read sentences with, and
 * each change the model reports comes back through refresh(). That rebuilds the lower part of the
 * sheet from nothing with an error, a refusal or a preview card, and then sets the button's text
 * and state. Once the model holds a rule, a press stores it through addRule() and closes the
 * sheet. The AppState is held by reference and must outlive the sheet.
 */
#include "views/advisor/AddRuleSheet.h"

#include "model/advisor/AdvisorState.h"
#include "model/state/AppState.h"
#include "views/AISettingsLink.h"
#include "views/advisor/AddRuleModel.h"
#include "views/shell/MultilineInput.h"
#include "views/style/Card.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

AddRuleSheet::AddRuleSheet(AppState& app, QWidget* parent) : Sheet(parent, kWidth), m_app(app)
{
    setWindowTitle(QStringLiteral("Add a rule"));
    // Made before the input, because the textChanged connection below needs the model as its
    // receiver.
    m_model = new AddRuleModel([s = &app](const QString& sentence) { return s->advisor().parseRule(sentence); }, this);
    auto* heading = new Label(QStringLiteral("Add a rule"), TextStyle::title3, Token::text, this);
    heading->setTextStyle(TextStyle::title3, QFont::Bold);
    body()->addWidget(heading);
    auto* intro = new Label(QStringLiteral("Tell Korvane in your own words what to always keep or always clean."),
                            TextStyle::body, Token::text2, this);
    intro->setWordWrap(true);
    body()->addWidget(intro);
    m_input = new MultilineInput(QStringLiteral("e.g. Never touch my Unity projects"), 70, this);
    // Submitting from the input only calls make(). Storing a rule takes a press of the button, so
    // the preview can be read first.
    m_input->setOnSubmit([this] { m_model->make(); });
    connect(m_input, &MultilineInput::textChanged, m_model, &AddRuleModel::setText);
    body()->addWidget(m_input);
    auto* examples = new QVBoxLayout;
    examples->setSpacing(2);
    for (const QString& example : AddRuleModel::examples()) {
        auto* b = new QPushButton(QStringLiteral("\u201C") + example + QStringLiteral("\u201D"), this);
        Style::setRole(b, Style::Role::Link);
        Style::setSize(b, Style::Size::Small);
        b->setFont(Theme::font(TextStyle::caption));
        connect(b, &QPushButton::clicked, this, [this, example] {
            m_model->pickExample(example);
            // pickExample() has already given the model this text. Without the blocker, setText()
            // would emit textChanged and send it through AddRuleModel::setText a second time.
            const QSignalBlocker block(m_input);
            m_input->setText(example);
        });
        examples->addWidget(b, 0, Qt::AlignLeft);
    }
    body()->addLayout(examples);
    m_dynamic = new QWidget(this);
    auto* dyn = new QVBoxLayout(m_dynamic);
    dyn->setContentsMargins(0, 0, 0, 0);
    dyn->setSpacing(8);
    body()->addWidget(m_dynamic);

    addCancel(QStringLiteral("Cancel"));
    m_primary = setPrimary(QStringLiteral("Make rule"));
    connect(m_primary, &QPushButton::clicked, this, &AddRuleSheet::primaryPressed);
    connect(m_model, &AddRuleModel::changed, this, &AddRuleSheet::refresh);
    // Comes last because refresh() writes to m_primary and m_dynamic, which must both exist by
    // then.
    refresh();
}

void AddRuleSheet::primaryPressed()
{
    // The model decides which job the button does: with a rule it is stored and the sheet closes,
    // without one the sentence is sent to be read and the sheet stays open.
    if (const auto rule = m_model->rule()) {
        m_app.advisor().addRule(*rule);
        accept();
        return;
    }
    m_model->make();
}

QStringList AddRuleSheet::shownTexts() const
{
    QStringList out;
    // The search goes down into the card as well. Widgets dropped by refresh() lost their parent
    // there, so they are not found here even while they wait to be deleted.
    for (auto* l : m_dynamic->findChildren<QLabel*>()) {
        if (!l->text().isEmpty())
            out << l->text();
    }
    return out;
}

void AddRuleSheet::refresh()
{
    // The cast holds because the constructor gives m_dynamic a QVBoxLayout and nothing here
    // replaces it.
    auto* dyn = static_cast<QVBoxLayout*>(m_dynamic->layout());
    while (QLayoutItem* item = dyn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);  // gone from the view at once, freed once the event returns
            w->deleteLater();
        }
        delete item;
    }
    auto line = [&](const QString& text, Token token) {
        auto* l = new Label(text, TextStyle::callout, token, m_dynamic);
        l->setWordWrap(true);
        // Keeps Qt from reading markup in a message; a text with angle brackets shows as it is.
        l->setTextFormat(Qt::PlainText);
        dyn->addWidget(l);
    };
    if (m_model->error()) {
        line(*m_model->error(), Token::orange);
        // What fixes a failed request is in the AI settings; offer the way there.
        dyn->addWidget(aiSettingsLink(m_dynamic), 0, Qt::AlignLeft);
    }
    // Checked apart from the error, so an error line and a parsed result can stand together. A
    // problem takes the place of the whole card: there is no preview of a refused rule.
    if (const auto& parsed = m_model->parsed()) {
        if (const auto problem = m_model->problem()) {
            line(*problem, Token::orange);
        } else {
            auto* card = new Card(m_dynamic);
            card->setSubtle();
            card->setContentsMargins(12, 10, 12, 10);
            auto* col = new QVBoxLayout(card);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(4);
            auto* head = new QHBoxLayout;
            head->setSpacing(6);
            auto* symbol = new QLabel(card);
            // Any kind other than Clean gets the raised hand in the accent colour.
            const bool clean = parsed->kind == UserRule::Kind::Clean;
            Icons::bind(symbol, clean ? QStringLiteral("trash") : QStringLiteral("hand.raised.fill"), 14,
                        clean ? Token::green : Token::accent);
            head->addWidget(symbol);
            auto* summary = new Label(parsed->summary, TextStyle::body, Token::text, card);
            summary->setTextStyle(TextStyle::body, QFont::DemiBold);
            summary->setWordWrap(true);
            summary->setTextFormat(Qt::PlainText);
            head->addWidget(summary, 1);
            col->addLayout(head);
            auto* applies = new Label(AddRuleModel::appliesTo(*parsed), TextStyle::caption, Token::text2, card);
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            // The system's fixed font comes with its own size, so it is given the caption's pixel
            // size to match the text around it.
            mono.setPixelSize(Theme::font(TextStyle::caption).pixelSize());
            applies->setFont(mono);
            applies->setWordWrap(true);
            applies->setTextFormat(Qt::PlainText);
            col->addWidget(applies);
            // The line is left out when matchesLine() returns nothing. It is worked out at each
            // refresh from the root and flagged items of that moment.
            if (const auto matches = AddRuleModel::matchesLine(*parsed, m_app.root(), m_app.advisor().flagged())) {
                auto* m = new Label(*matches, TextStyle::caption, Token::text, card);
                m->setWordWrap(true);
                col->addWidget(m);
            }
            dyn->addWidget(card);
        }
    }
    m_primary->setText(m_model->primaryText());
    m_primary->setEnabled(m_model->primaryEnabled());
}

}  // namespace korvane

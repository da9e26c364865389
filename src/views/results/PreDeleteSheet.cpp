/*
 * Shows the pending clean held by TrashState and turns the person's answer into a change of that
 * same value. The constructor, and each later change that leaves pendingClean set, runs rebuild(),
 * which throws the content away and lays it out anew with the wording and the go-ahead rule of
 * PreDeleteSheetRules. The buttons sit outside that content and outlive it. The go-ahead hands the
 * clean to TrashState, cancelling sets the value to null, and a null value is what ends the sheet.
 */
#include "views/results/PreDeleteSheet.h"

#include "model/cleanup/PendingClean.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/results/PreDeleteSheetRules.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace PreRules = PreDeleteSheetRules;

namespace {
constexpr int kPreDeleteWidth = 480;

// A softly tinted box (the item list, the AI's note).
class TintBox : public QWidget {
public:
    TintBox(Token hue, QWidget* parent) : QWidget(parent), m_hue(hue) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Ink has no tint of its own: the item list sits on the faint frame fill.
        const QColor fill = m_hue == Token::ink ? Theme::inkFrame() : Theme::tint(m_hue, TintLevel::Weak);
        Paint::roundedRect(&p, rect(), Radius::control, fill);
    }

private:
    // Kept as a token and turned into a colour at each paint, so a repaint after a theme change
    // picks up the new scheme.
    Token m_hue;
};

QWidget* itemRow(const PreRules::Row& row, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Space::s2);
    auto* line = new QHBoxLayout;
    line->setSpacing(Space::s8);
    auto* title = new Label(row.title, TextStyle::body, Token::text, w);
    // A QLabel left on automatic format would read markup in a name; an item with HTML tags in its
    // name has to show the tags, not bold text.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    line->addWidget(title, 1);
    auto* size = new Label(row.size, TextStyle::callout, Token::text2, w);
    size->setFont(Theme::digits(TextStyle::callout));
    line->addWidget(size, 0, Qt::AlignTop);
    col->addLayout(line);
    auto* action = new Label(row.action, TextStyle::caption, Token::text2, w);
    col->addWidget(action);
    // Rows of risk Ok arrive without warnings, so orange stands for a risk that is neither Ok nor
    // Danger.
    for (const QString& warning : row.warnings) {
        auto* l = new Label(warning, TextStyle::caption, row.risk == Risk::Danger ? Token::red : Token::orange, w);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        col->addWidget(l);
    }
    return w;
}
}  // namespace

PreDeleteSheet::PreDeleteSheet(AppState& state, QWidget* parent) : Sheet(parent, kPreDeleteWidth), m_state(state)
{
    setAccessibleName(QStringLiteral("Review before cleaning up"));
    m_cancel = addCancel(QStringLiteral("Cancel"));
    m_confirm = setPrimary(QStringLiteral("Clean Up"));
    // No accept() here: the sheet stays open until the pending clean is cleared, which the handler
    // below notices.
    connect(m_confirm, &QPushButton::clicked, this, [this] { m_state.trash().confirmPendingClean(); });
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        // The signal serves all values of the state; the address tells which one changed.
        if (which != &m_state.trash().pendingClean)
            return;
        if (!m_state.trash().pendingClean()) {
            // Confirmed, or cleared elsewhere: the review ends with it.
            m_closing = true;
            accept();
        } else {
            rebuild();
        }
    });
    rebuild();
}

void PreDeleteSheet::reject()
{
    // Cancel, Esc or closing the window: nothing is cleaned.
    if (!m_closing && m_state.trash().pendingClean()) {
        // Raised before the value is cleared, so a reject() that arrives during the change notice
        // skips this block and doesn't clear a second time.
        m_closing = true;
        m_state.trash().pendingClean.set(nullptr);
    }
    Sheet::reject();
}

void PreDeleteSheet::rebuild()
{
    // One read serves the whole rebuild, so heading, rows and button state describe the same
    // pending clean.
    const auto pending = m_state.trash().pendingClean();
    // Takes the old widgets away at once, children included. On the first call the pointer is
    // still null, which delete accepts.
    delete m_content;
    m_content = new QWidget;
    auto* v = new QVBoxLayout(m_content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s12);
    body()->addWidget(m_content);
    if (!pending) {
        // With nothing pending the body stays empty and the go-ahead must not be clickable.
        m_confirm->setEnabled(false);
        return;
    }

    auto* heading = new Label(PreRules::heading(*pending), TextStyle::title3, Token::text, m_content);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    v->addWidget(heading);
    auto* summary = new Label(PreRules::summary(*pending), TextStyle::callout, Token::text2, m_content);
    summary->setWordWrap(true);
    v->addWidget(summary);

    auto* list = new TintBox(Token::ink, m_content);
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(Space::s12, Space::s10, Space::s12, Space::s10);
    lv->setSpacing(Space::s10);
    for (const PreRules::Row& row : PreRules::rows(*pending))
        lv->addWidget(itemRow(row, list));
    v->addWidget(list);

    if (pending->checking) {
        auto* checking = new QWidget(m_content);
        auto* h = new QHBoxLayout(checking);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Space::s8);
        h->addWidget(new Spinner(12, checking));
        h->addWidget(new Label(PreRules::checkingText(), TextStyle::callout, Token::text2, checking), 1);
        checking->setObjectName(QStringLiteral("checking"));
        v->addWidget(checking);
    }
    // A missing note and an empty one are treated alike: no box at all.
    if (pending->aiNote && !pending->aiNote->isEmpty()) {
        auto* note = new TintBox(Token::accent, m_content);
        auto* nv = new QVBoxLayout(note);
        nv->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
        nv->setSpacing(Space::s4);
        auto* head = new Label(QStringLiteral("AI's note"), TextStyle::caption, Token::text2, note);
        head->setTextStyle(TextStyle::caption, QFont::DemiBold);
        nv->addWidget(head);
        auto* text = new Label(*pending->aiNote, TextStyle::callout, Token::text, note);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        nv->addWidget(text);
        v->addWidget(note);
    }
    // The end of the check arrives as a change of pendingClean, and the rebuild it causes is what
    // enables the button.
    m_confirm->setEnabled(PreRules::canConfirm(*pending));
    m_confirm->setToolTip(PreRules::confirmToolTip(*pending));
    // The height differs from one rebuild to the next, as the checking line goes or a note comes
    // in.
    adjustSize();
}

// The order is that in which rebuild() creates the labels, so a new label must be created at its
// place from top to bottom. Empty labels, such as the size of an item that is gone, are left out,
// and so are the buttons, which aren't part of m_content.
QStringList PreDeleteSheet::shownTexts() const
{
    QStringList out;
    if (!m_content)
        return out;
    for (QLabel* l : m_content->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

}  // namespace korvane

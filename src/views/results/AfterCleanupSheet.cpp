/*
 * Tells the user how a cleanup ended, with the space freed, notes and errors, and offers undo,
 * permanent deletion and a look at shrunk files. The content is built anew from one snapshot of
 * the result whenever the published result, the freed total or the Trash history changes, while
 * the buttons are made once and only shown or hidden. AfterCleanupSheetRules decides wording and
 * conditions; ResultsActions does the work, and its effects come back through the state's change
 * signal.
 */
#include "views/results/AfterCleanupSheet.h"

#include "model/cloud/CloudState.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/results/AfterCleanupSheetRules.h"
#include "views/feedback/FeedbackModel.h"
#include "views/results/ResultsActions.h"
#include "views/style/Dialogs.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace R = AfterCleanupSheetRules;

namespace {
constexpr int kWidth = 400;

// The orange box listing what could not be removed.
class ErrorBox : public QWidget {
public:
    // An empty list would still leave the heading in the box, so rebuild() makes one only when the
    // result has errors.
    explicit ErrorBox(const QStringList& lines, QWidget* parent) : QWidget(parent)
    {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
        col->setSpacing(Space::s4);
        auto* head = new Label(QStringLiteral("Some things couldn't be removed:"), TextStyle::callout, Token::text, this);
        head->setTextStyle(TextStyle::callout, QFont::DemiBold);
        col->addWidget(head);
        for (const QString& line : lines) {
            auto* l = new Label(line, TextStyle::caption, Token::text, this);
            l->setWordWrap(true);
            col->addWidget(l);
        }
    }

protected:
    // Draws just the rounded background; the labels are child widgets and paint themselves on top
    // of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::roundedRect(&p, rect(), Radius::control, Theme::tint(Token::orange, TintLevel::Weak));
    }
};
}  // namespace

AfterCleanupSheet::AfterCleanupSheet(AppState& state, std::shared_ptr<ResultsActions> actions, CleanResult result,
                                     QWidget* parent, Parts parts)
    : Sheet(parent, kWidth), m_state(state), m_actions(std::move(actions)), m_result(std::move(result)),
      m_parts(std::move(parts))
{
    // Read where the question writes it (the user defaults), so it is asked once.
    m_askIfUseful = !feedback::askedIfUseful() && !m_state.services().automationOn;
    m_undo = addSecondary(QStringLiteral("Undo"));
    m_undo->setToolTip(QStringLiteral("Put everything back where it was"));
    // The result is looked up at the click, not captured here, so Undo acts on the one published
    // by then.
    connect(m_undo, &QPushButton::clicked, this, [this] { m_actions->putBackAll(shown().trashed); });
    m_deleteNow = addSecondary(QStringLiteral("Delete for good now"));
    m_deleteNow->setToolTip(
        QStringLiteral("Permanently deletes only what was just moved to the Trash. This can't be undone."));
    // Cancelling leaves the sheet open and deletes nothing.
    connect(m_deleteNow, &QPushButton::clicked, this, [this] {
        if (Dialogs::confirm(this, QStringLiteral("Delete these for good?"),
                             QStringLiteral("Only what Korvane just moved to the Trash is deleted. This can't be undone."),
                             QStringLiteral("Delete"), true, QStringLiteral("Cancel")))
            deleteForGoodConfirmed();
    });
    connect(setPrimary(QStringLiteral("Done")), &QPushButton::clicked, this, &QDialog::accept);
    // Comes after the buttons and m_askIfUseful, since it uses them all. That flag then stays
    // fixed for this sheet, so a later rebuild doesn't drop the question because it has meanwhile
    // been recorded as asked.
    rebuild();
    // One signal serves every state value, so the address tells which one changed. Values not
    // compared here cause no rebuild, even those rebuild() reads, such as cloudDrive.
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_state.trash().cleanResult) {
            if (!m_state.trash().cleanResult())
                close();  // Undo cleared it: the sheet ends with it
            else
                rebuild();
        } else if (which == &m_state.totalFreed || which == &m_state.trash().history) {
            rebuild();
        }
    });
}

// The published result wins over the one given at construction, which fills in when none is
// published. Returning a copy keeps the caller's data steady if the state changes meanwhile.
CleanResult AfterCleanupSheet::shown() const
{
    return m_state.trash().cleanResult().value_or(m_result);
}

// Asks nothing itself, so call it only once the user has agreed.
void AfterCleanupSheet::deleteForGoodConfirmed()
{
    // Closing the sheet may clear the published result; the deletion works
    // from a copy taken now.
    const CleanResult captured = shown();
    m_actions->deleteCleanupPermanently(captured);
    accept();
}

void AfterCleanupSheet::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    m_actions->refreshVolumes();
    const CleanResult r = shown();
    // A result that freed 0, or left the disk unchanged, skips measuring the Trash.
    if (r.changedDisk && r.freed > 0)
        m_actions->measureTrash();
}

void AfterCleanupSheet::rebuild()
{
    const CleanResult r = shown();
    // Rebuilt from a button's own click: the old content goes once that returns.
    auto* col = renewContent(Space::s14);
    // For widgets that keep their own width. Wrapping labels are added without a layout alignment,
    // so they get the full width to wrap in and centre their text themselves.
    auto centred = [&](QWidget* w) { col->addWidget(w, 0, Qt::AlignHCenter); };

    auto* mark = new QLabel(content());
    const int markPx = Theme::scaled(46);
    Icons::bind(mark, R::success(r) ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle.fill"),
                markPx, R::success(r) ? Token::green : Token::orange);
    mark->setFixedSize(markPx, markPx);
    centred(mark);

    // The note sits at a different place in each branch, hence a lambda. It captures locals by
    // reference and must not outlive this call.
    auto addNote = [&] {
        if (!r.note)
            return;
        auto* note = new Label(*r.note, TextStyle::callout, Token::text2, content());
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignHCenter);
        col->addWidget(note);
    };
    // With less than 1 freed and nothingCleaned() false, neither branch adds anything, leaving the
    // mark, the errors and perhaps the question.
    if (r.freed >= 1) {
        auto* amount = new Label(Fmt::bytes(r.freed), TextStyle::largeTitle, Token::text, content());
        QFont f = Theme::font(TextStyle::largeTitle, QFont::Bold);
        f.setPixelSize(Theme::scaled(34));
        amount->setFont(f);
        centred(amount);
        auto* line = new Label(R::amountLine(r), TextStyle::body, Token::text2, content());
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignHCenter);
        col->addWidget(line);
        if (auto total = R::totalLine(m_state.totalFreed(), r)) {
            auto* row = new QHBoxLayout;
            row->setSpacing(Space::s6);
            row->addStretch(1);
            auto* leaf = new QLabel(content());
            Icons::bind(leaf, QStringLiteral("leaf.fill"), 14, Token::green);
            row->addWidget(leaf);
            auto* t = new Label(*total, TextStyle::callout, Token::green, content());
            t->setTextStyle(TextStyle::callout, QFont::DemiBold);
            row->addWidget(t);
            row->addStretch(1);
            col->addLayout(row);
        }
        // The parts are optional callbacks: one left unset drops its piece of the sheet. Widgets
        // they make get content() as parent, so they go with it at the next rebuild.
        if (R::showsFreeSpace(r, m_state.cloud().cloudDrive().has_value()) && m_parts.freeSpaceLine)
            col->addWidget(m_parts.freeSpaceLine(r, content()));
        addNote();
        const QList<HistoryEntry> pairs = R::shrunkPairs(r, m_state.trash().history());
        if (!pairs.isEmpty() && m_parts.openCompare) {
            auto* compare = new QPushButton(R::compareLabel(int(pairs.size())), content());
            Style::setRole(compare, Style::Role::Secondary);
            compare->setToolTip(
                QStringLiteral("See each original next to its smaller version, and put back any you'd rather keep"));
            // `pairs` is captured by value because the local list is gone by the time of the
            // click.
            connect(compare, &QPushButton::clicked, this, [this, pairs] { m_parts.openCompare(pairs, this); });
            centred(compare);
        }
    } else if (R::nothingCleaned(r)) {
        centred(new Label(QStringLiteral("Nothing needed cleaning."), TextStyle::title3, Token::text, content()));
        addNote();
    }
    // Stands outside the branches, as a cleanup can free space and still fail on some items.
    if (!r.errors.isEmpty())
        col->addWidget(new ErrorBox(R::shownErrors(r), content()));
    if (R::asksIfUseful(r, m_askIfUseful) && m_parts.usefulQuestion)
        col->addWidget(m_parts.usefulQuestion(content()));

    // The buttons outlive the renewed content, so each rebuild sets both either way; otherwise
    // they would keep the visibility of the previous result.
    m_undo->setVisible(R::offersUndo(r));
    m_deleteNow->setVisible(R::offersUndo(r));
}

}  // namespace korvane

// Gallery screens of the activity button and tray, the job footer, the
// feedback sheet and question and the multi-line field.
#include "Gallery.h"

#include "app/RealServices.h"
#include "model/guards/GuardsState.h"
#include "model/state/AppState.h"
#include "model/trash/TrashItem.h"
#include "views/feedback/FeedbackSheet.h"
#include "views/feedback/UsefulQuestion.h"
#include "views/jobs/ActivityButton.h"
#include "views/jobs/JobFooter.h"
#include "views/shell/CheckupInvite.h"
#include "views/shell/MultilineInput.h"
#include "views/shell/SmallViews.h"
#include "views/start/CheckupResultCard.h"
#include "views/start/SetupCard.h"
#include "views/style/Card.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"
#include "views/style/Style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// A state with no outside effects: no volumes, no drives, no timers.
AppState* quietState(QObject* owner)
{
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>(); };
    s.cloudDrives = [] { return QList<CloudDrive>(); };
    s.fullDiskAccess = [] { return true; };
    s.detectCLIIfNeeded = [] {};
    // The inner list is spelled out so that the optional holds a value: a scan that succeeded and
    // found nothing. A bare `std::optional<QList<TrashItem>>()` would be nullopt, which is a
    // different answer.
    s.scanTrash = [] { return std::optional<QList<TrashItem>>(QList<TrashItem>()); };
    s.appIsActive = [] { return false; };
    s.arguments = {QStringLiteral("korvane")};
    s.automationOn = false;
    s.runEvictionLoop = false;
    // Callers pass the root widget of their screen as the owner, so several states can hang on one
    // screen, as in makeActivityStates.
    return new AppState(s, owner);
}

// Leaves `result`, `seen` and `stopping` at their defaults. Callers set those afterwards, and a
// job without a result stands for one that is still running.
Job job(Job::Area area, const QString& title, int done, int total, const QString& status)
{
    Job j;
    j.area = area;
    j.title = title;
    j.done = done;
    j.total = total;
    j.status = status;
    return j;
}

// Only the number of errors carries meaning: result(180'000'000, 1) gives a list with the single
// placeholder "x", and an `errors` of 0 leaves the list empty.
CleanResult result(int64_t freed, int errors)
{
    CleanResult r;
    r.freed = freed;
    for (int i = 0; i < errors; ++i)
        r.errors << QStringLiteral("x");
    return r;
}

// Jobs of every kind: one running, one finished, one finished with errors.
void fillJobs(AppState* state, bool running = true)
{
    QList<Job> jobs;
    Job merged = job(Job::Area::duplicates(), QStringLiteral("Merging 14 duplicate groups"), 14, 14, QString());
    merged.result = result(2'400'000'000, 0);
    jobs << merged;
    // Two of three folders done plus one error makes a job that is over although `done` is below
    // `total`. The result marks it as ended, not the counters.
    Job compressed = job(Job::Area::compress(), QStringLiteral("Compressing 3 folders"), 2, 3, QString());
    compressed.result = result(180'000'000, 1);
    jobs << compressed;
    // The running job has no result. Its status names the third video while `done` is 2, because
    // the third is still being worked on.
    if (running)
        jobs << job(Job::Area::shrink(MediaKind::Video), QStringLiteral("Shrinking 6 videos"), 2, 6,
                    QStringLiteral("Shrinking “Holiday 2023 – beach, long version.mov” (3 of 6)"));
    // The list is built in full and set once, which replaces the jobs the state held before.
    state->jobs.set(jobs);
    // Growth is always measured since an earlier scan's date.
    const QDateTime since(QDate(2026, 11, 28), QTime(9, 30));
    state->guards().growth.set({Growth{QStringLiteral("/home/ann/Downloads"), 1'200'000'000, 6'800'000'000, since},
                       Growth{QStringLiteral("/home/ann/.cache/thumbnails"), 90'000'000, 740'000'000, since}});
    state->guards().growthSeen.set(false);
}

// A strip like the results toolbar holding the activity button.
QWidget* toolbar(QWidget* parent, ActivityButton* button, const QString& title)
{
    // The layout gives the button to the bar as its child, so callers may create it without a
    // parent. The bar itself belongs to `parent` until a layout places it.
    auto* bar = new QWidget(parent);
    auto* l = new QHBoxLayout(bar);
    l->setContentsMargins(Space::s16, Space::s10, Space::s16, Space::s10);
    l->setSpacing(Space::s8);
    l->addWidget(new Label(title, TextStyle::title3, Token::text));
    // The stretch takes up the spare width, which keeps the title on the left and both buttons at
    // the right edge.
    l->addStretch(1);
    l->addWidget(button);
    auto* again = new QPushButton(QStringLiteral("Scan Again"));
    Style::setRole(again, Style::Role::Secondary);
    l->addWidget(again);
    return bar;
}

QWidget* makeActivityTray(gallery::Shot& shot)
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    AppState* state = quietState(root);
    // Runs before the button is built, so the button finds the jobs and the growth already in the
    // state.
    fillJobs(state);
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    auto* button = new ActivityButton(*state);
    l->addWidget(toolbar(root, button, QStringLiteral("Home")));
    l->addStretch(1);
    // The tray is opened here and not while the screen is built, since it is placed by a button
    // that must already be laid out. The events processed after toggle() let the popover show and
    // lay itself out before it is painted onto the image.
    shot.overlay = [button](QImage& image, QWidget* r) {
        button->toggle();
        QCoreApplication::processEvents();
        gallery::paintWindowOnto(image, r, button->popover());
    };
    return root;
}

QWidget* makeActivityStates(gallery::Shot&)
{
    // gallery::page() fills `l` by reference with the layout of the page it returns, so `l` must
    // not be used before that call.
    QVBoxLayout* l = nullptr;
    auto* root = gallery::page(l);

    // The four forms of the button.
    auto* forms = new Card;
    forms->setContentsMargins(Space::s20, Space::s16, Space::s20, Space::s16);
    auto* fl = new QVBoxLayout(forms);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(new Label(QStringLiteral("Activity button"), TextStyle::headline, Token::text));
    auto* row = new QHBoxLayout;
    row->setSpacing(Space::s16);
    const char* names[] = {"One job", "Two jobs", "Done", "Growing", "Quiet"};
    // The passes are: 0, one running job at 2 of 12; 1, two running jobs; 2, a finished job not
    // yet seen; 3, a finished and seen job plus two grown folders; 4, a finished and seen job and
    // nothing else. The order must match `names`.
    for (int i = 0; i < 5; ++i) {
        // Each button gets a state of its own, because a shared one would make all five buttons
        // show the same thing.
        AppState* s = quietState(root);
        QList<Job> jobs;
        if (i == 0)
            jobs << job(Job::Area::duplicates(), QStringLiteral("Merging"), 2, 12, QString());
        if (i == 1)
            jobs << job(Job::Area::compress(), QStringLiteral("a"), 0, 1, QString())
                 << job(Job::Area::worth(), QStringLiteral("b"), 0, 1, QString());
        if (i >= 2) {
            Job done = job(Job::Area::worth(), QStringLiteral("Moving"), 3, 3, QString());
            done.result = result(1, 0);
            // False only on pass 2, so the "Done" button alone has a finished job still to be
            // noticed. On passes 3 and 4 the old job must not hide what the cell is there to show.
            done.seen = i != 2;
            jobs << done;
        }
        s->jobs.set(jobs);
        if (i == 3) {
            // The empty braces leave the date of the earlier scan unset.
            s->guards().growth.set({Growth{QStringLiteral("/a"), 1, 2, {}}, Growth{QStringLiteral("/b"), 1, 2, {}}});
            s->guards().growthSeen.set(false);
        }
        auto* cell = new QVBoxLayout;
        cell->setSpacing(Space::s6);
        cell->addWidget(new ActivityButton(*s), 0, Qt::AlignLeft);
        cell->addWidget(new Label(QString::fromLatin1(names[i]), TextStyle::caption, Token::text3));
        row->addLayout(cell);
    }
    row->addStretch(1);
    fl->addLayout(row);
    l->addWidget(forms);

    // The job footer in a panel, running and stopping.
    auto* panels = new QHBoxLayout;
    panels->setSpacing(Space::s16);
    for (bool stopping : {false, true}) {
        AppState* s = quietState(root);
        Job j = job(Job::Area::compress(), QStringLiteral("Compressing"), 1, 3,
                    QStringLiteral("Compressing “Old projects” (2 of 3)"));
        j.stopping = stopping;
        // The same job goes into the state and into the footer, so the two agree on title,
        // progress and `stopping`.
        s->jobs.set({j});
        auto* panel = new Card;
        panel->setContentsMargins(Space::s20, Space::s16, Space::s20, Space::s16);
        auto* pl = new QVBoxLayout(panel);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(Space::s12);
        pl->addWidget(new Label(QStringLiteral("Compress folders"), TextStyle::headline, Token::text));
        pl->addStretch(1);
        pl->addWidget(new JobFooter(*s, j));
        // The card is taller than its contents, so the stretch above has room to push the footer
        // to the bottom, as in a real panel.
        panel->setMinimumHeight(160);
        panels->addWidget(panel, 1);
    }
    l->addLayout(panels);

    // The usefulness question, asked, rated and answered; the multi-line field.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(Space::s16);
    auto* questions = new Card;
    questions->setContentsMargins(Space::s20, Space::s16, Space::s20, Space::s16);
    auto* ql = new QVBoxLayout(questions);
    ql->setContentsMargins(0, 0, 0, 0);
    ql->setSpacing(Space::s10);
    ql->addWidget(new Label(QStringLiteral("Was this useful?"), TextStyle::headline, Token::text));
    // Hands back a future that has already finished, so an answer counts as sent at once and
    // nothing leaves the process. The future stays valid after the local promise is gone, because
    // both share one state.
    auto ignore = [](const Feedback::Message&) {
        QPromise<void> p;
        p.start();
        p.finish();
        return p.future();
    };
    // The first question is left untouched, the second has "down" chosen, and the third is chosen
    // and submitted. The sender has to be in place before submit(), or the answer would go by the
    // default route.
    for (int i = 0; i < 3; ++i) {
        auto* q = new UsefulQuestion;
        q->setSender(ignore);
        if (i >= 1)
            q->choose(QStringLiteral("down"));
        if (i == 2)
            q->submit();
        ql->addWidget(q);
    }
    ql->addStretch(1);
    lower->addWidget(questions, 1);

    auto* fields = new Card;
    fields->setContentsMargins(Space::s20, Space::s16, Space::s20, Space::s16);
    auto* il = new QVBoxLayout(fields);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(Space::s10);
    il->addWidget(new Label(QStringLiteral("Multi-line field"), TextStyle::headline, Token::text));
    auto* empty = new MultilineInput(QStringLiteral("Keep everything in my Projects folder…"), 60);
    il->addWidget(empty);
    auto* filled = new MultilineInput(QString(), 60);
    // The line break gives the field two lines of text to lay out.
    filled->setText(QStringLiteral("Always keep my tax documents.\nClean caches older than a month."));
    il->addWidget(filled);
    il->addStretch(1);
    lower->addWidget(fields, 1);
    l->addLayout(lower);
    l->addStretch(1);
    return root;
}

// A backdrop like the results screen with the feedback sheet over it.
QWidget* feedbackScreen(gallery::Shot& shot, int form)
{
    // `form` picks the state of the sheet: 0 leaves it empty, 1 fills it in and fails the sending,
    // 2 fills it in and lets the sending succeed.
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    AppState* state = quietState(root);
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(toolbar(root, new ActivityButton(*state), QStringLiteral("Home")));
    auto* body = new Card;
    l->addWidget(body, 1);
    auto* sheet = new FeedbackSheet(*state, root);
    // The holder is shared between the sender, which puts a new promise in it, and the code below,
    // which settles that promise. It is on the heap because the sheet keeps the sender after this
    // function returns, when a captured local would be gone.
    auto* promise = new std::shared_ptr<QPromise<void>>;
    sheet->setSender([promise](const Feedback::Message&) {
        *promise = std::make_shared<QPromise<void>>();
        (*promise)->start();
        return (*promise)->future();
    });
    if (form >= 1) {
        sheet->messageField()->setText(
            QStringLiteral("The duplicates list forgets my selection when I switch tabs.\nOtherwise lovely!"));
        sheet->emailField()->setText(QStringLiteral("ann@example.org"));
        // send() has to call the sender before it returns, since the lines below dereference the
        // promise that the sender creates.
        sheet->send();
        if (form == 1)
            (*promise)->setException(Feedback::Failure(QStringLiteral(
                "It couldn't be sent: there's no connection to the internet. Try again when you're online.")));
        (*promise)->finish();
        // Gives the sheet a chance to react to the settled future before the screen is handed
        // over.
        QCoreApplication::processEvents();
    }
    shot.overlay = [sheet](QImage& image, QWidget* r) {
        sheet->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Grabs the backdrop anew, replacing the image passed in. The sheet is grabbed separately
        // and drawn on top.
        image = r->grab().toImage();
        QPainter p(&image);
        const QImage sheetImage = sheet->grab().toImage();
        // Centres the sheet across and leaves a third of the spare height above it. For an image
        // of 1000 by 700 and a sheet of 520 by 400 the corner lands at (240, 100).
        const QPoint at((image.width() - sheetImage.width()) / 2, (image.height() - sheetImage.height()) / 3);
        p.drawImage(at, sheetImage);
        p.setPen(Theme::color(Token::lineStrong));
        // A one-pixel outline from drawRect reaches one pixel past the rectangle's width and
        // height, so the rectangle is made smaller by one to keep the line on the sheet's edge.
        p.drawRect(QRect(at, sheetImage.size()).adjusted(0, 0, -1, -1));
    };
    return root;
}

QWidget* makeFeedbackEmpty(gallery::Shot& shot) { return feedbackScreen(shot, 0); }
QWidget* makeFeedbackError(gallery::Shot& shot) { return feedbackScreen(shot, 1); }
QWidget* makeFeedbackSent(gallery::Shot& shot) { return feedbackScreen(shot, 2); }

QWidget* makeStartCards(gallery::Shot&)
{
    QVBoxLayout* l = nullptr;
    auto* root = gallery::page(l);
    AppState* state = quietState(root);
    l->addWidget(new SetupCard([] {}));
    Checkup::Summary found;
    found.date = QDateTime(QDate(2026, 12, 2), QTime(3, 10), Qt::UTC);
    found.freeable = int64_t(4.3e9);
    found.top = {QStringLiteral("Old Downloads"), QStringLiteral("Browser caches"), QStringLiteral("Trash"),
                 QStringLiteral("Logs")};
    l->addWidget(new CheckupResultCard(*state, found, [] {}));
    // A copy keeps the date of the first summary. Only the amount changes and the list of finds is
    // emptied, which shows the card with nothing to name.
    Checkup::Summary bare = found;
    bare.freeable = int64_t(1.2e9);
    bare.top.clear();
    l->addWidget(new CheckupResultCard(*state, bare, [] {}));
    l->addWidget(new CheckupInvite);
    auto* refused = new CheckupInvite;
    refused->enableButton()->click();  // nothing schedules check-ups yet: the card says so
    l->addWidget(refused);
    auto* command = new CommandBox(QStringLiteral("rm -rf ~/.cache/thumbnails/large"));
    // Without a limit the box would stretch over the whole width of the page.
    command->setMaximumWidth(620);
    l->addWidget(command);
    l->addStretch(1);
    return root;
}

}  // namespace

// A new maker needs a line of its own here. Makers take only the shot, which is why the feedback
// screen has three small wrappers that fix its `form`.
KORVANE_GALLERY_SCREEN("start-cards", makeStartCards);
KORVANE_GALLERY_SCREEN("activity-tray", makeActivityTray);
KORVANE_GALLERY_SCREEN("activity-states", makeActivityStates);
KORVANE_GALLERY_SCREEN("feedback-sheet", makeFeedbackEmpty);
KORVANE_GALLERY_SCREEN("feedback-error", makeFeedbackError);
KORVANE_GALLERY_SCREEN("feedback-sent", makeFeedbackSent);

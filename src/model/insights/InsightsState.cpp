/*
 * Runs the background searches behind the big-and-old list and the at-a-glance summary and
 * publishes their results as state values. New scan results enter through resultsComing, which
 * starts the list search and a plain summary and, with AI, a second run that ends in an overview.
 * Work goes to the thread pool together with the root it was started for; on return that root is
 * compared with the current one, and a result for another tree is not stored. The finished list
 * goes on to the AI leftover check, whose verdicts are merged into it. Keep rules prune the list
 * through dropCoveredBy.
 */
#include "model/insights/InsightsState.h"

#include "ai/AIError.h"
#include "model/advisor/AdvisorPrompts.h"
#include "model/advisor/AdvisorState.h"
#include "model/cloud/CloudState.h"
#include "model/cloud/CloudSync.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/guards/GuardsState.h"
#include "model/insights/BigOldFinder.h"
#include "model/insights/InsightsPrompt.h"
#include "model/insights/LeftoverFinder.h"
#include "model/insights/MailAccounts.h"
#include "model/scan/PersonalFiles.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"
#include "model/state/FutureWatch.h"
#include "platform/CloudClients.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <iterator>

namespace korvane {

InsightsState::InsightsState(FeatureContext& context, AdvisorState& advisor, DuplicatesState& duplicates,
                             ShrinkState& shrink, GuardsState& guards, CloudState& cloud, TrashState& trash)
    : FeatureState(context), m_advisor(advisor), m_duplicates(duplicates), m_shrink(shrink), m_guards(guards),
      m_cloud(cloud), m_trash(trash)
{
    // A keep rule made anywhere (a row's "Always keep", the rules in the
    // settings, a sentence) takes its items off the list at once. Other rule
    // changes (a clean rule added, a rule removed) leave the list alone.
    m_keepRules = keepRulesOf(advisor.userRules());
    // The signal carries the value that changed; only the advisor's rules matter here. The
    // remembered m_keepRules are what the new rules are held against to find the added ones.
    QObject::connect(notifier(), &StateNotifier::changed, notifier(), [this](const StateValueBase* which) {
        if (which != &m_advisor.userRules)
            return;
        std::vector<UserRule> now = keepRulesOf(m_advisor.userRules());
        std::vector<UserRule> added;
        // With A and B remembered, a change to A, B, C adds only C. A change to A alone adds
        // nothing, so the list is not touched.
        for (const UserRule& r : now) {
            if (std::find(m_keepRules.begin(), m_keepRules.end(), r) == m_keepRules.end())
                added.push_back(r);
        }
        // Remembered even when nothing was added: after B is removed and later made again, B
        // counts as new and prunes the list a second time.
        m_keepRules = std::move(now);
        if (!added.empty())
            dropCoveredBy(added);
    });
}

// Keeps the order of the rules. The remembered set and dropKept both go through here, so they
// agree on what counts as a keep rule.
std::vector<UserRule> InsightsState::keepRulesOf(const std::vector<UserRule>& rules)
{
    std::vector<UserRule> keeps;
    std::copy_if(rules.begin(), rules.end(), std::back_inserter(keeps),
                 [](const UserRule& r) { return r.kind == UserRule::Kind::Keep; });
    return keeps;
}

// The maker set on this object goes first, then the one in the services. The result is null when
// neither is set, and a maker can throw, so callers have to handle both.
std::unique_ptr<AIBackend> InsightsState::backend() const
{
    if (makeBackend)
        return makeBackend();
    const StateServices& services = context().services();
    return services.makeBackend ? services.makeBackend() : nullptr;
}

namespace {

// Builds a backend just to see whether that succeeds and discards it. Null and an exception both
// count as no, which lets callers use the answer as a plain flag.
bool insightsBackendWorks(const std::function<std::unique_ptr<AIBackend>()>& make)
{
    try {
        return make() != nullptr;
    } catch (...) {
        return false;
    }
}

}  // namespace

// ---- Big and old files ----

void InsightsState::loadBigOld()
{
    FileNode* root = context().root();
    // The media search that comes with this list runs once per scan.
    ShrinkState& shrink = m_shrink;
    // Stands before the bigLoading test, so the media search is started even when a list search is
    // still busy.
    if (root && !shrink.shrinkChecking() && !shrink.shrinkDidRun())
        shrink.findShrinkable(root);
    if (!root || bigLoading())
        return;
    // Raised before the search is queued, since this flag is what turns away a second call until
    // the result is in.
    bigLoading.set(true);
    const TreeHandle tree = context().tree();
    auto search = [root, tree] {
        // The cloud folders the items' cloud names come from, read once for
        // this search (a client set up since the last look counts).
        platform::CloudClients::discoverNow(PersonalFiles::home());
        return BigOldFinder::find(root, tree);
    };
    whenFinished(notifier(), QtConcurrent::run(search),
                 [this, root](const QList<BigItem>& found) {
                     // Lowered before the roots are compared, or the restart below would be turned
                     // away by this very flag. With no tree left, that call returns at once.
                     bigLoading.set(false);
                     if (context().root() != root) {
                         // A newer scan asked while this one ran and was
                         // turned away: its own search starts now.
                         loadBigOld();
                         return;
                     }
                     // The list is stored first because dropKept works on bigItems. Ticks are row
                     // ids, and those from the former list are not carried over.
                     bigItems.set(found);
                     dropKept();
                     bigSelected.set({});
                     // Shows the check as running at once if a backend can be made. findLeftovers
                     // lowers the flag on every outcome, also when there was no folder to ask
                     // about.
                     leftoversChecking.set(insightsBackendWorks([this] { return backend(); }));
                     bigDidRun.set(true);
                     findLeftovers(root);
                 });
}

void InsightsState::findLeftovers(FileNode* root)
{
    const TreeHandle tree = context().tree();
    // The first callback comes only when the AI is really asked. The second gets nullopt when
    // there was no candidate, no backend or no usable answer; the list then stays as it was.
    LeftoverFinder::start(
        notifier(), root, tree, [this] { return backend(); }, Prompts::advisorPreamble(),
        [this] { leftoversChecking.set(true); },
        [this, root, tree](std::optional<LeftoverFinder::Outcome> outcome) {
            if (outcome && context().root() == root) {
                bool added = false;
                // Merges into the list as it is now, not as it was when the check began. A row
                // removed since can return only as a candidate, which the tree check and dropKept
                // below deal with.
                QList<BigItem> merged = LeftoverFinder::merge(bigItems(), outcome->candidates, outcome->report, tree,
                                                              &PersonalFiles::cloudName, &added);
                // A folder cleaned while the AI was thinking stays gone.
                merged.removeIf([this](const BigItem& b) { return !context().isInTree(b.node); });
                bigItems.set(merged);
                // Only a new row can still be covered by a keep rule; a reason written onto an
                // existing row changes nothing there.
                if (added)
                    dropKept();
            }
            leftoversChecking.set(false);
        });
}

QList<BigItem> InsightsState::bigSelectedItems() const
{
    // Walks the list and not the tick set, because a QSet has no order. A ticked id without a row
    // is passed over.
    QList<BigItem> out;
    const QSet<QUuid>& ticked = bigSelected();
    for (const BigItem& b : bigItems()) {
        if (ticked.contains(b.id))
            out.append(b);
    }
    return out;
}

std::optional<UserRule> InsightsState::keepRuleFor(const FileNode* node) const
{
    if (!node)
        return std::nullopt;
    return m_advisor.keepRuleFor(node);
}

void InsightsState::keep(FileNode* node, const QString& title)
{
    // One "Always keep" everywhere: the advisor's, which also marks the node
    // as kept and takes it off every list.
    m_advisor.keep(node, title);
}

void InsightsState::undoKeep(const FileNode* node)
{
    // Without a covering rule nothing happens. The rule found need not have been made for this
    // node alone, and removing it ends it for everything it covered.
    if (const std::optional<UserRule> rule = keepRuleFor(node))
        m_advisor.removeRule(*rule);
}

// Applies all current keep rules, unlike the rule-change handler with its added ones: freshly
// found rows have not been held against any rule yet.
void InsightsState::dropKept()
{
    dropCoveredBy(keepRulesOf(m_advisor.userRules()));
}

void InsightsState::dropCoveredBy(const std::vector<UserRule>& keeps)
{
    if (keeps.empty())
        return;
    QList<BigItem> left;
    QSet<QUuid> gone;
    for (const BigItem& b : bigItems()) {
        // One matching rule is enough. An entry without a node is never covered and stays on the
        // list.
        const bool covered = b.node && std::any_of(keeps.begin(), keeps.end(), [&](const UserRule& r) {
                                 return r.covers(b.node->path(), b.node->mtime);
                             });
        if (covered)
            gone.insert(b.id);
        else
            left.append(b);
    }
    if (gone.isEmpty())
        return;
    bigItems.set(left);
    // Ticks lose exactly the removed ids: with rows 1, 2 and 3 ticked and row 2 gone, 1 and 3 stay
    // ticked.
    bigSelected.set(bigSelected() - gone);
}

// ---- At a glance ----

void InsightsState::resultsComing(FileNode* scanRoot, bool ai)
{
    loadBigOld();

    // The glance summary without AI; an AI summary stored first wins.
    const TreeHandle tree = context().tree();
    QPointer<StateNotifier> owner(notifier());
    whenFinished(notifier(), QtConcurrent::run([scanRoot, tree] { return Insights::computeLocked(scanRoot, tree); }),
                 [this, owner, scanRoot](Insights summary) {
                     // A summary already stored is not replaced: it may carry the AI overview, or
                     // the folder list that loadInsights has cleared of kept folders.
                     if (!owner || context().root() != scanRoot || insights())
                         return;
                     insights.set(std::move(summary));
                 });

    if (ai)
        loadInsights();
}

// With `first`, true while an overview run is in progress. Otherwise true until there is an
// overview or an error; a plain summary alone does not end the wait.
bool InsightsState::holdsResults(bool first) const
{
    if (first)
        return insightsLoading();
    const auto& overview = insights();
    return (!overview || !overview->overview) && !insightsError();
}

void InsightsState::loadInsights()
{
    FileNode* root = context().root();
    if (!root || insightsLoading())
        return;
    insightsLoading.set(true);
    insightsError.set(std::nullopt);
    const TreeHandle tree = context().tree();
    whenFinished(notifier(), QtConcurrent::run([root, tree] { return Insights::computeLocked(root, tree); }),
                 [this, root](const Insights& summary) {
                     // The tree changed during the count. The flag goes down before the restart,
                     // which would be refused otherwise. The restart needs a working backend,
                     // since without one askOverview would only store an error.
                     if (context().root() != root) {
                         insightsLoading.set(false);
                         if (context().root() && insightsBackendWorks([this] { return backend(); }))
                             loadInsights();
                         return;
                     }
                     // The overview never proposes a folder the person keeps.
                     QList<FileNode*> top;
                     for (FileNode* folder : summary.top) {
                         if (!keepRuleFor(folder))
                             top.append(folder);
                     }
                     // Stored before the AI is asked, so categories and folders are there while it
                     // writes. askOverview also takes its copy from here.
                     insights.set(Insights(summary.categories, top, summary.tree));
                     askOverview(root);
                 });
}

void InsightsState::askOverview(FileNode* root)
{
    // Needs a stored summary, which loadInsights has just set. The prompt is built from this copy
    // and the overview is later attached to it, so both speak of the same folder list.
    const Insights plain = *insights();
    std::unique_ptr<AIBackend> ai;
    try {
        ai = backend();
    } catch (...) {
        // Each early end lowers insightsLoading too; left up, it would make loadInsights refuse
        // every later call.
        insightsError.set(describeAIFailure(std::current_exception()));
        insightsLoading.set(false);
        return;
    }
    if (!ai) {
        insightsError.set(QStringLiteral("No AI connection is set up. Choose one in Settings."));
        insightsLoading.set(false);
        return;
    }
    whenSettled(notifier(),
                ai->complete(Insights::overviewSystem(Prompts::advisorPreamble()), insightsPrompt(plain),
                             Insights::schema(), QStringLiteral("medium")),
                [this, root, plain](QFuture<QByteArray> done) {
                    if (context().root() != root) {
                        // The answer is about a tree that is gone: never shown with
                        // the new scan, which gets its own overview.
                        insightsLoading.set(false);
                        if (context().root() && insightsBackendWorks([this] { return backend(); }))
                            loadInsights();
                        return;
                    }
                    QByteArray bytes;
                    try {
                        // A failed request keeps its exception in the future, and result() throws
                        // it here, where it becomes the sentence to show.
                        bytes = done.result();
                    } catch (...) {
                        insightsError.set(describeAIFailure(std::current_exception()));
                        insightsLoading.set(false);
                        return;
                    }
                    QString error;
                    // When the answer can't be decoded, the plain summary stays in place and only
                    // the error is added.
                    if (const auto overview = Insights::AIOverview::decode(bytes, &error)) {
                        Insights full = plain;
                        full.overview = *overview;
                        insights.set(full);
                    } else {
                        insightsError.set(error);
                    }
                    insightsLoading.set(false);
                });
}

// Gathers the other areas' current results for the free function that writes the text. Lists and
// numbers are read now; the look-ups are handed over as functions, to be called for the folders
// the text needs.
QString InsightsState::insightsPrompt(const Insights& summary) const
{
    InsightsPromptInput in;
    if (const std::optional<CloudDrive>& drive = m_cloud.cloudDrive())
        in.cloudDriveContext = drive->aiContext();
    if (const auto& volume = context().scannedVolume())
        in.scannedVolume = InsightsPromptInput::Volume{volume->name, volume->total, volume->importantAvailable};
    in.root = context().root();
    in.suggestions = m_advisor.suggestions();
    const FeatureContext* c = &context();
    in.effectiveAction = [c](const Suggestion& s) { return c->services().effectiveAction(s); };
    in.dupDidRun = m_duplicates.dupDidRun();
    in.dupGroups = int(m_duplicates.dupGroups().size());
    in.dupReclaimable = m_duplicates.dupReclaimable();
    in.growth = m_guards.growth();
    in.bigItems = bigItems();
    in.cleanUpItems = [this](const FileNode* n) { return cleanUpItems(n); };
    in.cleanUpItem = [this](const FileNode* n) { return cleanUpItem(n); };
    in.mailKindName = &MailAccounts::kindName;
    in.mailAccountFolders = &MailAccounts::accountFolders;
    // The prompt asks only for a yes or no here, so the folder inside the optional is dropped.
    in.mailIsAccountFolder = [](const QString& p) { return MailAccounts::accountFolder(p).has_value(); };
    in.mailIsLeftover = &MailAccounts::isLeftover;
    in.mailContext = &MailAccounts::context;
    in.cloudContext = &CloudSync::context;
    // The namespace is required: inside the class the member of the same name hides the free
    // function.
    return korvane::insightsPrompt(summary, in);
}

std::optional<Suggestion> InsightsState::cleanUpItem(const FileNode* node) const
{
    return m_advisor.cleanUpItem(node);
}

QList<Suggestion> InsightsState::cleanUpItems(const FileNode* folder) const
{
    return m_advisor.cleanUpItems(folder);
}

// ---- Common questions ----

void InsightsState::reset()
{
    // The loading flags are left alone. A search still running lowers its own flag when it
    // returns, and clearing it here would let a second search start beside the first.
    bigItems.set({});
    bigDidRun.set(false);
    insights.set(std::nullopt);
    insightsError.set(std::nullopt);
    bigSelected.set({});
}

void InsightsState::forget(const Covered& covered)
{
    QList<BigItem> big;
    QSet<QUuid> gone;
    // Rows the caller's test covers go, and their ticks with them, so bigSelected keeps no id of a
    // row removed here.
    for (const BigItem& b : bigItems()) {
        if (!covered(b.node))
            big.append(b);
        else
            gone.insert(b.id);
    }
    if (gone.isEmpty())
        return;
    bigItems.set(big);
    bigSelected.set(bigSelected() - gone);
}

void InsightsState::heldNodes(QList<FileNode*>& out) const
{
    // Reports the nodes this area still points to, from the list and from the summary's top
    // folders. They are appended, so what is already in `out` stays.
    for (const BigItem& b : bigItems())
        out.append(b.node);
    if (insights())
        out.append(insights()->top);
}

}  // namespace korvane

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
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "platform/CloudClients.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <iterator>

namespace korvane {

InsightsState::InsightsState(AppState& app) : FeatureState(app)
{
    // A keep rule made anywhere (a row's "Always keep", the rules in the
    // settings, a sentence) takes its items off the list at once. Other rule
    // changes (a clean rule added, a rule removed) leave the list alone.
    m_keepRules = keepRulesOf(app.userRules());
    QObject::connect(&app, &StateNotifier::changed, &app, [this, &app](const StateValueBase* which) {
        if (which != &app.userRules)
            return;
        std::vector<UserRule> now = keepRulesOf(app.userRules());
        std::vector<UserRule> added;
        for (const UserRule& r : now) {
            if (std::find(m_keepRules.begin(), m_keepRules.end(), r) == m_keepRules.end())
                added.push_back(r);
        }
        m_keepRules = std::move(now);
        if (!added.empty())
            dropCoveredBy(added);
    });
}

std::vector<UserRule> InsightsState::keepRulesOf(const std::vector<UserRule>& rules)
{
    std::vector<UserRule> keeps;
    std::copy_if(rules.begin(), rules.end(), std::back_inserter(keeps),
                 [](const UserRule& r) { return r.kind == UserRule::Kind::Keep; });
    return keeps;
}

std::unique_ptr<AIBackend> InsightsState::backend() const
{
    if (makeBackend)
        return makeBackend();
    const StateServices& services = app().services();
    return services.makeBackend ? services.makeBackend() : nullptr;
}

namespace {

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
    FileNode* root = app().root();
    // The media search that comes with this list runs once per scan.
    ShrinkState& shrink = app().shrink();
    if (root && !shrink.shrinkChecking() && !shrink.shrinkDidRun())
        shrink.findShrinkable(root);
    if (!root || bigLoading())
        return;
    bigLoading.set(true);
    const TreeHandle tree = app().tree();
    auto search = [root, tree] {
        // The cloud folders the items' cloud names come from, read once for
        // this search (a client set up since the last look counts).
        platform::CloudClients::discoverNow(PersonalFiles::home());
        return BigOldFinder::find(root, tree);
    };
    whenFinished(&app(), QtConcurrent::run(search),
                 [this, root](const QList<BigItem>& found) {
                     bigLoading.set(false);
                     if (app().root() != root) {
                         // A newer scan asked while this one ran and was
                         // turned away: its own search starts now.
                         loadBigOld();
                         return;
                     }
                     bigItems.set(found);
                     dropKept();
                     bigSelected.set({});
                     leftoversChecking.set(insightsBackendWorks([this] { return backend(); }));
                     bigDidRun.set(true);
                     findLeftovers(root);
                 });
}

void InsightsState::findLeftovers(FileNode* root)
{
    const TreeHandle tree = app().tree();
    LeftoverFinder::start(
        &app(), root, tree, [this] { return backend(); }, Prompts::advisorPreamble(),
        [this] { leftoversChecking.set(true); },
        [this, root, tree](std::optional<LeftoverFinder::Outcome> outcome) {
            if (outcome && app().root() == root) {
                bool added = false;
                QList<BigItem> merged = LeftoverFinder::merge(bigItems(), outcome->candidates, outcome->report, tree,
                                                              &PersonalFiles::cloudName, &added);
                // A folder cleaned while the AI was thinking stays gone.
                merged.removeIf([this](const BigItem& b) { return !app().isInTree(b.node); });
                bigItems.set(merged);
                if (added)
                    dropKept();
            }
            leftoversChecking.set(false);
        });
}

QList<BigItem> InsightsState::bigSelectedItems() const
{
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
    const QString path = node->path();
    for (const UserRule& rule : app().userRules()) {
        if (rule.kind == UserRule::Kind::Keep && rule.covers(path, node->mtime))
            return rule;
    }
    return std::nullopt;
}

void InsightsState::keep(FileNode* node, const QString& title)
{
    // One "Always keep" everywhere: the advisor's, which also marks the node
    // as kept and takes it off every list.
    app().advisor().keep(node, title);
}

void InsightsState::undoKeep(const FileNode* node)
{
    if (const std::optional<UserRule> rule = keepRuleFor(node))
        app().advisor().removeRule(*rule);
}

void InsightsState::dropKept()
{
    dropCoveredBy(keepRulesOf(app().userRules()));
}

void InsightsState::dropCoveredBy(const std::vector<UserRule>& keeps)
{
    if (keeps.empty())
        return;
    QList<BigItem> left;
    QSet<QUuid> gone;
    for (const BigItem& b : bigItems()) {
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
    bigSelected.set(bigSelected() - gone);
}

// ---- At a glance ----

void InsightsState::loadInsights()
{
    FileNode* root = app().root();
    if (!root || insightsLoading())
        return;
    insightsLoading.set(true);
    insightsError.set(std::nullopt);
    const TreeHandle tree = app().tree();
    whenFinished(&app(), QtConcurrent::run([root, tree] { return Insights::computeLocked(root, tree); }),
                 [this, root](const Insights& summary) {
                     if (app().root() != root) {
                         insightsLoading.set(false);
                         if (app().root() && insightsBackendWorks([this] { return backend(); }))
                             loadInsights();
                         return;
                     }
                     // The overview never proposes a folder the person keeps.
                     QList<FileNode*> top;
                     for (FileNode* folder : summary.top) {
                         if (!keepRuleFor(folder))
                             top.append(folder);
                     }
                     insights.set(Insights(summary.categories, top, summary.tree));
                     askOverview(root);
                 });
}

void InsightsState::askOverview(FileNode* root)
{
    const Insights plain = *insights();
    std::unique_ptr<AIBackend> ai;
    try {
        ai = backend();
    } catch (...) {
        insightsError.set(describeAIFailure(std::current_exception()));
        insightsLoading.set(false);
        return;
    }
    if (!ai) {
        insightsError.set(QStringLiteral("No AI connection is set up. Choose one in Settings."));
        insightsLoading.set(false);
        return;
    }
    whenSettled(&app(),
                ai->complete(Insights::overviewSystem(Prompts::advisorPreamble()), insightsPrompt(plain),
                             Insights::schema(), QStringLiteral("medium")),
                [this, root, plain](QFuture<QByteArray> done) {
                    if (app().root() != root) {
                        // The answer is about a tree that is gone: never shown with
                        // the new scan, which gets its own overview.
                        insightsLoading.set(false);
                        if (app().root() && insightsBackendWorks([this] { return backend(); }))
                            loadInsights();
                        return;
                    }
                    QByteArray bytes;
                    try {
                        bytes = done.result();
                    } catch (...) {
                        insightsError.set(describeAIFailure(std::current_exception()));
                        insightsLoading.set(false);
                        return;
                    }
                    QString error;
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

QString InsightsState::insightsPrompt(const Insights& summary) const
{
    InsightsPromptInput in;
    if (const std::optional<CloudDrive>& drive = app().cloud().cloudDrive())
        in.cloudDriveContext = drive->aiContext();
    if (const auto& volume = app().scannedVolume())
        in.scannedVolume = InsightsPromptInput::Volume{volume->name, volume->total, volume->importantAvailable};
    in.root = app().root();
    in.suggestions = app().advisor().suggestions();
    const AppState* state = &app();
    in.effectiveAction = [state](const Suggestion& s) { return state->effectiveAction(s); };
    in.dupDidRun = app().duplicates().dupDidRun();
    in.dupGroups = int(app().duplicates().dupGroups().size());
    in.dupReclaimable = app().duplicates().dupReclaimable();
    in.growth = app().guards().growth();
    in.bigItems = bigItems();
    in.cleanUpItems = [this](const FileNode* n) { return cleanUpItems(n); };
    in.cleanUpItem = [this](const FileNode* n) { return cleanUpItem(n); };
    in.mailKindName = &MailAccounts::kindName;
    in.mailAccountFolders = &MailAccounts::accountFolders;
    in.mailIsAccountFolder = [](const QString& p) { return MailAccounts::accountFolder(p).has_value(); };
    in.mailIsLeftover = &MailAccounts::isLeftover;
    in.mailContext = &MailAccounts::context;
    in.cloudContext = &CloudSync::context;
    return korvane::insightsPrompt(summary, in);
}

std::optional<Suggestion> InsightsState::cleanUpItem(const FileNode* node) const
{
    return app().advisor().cleanUpItem(node);
}

QList<Suggestion> InsightsState::cleanUpItems(const FileNode* folder) const
{
    return app().advisor().cleanUpItems(folder);
}

// ---- Common questions ----

void InsightsState::reset()
{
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
    for (const BigItem& b : bigItems())
        out.append(b.node);
    if (insights())
        out.append(insights()->top);
}

}  // namespace korvane

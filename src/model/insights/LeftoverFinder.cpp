/*
 * Finds folders below the home whose names sound throwaway, has the AI judge them and adds the
 * confirmed ones to the big-and-old list. start drives the first part: candidates and prompt run
 * on the thread pool under the tree's shared lock, then the request goes out and its answer is
 * decoded into a Report. A folder's position in the candidate list is its number in the prompt,
 * the id in the answer and the index merge uses, so list and report have to stay together. The
 * caller passes the outcome to merge itself.
 */
#include "model/insights/LeftoverFinder.h"

#include "ai/AIBackend.h"
#include "model/advisor/Prompts.h"
#include "model/scan/Fmt.h"
#include "model/scan/PersonalFiles.h"
#include "model/state/FutureWatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtConcurrent>
#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace korvane::LeftoverFinder {

// A listed word counts only when no letter touches it: "my_tmp" and "test2" match, while "latest"
// and "MyTest" do not, as case is ignored for the neighbours too. Digits at the end of a name are
// enough by themselves, as in "trip2019".
const QRegularExpression& pattern()
{
    static const QRegularExpression re(
        QStringLiteral("(^|[^a-z])(test|tests|testing|tmp|temp|scratch|playground|sandbox|demo|sample|samples|"
                       "untitled|copy|kopie|backup|bak|old|archive|experiment|try|trial|draft|junk|delete|"
                       "todelete|unused|wip|poc|prototype)([^a-z]|$)|\\d+$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QJsonObject& schema()
{
    // Describes one row of the answer; itemsSchema wraps it. The three fields and their types are
    // the ones Report::decode insists on, so a change here needs the same change there.
    static const QJsonObject s = [] {
        const QJsonObject item{
            {QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"),
             QJsonObject{
                 {QStringLiteral("id"), QJsonObject{{QStringLiteral("type"), QStringLiteral("integer")}}},
                 {QStringLiteral("leftover"),
                  QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")},
                              {QStringLiteral("description"),
                               QStringLiteral("true if it looks like a throwaway test, experiment, copy or leftover "
                                              "the person probably forgot")}}},
                 {QStringLiteral("reason"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                                                        {QStringLiteral("description"),
                                                         QStringLiteral("One plain sentence why")}}},
             }},
            {QStringLiteral("required"),
             QJsonArray{QStringLiteral("id"), QStringLiteral("leftover"), QStringLiteral("reason")}},
            {QStringLiteral("additionalProperties"), false},
        };
        return Prompts::itemsSchema(item);
    }();
    return s;
}

// All or nothing: one malformed row discards the whole answer. A missing field is an undefined
// QJsonValue, fails its type test and so counts as malformed. An empty items array is valid and
// gives an empty report.
std::optional<Report> Report::decode(const QByteArray& bytes)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue items = doc.object().value(QStringLiteral("items"));
    if (!items.isArray())
        return std::nullopt;
    Report report;
    for (const QJsonValue& v : items.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QStringLiteral("id"));
        const QJsonValue leftover = o.value(QStringLiteral("leftover"));
        const QJsonValue reason = o.value(QStringLiteral("reason"));
        // An integer id only: 2.5 or "2" is a malformed answer, not row 2.
        if (!id.isDouble() || id.toDouble() != double(qint64(id.toDouble())) || !leftover.isBool()
            || !reason.isString())
            return std::nullopt;
        const double n = id.toDouble();
        Verdict verdict;
        // An id such as 3e9 does not fit an int, so it becomes -1, which merge skips. The other
        // rows of the answer stay usable.
        verdict.id = n < -1e9 || n > 1e9 ? -1 : int(n);  // out of any list either way
        verdict.leftover = leftover.toBool();
        verdict.reason = reason.toString();
        report.items.append(verdict);
    }
    return report;
}

QList<Candidate> candidates(const FileNode* root, const TreeHandle& tree)
{
    if (!root)
        return {};
    // A default-made lock holds nothing, so without a tree handle the walk runs unlocked. With
    // one, the shared lock lasts until the return and covers every node read below.
    std::shared_lock<std::shared_mutex> lock;
    if (tree)
        lock = std::shared_lock(tree->mutex());
    if (PersonalFiles::area(root->path()) == PersonalFiles::Area::Outside)
        return {};
    // Strictly below the home folder: a home that happens to be named like
    // a leftover ("user1") is never one.
    const QString homePrefix = PersonalFiles::home() + QLatin1Char('/');
    QList<Candidate> out;
    QSet<const FileNode*> taken;
    PersonalFiles::walk(root, [&](const FileNode* n, const QString& path) {
        // Once the list is full, later folders are passed over whatever their size, so the walk's
        // order decides which ones get in.
        if (!n->isDirectory() || n->isPackage() || n->size < kMinSize || out.size() >= kMaxCandidates)
            return;
        // The scanned root may lie above the home. The slash at the end of the prefix matters:
        // "/home/ab" does not count as being inside "/home/a".
        if (!path.startsWith(homePrefix))
            return;
        // Depth is counted in path parts below the home: with the home at "/home/a",
        // "/home/a/x/tmp" leaves "x/tmp" and has depth 2.
        if (path.mid(homePrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts).size() > kMaxDepth)
            return;
        if (!pattern().match(n->name()).hasMatch())
            return;
        // A folder inside one already taken is skipped, so "old/tmp" does not appear beside "old"
        // and its size is not listed twice. The test only looks upwards and therefore counts on
        // parents being visited before their contents.
        for (const FileNode* p = n->parent; p; p = p->parent) {
            if (taken.contains(p))
                return;
        }
        taken.insert(n);
        out.append({const_cast<FileNode*>(n), path});
    }, kMinSize);
    return out;
}

// Takes no lock itself although it reads nodes and their children; the caller has to hold the
// tree's lock, as start does.
QString prompt(const QList<Candidate>& list)
{
    QStringList lines{QStringLiteral("<scan_data>"),
                      QStringLiteral("Folders (number | path | size | files | last changed | biggest contents):")};
    for (qsizetype i = 0; i < list.size(); ++i) {
        const FileNode* n = list[i].node;
        QStringList contents;
        // At most six children per folder, in the order the tree holds them. A folder with fewer
        // lists what it has, and an empty one ends its row with an empty column.
        for (size_t c = 0; c < std::min<size_t>(6, n->childCount()); ++c) {
            const FileNode* child = n->child(c);
            contents.append(Prompts::clean(child->name()) + QStringLiteral(" (") + Fmt::bytes(child->size)
                            + QLatin1Char(')'));
        }
        // The row begins with the index in `list`, counted from 0. merge looks up the verdict by
        // that same number, so the list must not be reordered or filtered in between.
        lines.append(QString::number(i) + QStringLiteral(" | ") + Prompts::clean(Fmt::tilde(list[i].path))
                     + QStringLiteral(" | ") + Fmt::bytes(n->size) + QStringLiteral(" | ")
                     + QString::number(n->fileCount) + QStringLiteral(" | ") + Fmt::isoDate(n->mtime)
                     + QStringLiteral(" | ") + contents.join(QStringLiteral(", ")));
    }
    lines.append(QStringLiteral("</scan_data>"));
    return lines.join(QLatin1Char('\n'));
}

QString system(const QString& advisorPreamble)
{
    return advisorPreamble + QStringLiteral("\n\n")
        + QStringLiteral(
               "You look at folders whose names hint they might be throwaway: tests, experiments, sample projects, "
               "temporary copies, old backups, leftovers. Decide for each whether it really looks like something the "
               "person made for a moment and forgot (leftover = true) or something that matters (real projects, the "
               "only copy of photos or documents, app data: leftover = false). Be careful: \"old\" photos may be "
               "precious. Refer to folders only by number.");
}

// Works on its own copy of the items and returns it. `added` tells whether a new row came in, not
// whether a reason was written onto an old one.
QList<BigItem> merge(QList<BigItem> items, const QList<Candidate>& list, const Report& report, const TreeHandle& tree,
                     const std::function<std::optional<QString>(const QString&)>& cloudName, bool* added)
{
    if (added)
        *added = false;
    for (const Verdict& v : report.items) {
        // The id comes from the AI and may point anywhere, so it is checked against the list
        // before it is used as an index.
        if (!v.leftover || v.id < 0 || v.id >= list.size())
            continue;
        const Candidate& c = list[v.id];
        // Matched by node, so a folder already listed keeps its kind and only gains the reason.
        // Two verdicts for one id also end here: the second finds the row just appended and
        // replaces its reason.
        auto it = std::find_if(items.begin(), items.end(), [&](const BigItem& b) { return b.node == c.node; });
        if (it != items.end()) {
            it->leftoverReason = v.reason;
            continue;
        }
        BigItem item;
        item.node = c.node;
        item.tree = tree;
        item.kind = BigItem::Kind::Leftover;
        item.lastUsed = QDateTime::fromSecsSinceEpoch(qint64(c.node->mtime));
        item.cloud = cloudName ? cloudName(c.path) : std::nullopt;
        item.leftoverReason = v.reason;
        items.append(item);
        if (added)
            *added = true;
    }
    // Biggest first, over old and new rows together. The stable sort keeps rows of equal size in
    // their previous order.
    std::stable_sort(items.begin(), items.end(),
                     [](const BigItem& a, const BigItem& b) { return a.node->size > b.node->size; });
    return items;
}

namespace {

// Carries both results of the pool run, so the text is finished while the tree is locked and
// sending it needs no further look at the nodes.
struct LeftoverWalk {
    QList<Candidate> candidates;
    QString prompt;
};

}  // namespace

void start(QObject* context, const FileNode* root, TreeHandle tree, BackendFactory makeBackend,
           QString advisorPreamble, std::function<void()> onAsking, std::function<void(std::optional<Outcome>)> onDone)
{
    // Watchers rather than future.then(context, ...): the person may close
    // the window (and the state with it) while the walk or the AI is busy.
    auto walk = QtConcurrent::run([root, tree] {
        LeftoverWalk w;
        w.candidates = candidates(root, tree);
        if (!w.candidates.isEmpty()) {
            // candidates has released its own lock by now. One lock around both calls would lock
            // the same shared_mutex twice on one thread, which C++ leaves undefined.
            std::shared_lock<std::shared_mutex> lock;
            if (tree)
                lock = std::shared_lock(tree->mutex());
            w.prompt = prompt(w.candidates);
        }
        return w;
    });
    whenSettled(context, walk,
                [context, makeBackend = std::move(makeBackend), preamble = std::move(advisorPreamble),
                 onAsking = std::move(onAsking), onDone](QFuture<LeftoverWalk> walked) {
                    // A walk that failed has no result, and result() would throw its exception
                    // here. This ends like a walk that found nothing.
                    if (walked.resultCount() == 0)
                        return onDone(std::nullopt);
                    const LeftoverWalk w = walked.result();
                    if (w.candidates.isEmpty())
                        return onDone(std::nullopt);
                    std::unique_ptr<AIBackend> backend;
                    try {
                        backend = makeBackend ? makeBackend() : nullptr;
                    } catch (...) {
                        backend = nullptr;  // not set up: the check ends without a word
                    }
                    if (!backend)
                        return onDone(std::nullopt);
                    // Called only once there are folders to judge and a backend to ask, so a
                    // caller can show the check as busy from here on.
                    if (onAsking)
                        onAsking();
                    const QList<Candidate> list = w.candidates;
                    whenSettled(context, backend->complete(system(preamble), w.prompt, schema(), QStringLiteral("low")),
                                [list, onDone](QFuture<QByteArray> answered) {
                                    std::optional<Report> report;
                                    // A failed request leaves no result and a malformed answer
                                    // decodes to nothing. Either way the caller gets nullopt and
                                    // no error text.
                                    if (answered.resultCount() > 0)
                                        report = Report::decode(answered.result());
                                    // The list goes back with the report because the ids mean
                                    // nothing without the list they were numbered from.
                                    onDone(report ? std::optional<Outcome>(Outcome{list, *report}) : std::nullopt);
                                });
                });
}

}  // namespace korvane::LeftoverFinder

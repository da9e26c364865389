/*
 * Keeps the installed add-ons, runs one script runtime per started add-on and stands between
 * scripts and the app. Events, renders, clicks and colour questions go out to a runtime; tabs,
 * menu items and approval requests come back through methods that first check the sender is still
 * the current runtime. Path lookups reach only the scanned tree, and requests to trash items or
 * keep a file small wait in a queue until decide answers them. Starting passes through stop, so an
 * add-on's old tabs, menu items, suggestions and questions go before new ones arrive.
 */
#include "model/addons/AddonHost.h"

#include "ai/AIBackend.h"
#include "ai/AddonAI.h"
#include "ai/AnswerWatch.h"
#include "model/addons/AddonRuntime.h"
#include "model/addons/AddonStore.h"
#include "model/advisor/AdvisorState.h"
#include "model/charts/SunburstLayout.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/PendingClean.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/guards/GuardsState.h"
#include "model/state/AppState.h"
#include "model/state/StateServices.h"
#include "model/trash/TrashState.h"
#include "platform/AddonFileAccess.h"
#include "platform/CheckedRead.h"
#include "platform/DesktopNotifications.h"
#include "platform/Module.h"
#include "platform/Wildcard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <cmath>

namespace korvane {

namespace {

constexpr int kLogLines = 200;
constexpr int kDevPollMs = 2000;

// A script's number as a whole count: NaN counts as absent, the rest is
// clamped into the 64-bit range.
std::optional<qint64> hostWholeNumber(const QVariant& v)
{
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong)
        return std::nullopt;
    const double d = v.toDouble();
    if (std::isnan(d))
        return std::nullopt;
    // Clamping comes before the cast because casting a double outside the qint64 range is
    // undefined; 9.0e18 lies just under the limit of about 9.22e18. So 2.9 gives 2, -2.9 gives -2
    // and infinity gives 9.0e18.
    return qint64(std::clamp(std::trunc(d), -9.0e18, 9.0e18));
}

std::optional<QString> hostText(const QVariantMap& map, const char* key)
{
    const QVariant v = map.value(QLatin1String(key));
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

}  // namespace

AddonHost::AddonHost(QObject* parent) : QObject(parent), m_link(std::make_shared<AddonHostLink>())
{
    m_link->host = this;
    m_addons = AddonStore::loadAll();
}

AddonHost::~AddonHost()
{
    shutDown();
}

// Ends the runtimes within one shared time budget and tells whether they all finished. A second
// call, such as the destructor's after an explicit one, finds no runtimes left and returns true.
bool AddonHost::shutDown(int ms)
{
    // Cleared first, so colour answers already queued for the main thread find no host and do
    // nothing.
    m_link->host = nullptr;
    {
        // The flag is set under the mutex so that a thread which has just tested it and is about
        // to wait can't miss the notify below.
        std::lock_guard lock(m_link->mutex);
        m_link->closed = true;
    }
    m_link->cv.notify_all();
    if (m_poll)
        m_poll->stop();
    std::vector<std::unique_ptr<AddonRuntime>> all = std::move(m_retired);
    m_retired.clear();
    for (auto& [id, runtime] : m_runtimes)
        all.push_back(std::move(runtime));
    m_runtimes.clear();
    // Everyone is told to stop before anyone is waited for, so the threads wind down side by side.
    for (auto& runtime : all)
        runtime->stop();
    // Bounded: a thread stuck in native code is left to end on its own.
    QElapsedTimer waited;
    waited.start();
    bool ended = true;
    // Each wait gets what is left of ms: with 1000 and a first wait of 700, the second gets 300.
    // The wait stands left of && so that it still happens after an earlier one failed.
    for (auto& runtime : all)
        ended = runtime->waitFinished(int(std::max<qint64>(0, ms - waited.elapsed()))) && ended;
    return ended;
}

bool AddonHost::isRunning(const QString& addonID) const
{
    return m_runtimes.count(addonID) > 0;
}

// Tells a message of the running runtime from a late one of a predecessor with the same id. The
// token is only compared, never followed, so it may belong to a runtime that is gone.
bool AddonHost::isCurrent(const QString& addonID, const void* runtime) const
{
    const auto it = m_runtimes.find(addonID);
    return it != m_runtimes.end() && it->second && runtime == it->second->coreToken();
}

// ---- Lifecycle ----

void AddonHost::start(const Addon& addon)
{
    stop(addon.id);
    std::unique_ptr<AddonRuntime> runtime;
    try {
        runtime = makeRuntime ? makeRuntime(addon, m_link) : AddonRuntime::make(addon, m_link);
    } catch (const platform::ModuleMissing& e) {
        // No script engine: the add-on doesn't run, and its log says why in
        // the words the other run errors use.
        appendLog(addon.id, QStringLiteral("Error: ") + QString::fromStdString(e.what()));
        return;
    }
    AddonRuntime* r = runtime.get();
    // Stored before it starts, since isCurrent refuses whatever comes from a runtime that isn't in
    // the map.
    m_runtimes[addon.id] = std::move(runtime);
    r->start();
    // An add-on started after a scan would otherwise wait for the next one; it gets the event for
    // the results already there.
    if (app && app->root() && app->phase() == Phase::Results)
        r->emitEvent(QStringLiteral("scan"), scanPayload(app->root()));
}

void AddonHost::stop(const QString& addonID)
{
    // The runtime leaves the map before it is stopped, so anything it still sends fails isCurrent.
    // It is then kept in m_retired until it has finished, which spares the main thread a wait
    // here.
    const auto it = m_runtimes.find(addonID);
    if (it != m_runtimes.end()) {
        std::unique_ptr<AddonRuntime> runtime = std::move(it->second);
        m_runtimes.erase(it);
        runtime->stop();
        m_retired.push_back(std::move(runtime));
    }
    // A wait of 0 only asks: runtimes that have finished are freed, the others stay for the next
    // stop or for shutDown.
    std::erase_if(m_retired, [](const std::unique_ptr<AddonRuntime>& r) { return r->waitFinished(0); });

    const qsizetype tabsBefore = m_tabs.size();
    m_tabs.removeIf([&](const AddonTab& t) { return t.addonID == addonID; });
    if (m_tabs.size() != tabsBefore)
        Q_EMIT tabsChanged();
    const qsizetype itemsBefore = m_menuItems.size();
    m_menuItems.removeIf([&](const AddonMenuItem& m) { return m.addonID == addonID; });
    if (m_menuItems.size() != itemsBefore)
        Q_EMIT menuItemsChanged();
    if (app)
        app->advisor().removeAddonSuggestions(addonID);
    // The overrides don't record which add-on gave them, so all are dropped and the remaining
    // colorizers are asked afresh by the next requestColors.
    invalidateColors();
    // Its waiting requests are refused: nothing it asked for happens once it stopped.
    QList<QUuid> refused;
    // The ids are collected first because decide removes entries from m_approvals. By now the
    // add-on's tabs are gone, so a refused trash request finds none to render.
    for (const AddonApproval& a : std::as_const(m_approvals))
        if (a.addonID == addonID)
            refused << a.id;
    for (const QUuid& id : refused)
        decide(id, false);
}

void AddonHost::startEnabled()
{
    const QList<Addon> list = m_addons;
    for (const Addon& a : list)
        if (a.enabled)
            start(a);
    // The timer is made once, however often this is called. The immediate check records the first
    // stamps, so a save made before the first tick is still noticed.
    if (!m_poll) {
        m_poll = new QTimer(this);
        m_poll->setInterval(kDevPollMs);
        connect(m_poll, &QTimer::timeout, this, &AddonHost::checkDevFolders);
        m_poll->start();
        checkDevFolders();
    }
}

void AddonHost::saveAt(qsizetype index)
{
    AddonStore::save(m_addons.at(index));
}

void AddonHost::install(const Addon& addon)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_addons.size(); ++i)
        if (m_addons[i].id == addon.id) {
            at = i;
            break;
        }
    if (at >= 0)
        m_addons[at] = addon;
    else {
        m_addons << addon;
        at = m_addons.size() - 1;
    }
    saveAt(at);
    Q_EMIT addonsChanged();
    stop(addon.id);
    if (addon.enabled)
        start(addon);
}

// Changes only the record and its file: a running script goes on with the old code, unlike after
// install. An unknown id is ignored.
void AddonHost::update(const Addon& addon)
{
    for (qsizetype i = 0; i < m_addons.size(); ++i)
        if (m_addons[i].id == addon.id) {
            m_addons[i] = addon;
            saveAt(i);
            Q_EMIT addonsChanged();
            return;
        }
}

void AddonHost::remove(const QString& addonID)
{
    stop(addonID);
    if (m_addons.removeIf([&](const Addon& a) { return a.id == addonID; }) > 0)
        Q_EMIT addonsChanged();
    AddonStore::remove(addonID);
    if (m_logs.remove(addonID) > 0)
        Q_EMIT logsChanged(addonID);
}

void AddonHost::setEnabled(const QString& addonID, bool on)
{
    for (qsizetype i = 0; i < m_addons.size(); ++i) {
        if (m_addons[i].id != addonID)
            continue;
        m_addons[i].enabled = on;
        saveAt(i);
        Q_EMIT addonsChanged();
        // A copy, because stop emits signals, and a listener that changes m_addons could shift or
        // free the entry at i before start needs it.
        const Addon saved = m_addons[i];
        stop(addonID);
        if (on)
            start(saved);
        return;
    }
}

std::optional<QString> AddonHost::editAsFolder(const Addon& addon, QString* error)
{
    QStringList taken;
    for (const Addon& a : std::as_const(m_addons))
        if (a.devPath && a.id != addon.id)
            taken << *a.devPath;
    const std::optional<QString> folder = AddonStore::exportForEditing(addon, taken, error);
    if (!folder)
        return std::nullopt;
    Addon edited = addon;
    edited.devPath = *folder;
    update(edited);
    // Records the state just written, so the next poll doesn't take the export itself for an edit
    // when an older stamp was on file.
    m_devStamps.insert(addon.id, AddonStore::devStamp(*folder));
    return folder;
}

QString AddonHost::cutLogLine(const QString& line)
{
    if (line.size() <= kLogLineChars)
        return line;
    // The marker counts in the length, so a cut line passes through again unchanged.
    const QString marker = QStringLiteral(" \u2026 (line cut: %1 characters in all)").arg(line.size());
    // Lengths are in UTF-16 units. The kept text plus the marker comes to exactly kLogLineChars,
    // or one less when a surrogate pair sits on the cut. This needs kLogLineChars to be larger
    // than the marker.
    qsizetype keep = kLogLineChars - marker.size();
    if (line.at(keep - 1).isHighSurrogate())
        --keep;  // never half a character
    return line.left(keep) + marker;
}

void AddonHost::appendLog(const QString& addonID, const QString& line)
{
    QStringList& lines = m_logs[addonID];
    lines << cutLogLine(line);
    if (lines.size() > kLogLines)
        lines.remove(0, lines.size() - kLogLines);
    Q_EMIT logsChanged(addonID);
}

// Reloads add-ons whose folder has a newer stamp than the one last taken in. A file that can't be
// read or decoded skips the add-on silently, and the next poll tries again. The loop runs over a
// copy because install changes m_addons.
void AddonHost::checkDevFolders()
{
    const QList<Addon> list = m_addons;
    for (const Addon& addon : list) {
        if (!addon.devPath)
            continue;
        const QString folder = *addon.devPath;
        const QDateTime stamp = AddonStore::devStamp(folder);
        const auto seen = m_devStamps.constFind(addon.id);
        if (seen == m_devStamps.constEnd()) {
            // The first look never reloads: edits made while Korvane was closed wait for the next save.
            m_devStamps.insert(addon.id, stamp);
            continue;
        }
        if (!stamp.isValid() || (seen->isValid() && stamp <= *seen))
            continue;
        const platform::CheckedRead manifestFile =
            platform::readCheckedFile(folder + QStringLiteral("/manifest.json"), AddonStore::kMaxFileBytes);
        if (!manifestFile.ok())
            continue;
        const std::optional<AddonStore::Manifest> manifest = AddonStore::decodeManifest(manifestFile.data);
        if (!manifest)
            continue;
        const platform::CheckedRead codeFile =
            platform::readCheckedFile(folder + QStringLiteral("/addon.js"), AddonStore::kMaxFileBytes);
        if (!codeFile.ok())
            continue;
        // Stateless makes a sequence cut off at the end of the file an error as well, so a script
        // saved halfway through a character isn't taken in.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString code = decoder(codeFile.data);
        if (decoder.hasError())
            continue;
        // Kept only now that both files have been read, so a failed attempt is repeated. The stamp
        // was taken before reading, so a save made in between can still count as newer next time.
        m_devStamps.insert(addon.id, stamp);

        Addon updated = addon;
        updated.name = manifest->name;
        updated.description = manifest->description;
        updated.code = code;
        updated.permissions = manifest->permissions;
        // Counts up from the host's own version on each reload. The rest of the record, such as
        // the author and the review, carries over; the review's hash then shows whether it still
        // fits the code.
        updated.version = addon.version + 1;
        QStringList newTitles;
        for (AddonPermission p : manifest->permissions)
            if (!addon.permissions.contains(p) && !newTitles.contains(AddonPermissions::title(p)))
                newTitles << AddonPermissions::title(p);
        QString line;
        // New permissions need fresh consent: an enabled add-on with Read whose manifest now adds
        // Clean is turned off, and install then stops it without starting it again. One that drops
        // a permission, or was already off, just reloads.
        if (!newTitles.isEmpty() && addon.enabled) {
            updated.enabled = false;
            line = QStringLiteral("Turned off: it now asks for \u201c") + newTitles.join(QStringLiteral("\u201d, \u201c"))
                + QStringLiteral("\u201d. Turn it on again to approve.");
        } else {
            line = QStringLiteral("Reloaded after a change in ") + Fmt::tilde(folder) + QLatin1Char('.');
        }
        // Logged before install, so the line stands above whatever the restarted script writes.
        appendLog(addon.id, line);
        install(updated);
    }
}

// ---- Scan, tabs, menus ----

QVariantMap AddonHost::scanPayload(FileNode* root) const
{
    return {{QStringLiteral("root"), addonItemObject(root)}, {QStringLiteral("path"), root->path()}};
}

void AddonHost::scanFinished(FileNode* root, const TreeHandle&)
{
    // Old content was rendered from the previous scan, so it is taken away at once and returns
    // when the scripts have rendered anew. One signal covers all the cleared tabs.
    bool cleared = false;
    for (AddonTab& t : m_tabs)
        if (t.content) {
            t.content.reset();
            cleared = true;
        }
    if (cleared)
        Q_EMIT tabsChanged();
    if (root) {
        const QVariantMap payload = scanPayload(root);
        for (auto& [id, runtime] : m_runtimes)
            runtime->emitEvent(QStringLiteral("scan"), payload);
    }
    const QList<AddonTab> tabs = m_tabs;
    for (const AddonTab& t : tabs)
        renderTab(t.key);
    invalidateColors();
}

namespace {
// "<add-on id>:<tab id>" split at its first colon; both parts must be there.
std::optional<std::pair<QString, QString>> hostSplitKey(const QString& key)
{
    // "a:b:c" gives "a" and "b:c", while ":x" and "a:" give nothing. This relies on add-on ids
    // having no colon.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon + 1 >= key.size())
        return std::nullopt;
    return std::pair{key.left(colon), key.mid(colon + 1)};
}
}  // namespace

void AddonHost::renderTab(const QString& key)
{
    const auto parts = hostSplitKey(key);
    if (!parts)
        return;
    const auto it = m_runtimes.find(parts->first);
    if (it != m_runtimes.end())
        it->second->render(parts->second);
}

void AddonHost::click(const QString& action, const QString& tabKey)
{
    const auto parts = hostSplitKey(tabKey);
    if (!parts)
        return;
    const auto it = m_runtimes.find(parts->first);
    if (it != m_runtimes.end())
        it->second->click(action, parts->second);
}

void AddonHost::addTab(const AddonTab& tab)
{
    // Keys stay unique: a tab added again replaces its older self and moves to the end. That lets
    // setTabContent stop at the first match.
    m_tabs.removeIf([&](const AddonTab& t) { return t.key == tab.key; });
    m_tabs << tab;
    Q_EMIT tabsChanged();
}

void AddonHost::setTabContent(const QString& key, const std::optional<AddonNode>& content)
{
    for (AddonTab& t : m_tabs) {
        if (t.key != key)
            continue;
        t.content = content;
        t.error = content ? std::nullopt
                          : std::optional<QString>(QStringLiteral("This add-on's tab didn't return anything to show."));
        Q_EMIT tabsChanged();
        return;
    }
}

// A tab sent by a runtime that has since been stopped or replaced is dropped, so a late message
// can't bring back what stop removed.
void AddonHost::addTabFrom(const QString& addonID, const void* runtime, const AddonTab& tab)
{
    if (isCurrent(addonID, runtime))
        addTab(tab);
}

void AddonHost::setTabContentFrom(const QString& addonID, const void* runtime, const QString& key,
                                  const std::optional<AddonNode>& content)
{
    if (isCurrent(addonID, runtime))
        setTabContent(key, content);
}

void AddonHost::appendMenuItemFrom(const QString& addonID, const void* runtime, const AddonMenuItem& item)
{
    if (!isCurrent(addonID, runtime))
        return;
    m_menuItems << item;
    Q_EMIT menuItemsChanged();
}

void AddonHost::runMenu(const AddonMenuItem& item, FileNode* node)
{
    if (!node)
        return;
    const auto it = m_runtimes.find(item.addonID);
    if (it != m_runtimes.end())
        it->second->runMenu(item.id, addonItemObject(node));
}

// ---- Colours ----

std::optional<QColor> AddonHost::colorFromHex(const QString& text)
{
    QString s = text;
    while (!s.isEmpty() && (s.front() == QLatin1Char(' ') || s.front() == QLatin1Char('\t')))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == QLatin1Char(' ') || s.back() == QLatin1Char('\t')))
        s.chop(1);
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    // Exactly six digits are taken: "#e5484d" gives 229, 72, 77, while "#fff" and eight-digit
    // forms give nothing.
    if (s.size() != 6)
        return std::nullopt;
    for (QChar c : s)
        if (!isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
            return std::nullopt;
    const uint v = s.toUInt(nullptr, 16);
    return QColor::fromRgb(int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff));
}

// Asks the colorizers about the layout's nodes, once per focus and tree version. The key is set
// before an answer is in, so redraws in the meantime don't ask again. Returns true only when a
// question went out.
bool AddonHost::requestColors(const SunburstLayout& layout, const FileNode* focus, int treeVersion)
{
    std::vector<AddonRuntime*> asked;
    for (auto& [id, runtime] : m_runtimes)
        if (runtime->hasColorizer())
            asked.push_back(runtime.get());
    if (asked.empty())
        return false;
    if (m_colorKey && m_colorKey->first == focus && m_colorKey->second == treeVersion)
        return false;
    m_colorKey = std::pair{focus, treeVersion};
    QList<QPair<const FileNode*, QVariantMap>> items;
    for (const SunSegment& s : layout.segments)
        if (s.node)
            items.append({s.node, addonItemObject(s.node)});
    const quint64 generation = m_colorGeneration;
    const std::shared_ptr<AddonHostLink> link = m_link;
    for (AddonRuntime* runtime : asked) {
        // The answer may come on another thread, so it is posted to the main one. The application
        // object is the target because the host may be gone by then; link->host is read only once
        // there and is null after shutDown.
        runtime->colors(items, [link, generation](AddonRuntime::ColorAnswer answer) {
            if (QCoreApplication* a = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    a,
                    [link, generation, answer] {
                        if (link->host)
                            link->host->mergeColors(generation, answer);
                    },
                    Qt::QueuedConnection);
        });
    }
    return true;
}

// A question sent at generation 4 whose answer arrives after a rescan has made it 5 is dropped
// whole.
void AddonHost::mergeColors(quint64 generation, const QHash<const FileNode*, QString>& answer)
{
    // A report made before the colours were dropped may name nodes of a freed tree.
    if (generation != m_colorGeneration)
        return;
    // Text that isn't a colour is skipped. When two add-ons colour the same node, the answer that
    // arrives last wins.
    for (auto it = answer.begin(); it != answer.end(); ++it)
        if (const auto color = colorFromHex(it.value()))
            m_colorOverrides.insert(it.key(), *color);
    ++m_colorVersion;
    Q_EMIT colorsChanged();
}

// The overrides are keyed by raw node pointers, so they must not outlive their tree. Clearing the
// key lets the next requestColors ask again, and the raised generation turns away answers still on
// their way.
void AddonHost::invalidateColors()
{
    m_colorKey.reset();
    m_colorOverrides.clear();
    ++m_colorGeneration;
    ++m_colorVersion;
    Q_EMIT colorsChanged();
}

// ---- Consent ----

void AddonHost::headChanged()
{
    // Must run after each change to m_approvals, as m_head is a copy of the first request. The ids
    // are compared so that a request joining behind a waiting one raises no signal.
    const std::optional<QUuid> before = m_head ? std::optional<QUuid>(m_head->id) : std::nullopt;
    m_head = m_approvals.isEmpty() ? std::nullopt : std::optional<AddonApproval>(m_approvals.first());
    const std::optional<QUuid> after = m_head ? std::optional<QUuid>(m_head->id) : std::nullopt;
    if (before != after)
        Q_EMIT approvalChanged();
}

void AddonHost::enqueueApproval(const AddonApproval& request)
{
    m_approvals << request;
    headChanged();
}

void AddonHost::enqueueApprovalFrom(const QString& addonID, const void* runtime, const AddonApproval& request)
{
    // A request from a runtime that stopped meanwhile is refused, never shown.
    if (!isCurrent(addonID, runtime)) {
        if (request.decide)
            request.decide(false);
        return;
    }
    enqueueApproval(request);
}

// Takes finished colours without a generation check, so the caller must pass nodes of the current
// tree. An invalid QColor leaves an earlier override in place.
void AddonHost::mergeColors(const QHash<const FileNode*, QColor>& answer)
{
    for (auto it = answer.begin(); it != answer.end(); ++it)
        if (it.value().isValid())
            m_colorOverrides.insert(it.key(), it.value());
    ++m_colorVersion;
    Q_EMIT colorsChanged();
}

void AddonHost::decide(const QUuid& id, bool allowed)
{
    for (qsizetype i = 0; i < m_approvals.size(); ++i) {
        if (m_approvals[i].id != id)
            continue;
        // The request leaves the queue before its callback runs, so a callback that queues or
        // answers another finds the queue in order, and a second answer finds nothing. id may
        // refer into m_head, which headChanged replaces, so it must not be read past that call.
        const AddonApproval request = m_approvals.takeAt(i);
        headChanged();
        if (request.decide)
            request.decide(allowed);
        return;
    }
}

void AddonHost::refuseApproval()
{
    if (m_head)
        decide(m_head->id, false);
}

// ---- Services to scripts ----

namespace {

// Whether `text` is exactly what the bytes of its UTF-8 form read as: no
// U+FFFD standing for bytes that were not UTF-8, no lone surrogate.
bool hostPlainText(const QString& text)
{
    return !text.contains(QChar::ReplacementCharacter) && QString::fromUtf8(text.toUtf8()) == text;
}

// The node a script's text path names. A script sees names as text, and a
// name that is not valid UTF-8 reads with U+FFFD in it, just as a neighbour
// whose name holds U+FFFD itself does: such a piece means the one child
// whose name reads exactly like it, and nothing when several do. Plain
// text is the exact bytes of its UTF-8 form.
FileNode* hostNodeAt(FileNode* root, const QString& path)
{
    if (hostPlainText(path))
        return nodeAtPath(root, path.toUtf8());
    const QString rootPath = root->path();
    if (path == rootPath)
        return root;
    const QString prefix = rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return nullptr;
    FileNode* at = root;
    // Empty pieces are skipped, so doubled and trailing slashes don't matter. Even in such a path
    // a plain piece must match byte for byte; only the others are compared as text.
    for (const QString& piece : path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray bytes = piece.toUtf8();
        const bool plain = hostPlainText(piece);
        FileNode* next = nullptr;
        for (FileNode* child : at->children()) {
            if (child->isSynthetic())
                continue;
            const bool same = plain ? child->nameBytes() == std::string_view(bytes.constData(), size_t(bytes.size()))
                                    : child->name() == piece;
            if (!same)
                continue;
            if (next)
                return nullptr;  // two names read alike: neither is meant for sure
            next = child;
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

}  // namespace

// A leading tilde is expanded first. Nothing is found before a scan, and a path outside the
// scanned tree has no node, which limits what the lookups built on this can reach.
FileNode* AddonHost::nodeAt(const QString& path) const
{
    if (!app || !app->root())
        return nullptr;
    return hostNodeAt(app->root(), Fmt::expandTilde(path));
}

QVariant AddonHost::itemAt(const QString& path) const
{
    FileNode* node = nodeAt(path);
    return node ? QVariant(addonItemObject(node)) : QVariant();
}

QVariantList AddonHost::childrenOf(const QString& path) const
{
    QVariantList out;
    if (FileNode* node = nodeAt(path))
        for (FileNode* child : node->children())
            if (!child->isSynthetic())
                out << addonItemObject(child);
    return out;
}

QVariantList AddonHost::findItems(const QVariantMap& options) const
{
    QVariantList found;
    if (!app || !app->root())
        return found;
    const std::optional<QString> name = hostText(options, "name");
    const std::optional<QString> pathPattern = hostText(options, "path");
    const std::optional<QString> under = hostText(options, "under");
    const std::optional<QString> kind = hostText(options, "kind");
    const qint64 minSize = hostWholeNumber(options.value(QStringLiteral("minSize"))).value_or(0);
    const qint64 limit = hostWholeNumber(options.value(QStringLiteral("limit"))).value_or(500);
    std::optional<double> cutoff;
    const QVariant days = options.value(QStringLiteral("olderThanDays"));
    if (days.typeId() == QMetaType::Double && !std::isnan(days.toDouble()))
        cutoff = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - days.toDouble() * 86400.0;
    if (limit <= 0)
        return found;

    FileNode* start = under ? nodeAt(*under) : nullptr;
    if (!start)
        start = app->root();
    const std::optional<platform::WildcardPattern> namePat =
        name ? std::optional(platform::WildcardPattern(name->toUtf8(), true)) : std::nullopt;
    const std::optional<platform::WildcardPattern> pathPat =
        pathPattern ? std::optional(platform::WildcardPattern(Fmt::expandTilde(*pathPattern).toUtf8(), false))
                    : std::nullopt;
    // Any kind other than "folder" means not a folder. Packages count as such, though the walk
    // still goes into them.
    const bool foldersOnly = kind && *kind == QLatin1String("folder");

    // One walker per top folder: the path is spelled out only when a path
    // pattern needs it, and each walker keeps at most `limit` hits.
    struct FindWalk {
        // These refer to locals of findItems, so the walkers share one set of patterns and none
        // may outlive the call; blockingMap below sees to that.
        const std::optional<platform::WildcardPattern>& namePat;
        const std::optional<platform::WildcardPattern>& pathPat;
        const std::optional<QString>& kind;
        bool foldersOnly;
        qint64 minSize;
        size_t limit;
        std::optional<double> cutoff;
        std::string path;
        std::vector<const FileNode*> hits;

        // Expects path to end with this child already when there is a path pattern, so enter must
        // come first. The age test is strict: an item changed exactly at the cutoff is left out.
        bool taken(const FileNode* child) const
        {
            const bool folder = child->isDirectory() && !child->isPackage();
            if (kind && folder != foldersOnly)
                return false;
            if (namePat && !namePat->matches(child->nameBytes()))
                return false;
            if (pathPat && !pathPat->matches(path))
                return false;
            return !cutoff || child->mtime < *cutoff;
        }
        void enter(const FileNode* child)
        {
            if (pathPat) {
                if (path.empty() || path.back() != '/')
                    path += '/';
                path.append(child->nameBytes());
            }
        }
        // Children come largest first, so the first one under `minSize` ends its folder.
        void below(const FileNode* node)
        {
            for (const FileNode* child : node->children()) {
                if (child->isSynthetic())
                    continue;
                // With minSize 1000 and sizes 5000, 1200, 900 and 800, the third child ends the
                // folder and the fourth is never looked at.
                if (hits.size() >= limit || child->size < minSize)
                    break;
                const size_t len = path.size();
                enter(child);
                // A folder is recorded ahead of its contents, the order the joining step below
                // depends on.
                if (taken(child))
                    hits.push_back(child);
                if (child->isDirectory())
                    below(child);
                path.resize(len);
            }
        }
    };
    const FindWalk blank{namePat, pathPat, kind, foldersOnly, minSize, size_t(limit), cutoff, {}, {}};
    const std::string startPath = pathPat ? start->pathBytes().toStdString() : std::string();

    // The start's own children in walk order, then the folders among them
    // walked side by side (the call blocks the main thread): joining each
    // child's hit with its folder's hits gives exactly one walk's order.
    std::vector<const FileNode*> tops;
    for (const FileNode* child : start->children()) {
        if (child->isSynthetic())
            continue;
        if (child->size < minSize)
            break;
        tops.push_back(child);
    }
    std::vector<FindWalk> walks(tops.size(), blank);
    // Not a vector of bool, which packs neighbours into shared bytes: the threads write their
    // slots at the same time. Each task touches only its own index here and in walks, so no lock
    // is needed.
    std::vector<char> topTaken(tops.size(), 0);
    std::vector<size_t> order(tops.size());
    for (size_t i = 0; i < tops.size(); ++i)
        order[i] = i;
    QtConcurrent::blockingMap(order, [&](size_t i) {
        FindWalk& w = walks[i];
        w.path = startPath;
        w.enter(tops[i]);
        topTaken[i] = w.taken(tops[i]);
        if (tops[i]->isDirectory())
            w.below(tops[i]);
    });
    // Each walk stops at the limit by itself, so together they can hold more. With limit 3, a
    // first top that matches and has two hits fills the result, and the second top adds nothing.
    for (size_t i = 0; i < tops.size() && found.size() < limit; ++i) {
        if (topTaken[i])
            found << addonItemObject(tops[i]);
        for (const FileNode* hit : walks[i].hits) {
            if (found.size() >= limit)
                break;
            found << addonItemObject(hit);
        }
    }
    return found;
}

void AddonHost::revealPath(const QString& path)
{
    if (FileNode* node = nodeAt(path))
        app->reveal(node);
}

void AddonHost::suggestFrom(const QVariantMap& s, const QString& addonID, const QString& addonName)
{
    const std::optional<QString> pathText = hostText(s, "path");
    if (!app || !pathText)
        return;
    const QString path = Fmt::expandTilde(*pathText);
    FileNode* node = nodeAt(path);
    if (!node)
        return;
    Suggestion sg;
    sg.id = QUuid::createUuid();
    sg.node = node;
    sg.tree = app->tree();
    // Only the exact word gives Safe; anything else, a missing verdict included, becomes Caution.
    sg.verdict = hostText(s, "verdict") == QStringLiteral("safe") ? Verdict::Safe : Verdict::Caution;
    // Only the two Trash actions are an add-on's to ask for; the cleaner's rules then have their say.
    const QString action = hostText(s, "action").value_or(QStringLiteral("trash"));
    sg.action = Cleaner::validated(action == QLatin1String("trash_contents") ? CleanAction::TrashContents
                                                                               : CleanAction::Trash,
                                   path);
    sg.title = hostText(s, "title").value_or(node->name());
    sg.reason = QStringLiteral("From \u201c") + addonName + QStringLiteral("\u201d: ")
        + hostText(s, "reason").value_or(QString());
    sg.source = Suggestion::Source::Addon;
    sg.addonID = addonID;
    AdvisorState& advisor = app->advisor();
    // One suggestion per node: whichever is there first stays, whoever made it, so an add-on can't
    // replace another's.
    for (const Suggestion& existing : std::as_const(advisor.baseSuggestions))
        if (existing.node == node)
            return;
    advisor.baseSuggestions << sg;
    advisor.recompute(false);
}

// Finds the nodes, queues one question for them and asks for the cleaning only after a yes. Paths
// without a node are left out and duplicates count once; when nothing is left, no question
// appears.
void AddonHost::requestTrash(const QStringList& paths, const QString& addonID, const QString& addonName)
{
    // The items are held as the nodes found now: what the person approves
    // is what goes, by its exact bytes and identity, never a path read
    // again from text.
    QList<FileNode*> nodes;
    QStringList found;
    for (const QString& p : paths)
        if (FileNode* node = nodeAt(p)) {
            if (nodes.contains(node))
                continue;
            nodes << node;
            found << node->path();
        }
    if (found.isEmpty())
        return;
    const QString firstName = nodes.first()->name();
    AddonApproval request;
    request.addonID = addonID;
    request.addonName = addonName;
    request.title = found.size() == 1
        ? QStringLiteral("Move \u201c") + firstName + QStringLiteral("\u201d to the Trash?")
        : QStringLiteral("Move %1 items to the Trash?").arg(found.size());
    QStringList shown;
    for (const QString& p : found)
        shown << Fmt::tilde(p);
    request.detail = shown.join(QLatin1Char('\n'));
    // The host may be gone when the answer comes, so the callback holds a pointer that turns null
    // with it.
    QPointer<AddonHost> self = this;
    const TreeHandle tree = app->tree();  // keeps the nodes' memory while the question waits
    request.decide = [self, nodes, tree, addonID](bool allowed) {
        if (!self || !self->app)
            return;
        // The tab that asked rendered while the question was open: it shows
        // the outcome only once the answer has been acted on.
        if (allowed) {
            QList<TrashState::CleanRequest> items;
            // The handle keeps the nodes' memory, not their place in the tree: an item that left
            // the tree while the question waited is skipped.
            for (FileNode* node : nodes)
                if (self->app->isInTree(node))
                    items.append({node, CleanAction::Trash, node->name()});
            if (!items.isEmpty())
                self->app->trash().requestClean(items, PendingClean::Origin::DeleteList);
        }
        self->renderWhenSettled(addonID);
    };
    enqueueApproval(request);
}

void AddonHost::renderTabsOf(const QString& addonID)
{
    // The colon keeps ids apart: "old:" doesn't match "old-screenshots:shots".
    const QString prefix = addonID + QLatin1Char(':');
    const QList<AddonTab> tabs = m_tabs;
    for (const AddonTab& t : tabs)
        if (t.key.startsWith(prefix))
            renderTab(t.key);
}

// Renders the add-on's tabs at once when no cleaning runs or waits; otherwise it listens until the
// queue is done, then renders a single time and disconnects.
void AddonHost::renderWhenSettled(const QString& addonID)
{
    const auto settled = [this] { return !app || (!app->trash().cleaning() && app->trash().trashQueue.isEmpty()); };
    if (settled()) {
        renderTabsOf(addonID);
        return;
    }
    auto link = std::make_shared<QMetaObject::Connection>();
    *link = connect(app, &StateNotifier::changed, this, [this, addonID, settled, link](const StateValueBase* which) {
        // Other state values raise this signal too, so only a change of cleaning counts, and while
        // the queue still holds work the wait goes on.
        if (!app || which != &app->trash().cleaning || !settled())
            return;
        disconnect(*link);
        renderTabsOf(addonID);
    });
}

// Unlike requestTrash this goes by text and needs no scanned node. A refusal is written to the
// add-on's log and no question is asked.
void AddonHost::requestKeepSmall(const QString& path, qint64 limit, const QString& addonID, const QString& addonName)
{
    const QString name = QFileInfo(path).fileName();
    std::optional<QString> refusal;
    // Checked before cleanPath, which doesn't make a path absolute: "logs/a.log" and "~/a.log" are
    // both refused here.
    if (!QDir::isAbsolutePath(path))
        refusal = QStringLiteral("the path isn't a full path.");
    else
        refusal = Cleaner::blockedReason(QDir::cleanPath(path), true);
    // A guard keeps its file by text: a name that text can't spell exactly
    // (not UTF-8), or one that reads like a neighbour's, would send the
    // hourly cut to another file.
    if (!refusal && !hostPlainText(path)) {
        const std::optional<QByteArray> exact = platform::scriptPathBytes(QDir::cleanPath(path));
        // A name that really contains U+FFFD passes, because its exact bytes equal the UTF-8 form
        // of the text; one that only reads that way doesn't.
        if (!exact || *exact != QDir::cleanPath(path).toUtf8())
            refusal = QStringLiteral("its name can't be told apart from another file's.");
    }
    if (refusal) {
        appendLog(addonID, QStringLiteral("Korvane won't keep \u201c") + name + QStringLiteral("\u201d small: ") + *refusal);
        return;
    }
    AddonApproval request;
    request.addonID = addonID;
    request.addonName = addonName;
    request.title = QStringLiteral("Keep \u201c") + name + QStringLiteral("\u201d under ") + Fmt::bytes(limit)
        + QLatin1Char('?');
    request.detail = Fmt::tilde(path)
        + QStringLiteral("\n\nKorvane will cut the oldest part of it every hour; what is cut can't be put back.");
    QPointer<AddonHost> self = this;
    const QString clean = QDir::cleanPath(path);
    request.decide = [self, clean, limit](bool allowed) {
        if (!allowed || !self || !self->app)
            return;
        if (self->app->services().addSizeGuard)
            self->app->services().addSizeGuard(clean, limit);
        else
            self->app->guards().addGuard(clean, limit);
    };
    enqueueApproval(request);
}

void AddonHost::notifyFrom(const QString& addonID, const QString& title, const QString& body)
{
    if (!app)
        return;
    const std::shared_ptr<platform::DesktopNotifications>& n = app->services().notifications;
    if (n && n->isAllowed())
        n->post(QStringLiteral("addon-") + addonID, title, body, QStringLiteral("open-results"));
}

// Passes one question to the AI and reports through done. The early exits call done themselves, so
// the caller isn't left waiting, and an error while making the backend becomes a sentence instead
// of leaving this method.
void AddonHost::askAI(const QString& question, const QString& addonName,
                      std::function<void(bool ok, const QString&)> done)
{
    if (!app) {
        done(true, QString());
        return;
    }
    std::unique_ptr<AIBackend> backend;
    try {
        backend = aiBackend();
    } catch (...) {
        done(false, describeAIFailure(std::current_exception()));
        return;
    }
    if (!backend) {
        done(false, QStringLiteral("No AI is set up."));
        return;
    }
    QFuture<QByteArray> answer =
        backend->complete(AddonAI::askSystem(addonName), question, AddonAI::askSchema(), QStringLiteral("low"));
    watchAnswer(
        this, answer,
        [done](const QByteArray& bytes) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
            if (error.error != QJsonParseError::NoError) {
                done(false, error.errorString());
                return;
            }
            // Valid JSON of another shape, such as an array or an object without a text answer,
            // counts as success with empty text.
            const QJsonValue text = doc.object().value(QStringLiteral("answer"));
            done(true, text.isString() ? text.toString() : QString());
        },
        [done](const QString& failure) { done(false, failure); });
}

}  // namespace korvane

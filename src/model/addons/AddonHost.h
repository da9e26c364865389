#pragma once
// The one object through which the application meets JavaScript add-ons:
// every saved add-on, one runtime per running add-on, the tabs and menu
// items running add-ons added, each add-on's activity log, the requests
// waiting for the person's consent, and the chart colours add-ons chose. It
// watches the folders of add-ons edited outside and reloads them. Main
// thread only; runtimes reach it through posts to the main thread.
#include "model/addons/Addon.h"
#include "model/addons/AddonTypes.h"
#include "model/scan/ScanTree.h"

#include <QColor>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace korvane {

class AIBackend;
class AddonRuntime;
class AppState;
class SunburstLayout;
struct AddonHostLink;

class AddonHost : public QObject {
    Q_OBJECT
public:
    // Makes the host and loads every saved add-on file; starts none.
    explicit AddonHost(QObject* parent = nullptr);
    ~AddonHost() override;

    QPointer<AppState> app;  // weak link back to the state object
    // The AI connection of add-on questions; unset: the state's services'
    // own (none when they have none).
    std::function<std::unique_ptr<AIBackend>()> makeBackend;
    // A connection for one add-on request by that rule; null when none is set up.
    std::unique_ptr<AIBackend> aiBackend() const;
    // Makes an add-on's runtime; unset: AddonRuntime::make (the script
    // module). Throws platform::ModuleMissing when the engine can't load.
    std::function<std::unique_ptr<AddonRuntime>(const Addon&, std::shared_ptr<AddonHostLink>)> makeRuntime;

    const QList<Addon>& addons() const { return m_addons; }
    const QList<AddonTab>& tabs() const { return m_tabs; }
    const QList<AddonMenuItem>& menuItems() const { return m_menuItems; }
    QStringList log(const QString& addonID) const { return m_logs.value(addonID); }
    int colorVersion() const { return m_colorVersion; }
    const QHash<const FileNode*, QColor>& colorOverrides() const { return m_colorOverrides; }
    // Whether the add-on runs now.
    bool isRunning(const QString& addonID) const;

    // ---- Lifecycle ----
    // Starts every enabled add-on and the check of live-edited folders.
    void startEnabled();
    void install(const Addon& addon);
    void update(const Addon& addon);
    void remove(const QString& addonID);
    void setEnabled(const QString& addonID, bool on);
    // Exports the add-on to its editable folder and watches it; the folder's
    // path, or nothing with the sentence in *error.
    std::optional<QString> editAsFolder(const Addon& addon, QString* error);
    // Lines longer than kLogLineChars are cut to that length, a marker with
    // the full length included (cutLogLine): the log keeps a bounded number
    // of bounded lines, whatever a script writes.
    void appendLog(const QString& addonID, const QString& line);
    static constexpr qsizetype kLogLineChars = 2000;
    static QString cutLogLine(const QString& line);
    // One look at every live-edited folder (the poll runs it every 2 seconds).
    void checkDevFolders();
    // Ends every add-on's running call and thread; waits at most `ms` in
    // all. True when every add-on thread has ended.
    bool shutDown(int ms = 2000);

    // ---- Scan, tabs and menus ----
    // Sends the "scan" event with the new root to every running add-on.
    void scanFinished(FileNode* root, const TreeHandle& tree);
    void renderTab(const QString& key);
    void click(const QString& action, const QString& tabKey);
    void addTab(const AddonTab& tab);
    void setTabContent(const QString& key, const std::optional<AddonNode>& content);
    void runMenu(const AddonMenuItem& item, FileNode* node);

    // ---- Chart colours ----
    // Asks the colourising add-ons for colours of a fresh layout, unless the
    // last request was for the same focus and tree version. Returns whether
    // a request went out.
    bool requestColors(const SunburstLayout& layout, const FileNode* focus, int treeVersion);
    void invalidateColors();

    // ---- Consent ----
    // The request at the head of the queue, shown by the approval sheet.
    const std::optional<AddonApproval>& approval() const { return m_head; }
    const QList<AddonApproval>& approvals() const { return m_approvals; }
    void enqueueApproval(const AddonApproval& request);
    void enqueueApprovalFrom(const QString& addonID, const void* runtime, const AddonApproval& request);
    // Answers the request with that id, once; later answers do nothing.
    void decide(const QUuid& id, bool allowed);
    // The sheet closed without an answer: the head request is refused.
    void refuseApproval();

    // ---- Services to scripts (called on the main thread for a runtime) ----
    QVariantList findItems(const QVariantMap& options) const;
    QVariant itemAt(const QString& path) const;
    QVariantList childrenOf(const QString& path) const;
    void revealPath(const QString& path);
    void suggestFrom(const QVariantMap& suggestion, const QString& addonID, const QString& addonName);
    void requestTrash(const QStringList& paths, const QString& addonID, const QString& addonName);
    void requestKeepSmall(const QString& path, qint64 limit, const QString& addonID, const QString& addonName);
    void notifyFrom(const QString& addonID, const QString& title, const QString& body);
    void askAI(const QString& question, const QString& addonName, std::function<void(bool ok, const QString&)> done);

    // ---- Making and reviewing with the AI (AddonHostAI.cpp) ----
    // Each makes a fresh AI connection at the call and changes nothing of the
    // host. Both finish on the main thread; failures (no connection, the
    // request, an unreadable answer) arrive as exceptions in the future
    // (describeAIFailure gives the sentence).
    struct Generated {
        Addon addon;  // off, no review, version one above `current`'s (1 when new)
        QString reply;
    };
    // A new add-on from the wish, or a new version of `current`; `history`
    // is the person's earlier wishes, oldest first.
    QFuture<Generated> generate(const QString& wish, const std::optional<Addon>& current, const QStringList& history);
    // The AI's plain-words review of the add-on's code, stamped with its codeHash.
    QFuture<AddonReview> review(const Addon& addon);
    // From a runtime: dropped unless `runtime` is the add-on's current one.
    void addTabFrom(const QString& addonID, const void* runtime, const AddonTab& tab);
    void setTabContentFrom(const QString& addonID, const void* runtime, const QString& key,
                           const std::optional<AddonNode>& content);
    void appendMenuItemFrom(const QString& addonID, const void* runtime, const AddonMenuItem& item);
    // Colours of one runtime's report, dropped when made before the last invalidateColors().
    void mergeColors(quint64 generation, const QHash<const FileNode*, QString>& answer);
    // Colours merged as they are (invalid ones skipped); colorVersion rises.
    void mergeColors(const QHash<const FileNode*, QColor>& answer);

    // "#rrggbb" (spaces around, one "#" optional) as a colour, else nothing.
    static std::optional<QColor> colorFromHex(const QString& text);

Q_SIGNALS:
    void addonsChanged();
    void logsChanged(const QString& addonID);
    void colorsChanged();  // colorVersion rose
    void tabsChanged();
    void approvalChanged();
    void menuItemsChanged();

private:
    void start(const Addon& addon);
    void stop(const QString& addonID);
    bool isCurrent(const QString& addonID, const void* runtime) const;
    void saveAt(qsizetype index);
    void headChanged();
    QVariantMap scanPayload(FileNode* root) const;
    FileNode* nodeAt(const QString& path) const;
    // Renders the add-on's tabs again once its request has run: at once when
    // nothing is being cleaned, else when the cleaning (and the Trash queue
    // it works through) is over, so the tabs list what is left.
    void renderWhenSettled(const QString& addonID);
    void renderTabsOf(const QString& addonID);

    QList<Addon> m_addons;
    QList<AddonTab> m_tabs;
    QList<AddonMenuItem> m_menuItems;
    QHash<QString, QStringList> m_logs;
    QList<AddonApproval> m_approvals;
    std::optional<AddonApproval> m_head;
    int m_colorVersion = 0;
    quint64 m_colorGeneration = 0;
    QHash<const FileNode*, QColor> m_colorOverrides;
    std::optional<std::pair<const FileNode*, int>> m_colorKey;
    std::map<QString, std::unique_ptr<AddonRuntime>> m_runtimes;
    std::vector<std::unique_ptr<AddonRuntime>> m_retired;
    std::shared_ptr<AddonHostLink> m_link;
    QHash<QString, QDateTime> m_devStamps;
    QTimer* m_poll = nullptr;
};

}  // namespace korvane

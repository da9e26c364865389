/*
 * Runs the chat that writes an add-on: send asks the host for a version, then for a review of it,
 * and answered adds the result to the conversation. The conversation lives in a shared State that
 * the pending callbacks hold too, so an answer still arrives after the chat object is gone. Once a
 * version is installed, installedID links the chat to that copy, and later answers with the same
 * id replace it. While `working` is set no second request can start.
 */
#include "views/addons/MakeAddonModel.h"

#include "ai/AIError.h"
#include "model/addons/AddonHost.h"

#include <QFutureWatcher>
#include <QPointer>

namespace korvane {

namespace {

// Returns a copy, so the caller may change it or install over the original without touching the
// host's list.
std::optional<Addon> makeAddonInstalled(const AddonHost& host, const QString& id)
{
    for (const Addon& a : host.addons())
        if (a.id == id)
            return a;
    return std::nullopt;
}

// Runs `done` with the finished future on the host's thread; the watcher
// belongs to the host, so it outlives the chat.
template <typename T, typename Done>
void makeAddonWatch(AddonHost& host, QFuture<T> future, Done done)
{
    auto* watcher = new QFutureWatcher<T>(&host);
    // Connected before setFuture, so a future that has already finished is still reported. If the
    // host is destroyed first, the watcher goes with it and `done` does not run.
    QObject::connect(watcher, &QFutureWatcherBase::finished, &host, [watcher, done]() mutable {
        watcher->deleteLater();
        done(watcher->future());
    });
    watcher->setFuture(future);
}

}  // namespace

MakeAddonModel::MakeAddonModel(AddonHost& host, std::optional<Addon> current, std::function<void(const QString&)> done,
                               QObject* parent)
    : QObject(parent), m_host(host), m_current(std::move(current)), m_done(std::move(done))
{
}

QString MakeAddonModel::title() const
{
    return m_current ? QStringLiteral("Change \u201c") + m_current->name + QStringLiteral("\u201d")
                     : QStringLiteral("Build an add-on");
}

QString MakeAddonModel::subtitle()
{
    return QStringLiteral("Chat with the AI. Each answer is a new version you can try right away, then keep improving.");
}

QString MakeAddonModel::placeholder() const
{
    return m_state->messages.isEmpty()
        ? QStringLiteral("Describe what you'd like Korvane to do. Take as many lines as you need.")
        : QStringLiteral("What should change? E.g. \u201cthe list is empty\u201d, \u201calso include screen "
                         "recordings\u201d, \u201cshow sizes in GB\u201d");
}

const QStringList& MakeAddonModel::ideas()
{
    static const QStringList list{
        QStringLiteral("Color the chart by how old files are"),
        QStringLiteral("Suggest removing Unity project caches I haven't opened in 3 months"),
        QStringLiteral("Add a tab listing my screenshots older than 30 days with a button to trash them"),
        QStringLiteral("Every scan, tell me which of my Xcode projects take the most space and when I last opened them"),
    };
    return list;
}

// Only the person's own messages, oldest first; answers and error notes are left out.
QStringList MakeAddonModel::history() const
{
    QStringList out;
    for (const Message& m : m_state->messages)
        if (m.fromYou)
            out << m.text;
    return out;
}

void MakeAddonModel::setDraft(const QString& text)
{
    // Stops a text field that writes its text back on draftChanged from going round in circles.
    if (m_draft == text)
        return;
    m_draft = text;
    Q_EMIT draftChanged();
}

bool MakeAddonModel::canSend() const
{
    return !m_draft.trimmed().isEmpty() && !m_state->working;
}

// Compares version numbers. After answers with versions 1 and 2 only the message holding 2 is the
// latest; messages without a version, such as error notes, never are.
bool MakeAddonModel::isLatest(const Message& message) const
{
    return message.version && m_state->latest && message.version->version == m_state->latest->version;
}

void MakeAddonModel::send()
{
    const QString wish = m_draft.trimmed();
    if (wish.isEmpty() || m_state->working)
        return;
    Message mine;
    mine.fromYou = true;
    mine.text = wish;
    m_state->messages.append(mine);
    m_draft.clear();
    // Set before the signals go out, so a listener that asks canSend() already gets false.
    m_state->working = true;
    Q_EMIT draftChanged();
    Q_EMIT changed();

    // The base: the installed copy (it may have changed meanwhile), else the
    // newest version, else the add-on being changed.
    std::optional<Addon> base;
    if (m_state->installedID)
        base = makeAddonInstalled(m_host, *m_state->installedID);
    if (!base)
        base = m_state->latest;
    if (!base)
        base = m_current;
    // The wish was added to the messages above, so it is the last entry here, and it is passed on
    // its own. With the wishes "a" and then "b", the host gets "b" and the earlier list ["a"].
    QStringList earlier = history();
    earlier.removeLast();

    // The callbacks hold the state itself but only a guarded pointer to the chat, which may be
    // closed before the answer comes.
    std::shared_ptr<State> state = m_state;
    QPointer<MakeAddonModel> chat(this);
    AddonHost& host = m_host;
    QPointer<AddonHost> hostAlive(&m_host);
    makeAddonWatch(host, host.generate(wish, base, earlier), [state, chat, hostAlive](QFuture<AddonHost::Generated> f) {
        // Frees the conversation for the next wish even when the chat has gone; only the signal
        // needs the chat.
        auto finish = [state, chat] {
            state->working = false;
            if (chat)
                Q_EMIT chat->changed();
        };
        AddonHost::Generated made;
        try {
            // result() throws again what the generation threw. The failure becomes a message in
            // the chat, and the latest version stays the base for the next try.
            made = f.result();
        } catch (...) {
            Message note;
            note.text = QStringLiteral("Something went wrong: ") + describeAIFailure(std::current_exception());
            state->messages.append(note);
            finish();
            return;
        }
        if (!hostAlive)
            return;
        // The review is part of the card when it can be made.
        makeAddonWatch(*hostAlive, hostAlive->review(made.addon),
                       [state, chat, hostAlive, made, finish](QFuture<AddonReview> r) {
                           Addon version = made.addon;
                           try {
                               // Asking a future without a result for one is not allowed. When
                               // there is none, or it throws, the version goes on with the review
                               // it already had.
                               if (r.resultCount() > 0)
                                   version.review = r.result();
                           } catch (...) {
                           }
                           if (hostAlive)
                               answered(*hostAlive, state, version, made.reply);
                           finish();
                       });
    });
}

// Works on the state and the host alone, so an installed add-on is updated even after its chat was
// closed.
void MakeAddonModel::answered(AddonHost& host, const std::shared_ptr<State>& state, const Addon& version,
                              const QString& reply)
{
    state->latest = version;
    Message answer;
    answer.text = reply;
    answer.version = version;
    state->messages.append(answer);
    // Before the first install, or when the version has another id, the answer is only shown in
    // the chat.
    if (!state->installedID || *state->installedID != version.id)
        return;
    const std::optional<Addon> installed = makeAddonInstalled(host, version.id);
    if (!installed)
        return;  // removed meanwhile: not brought back
    Addon copy = version;
    // One permission the installed copy lacks is enough: if that copy has one and the new version
    // asks for the same and a second, this turns false and the version is stored turned off.
    bool noNewPermission = true;
    for (AddonPermission p : version.permissions)
        noNewPermission = noNewPermission && installed->permissions.contains(p);
    // Turning an add-on on always asks first: a new version stays on only
    // when the person already agreed to all it may do and its review says
    // nothing worse.
    const bool reviewedNoWorse = version.reviewIsCurrent() && version.review->matchesDescription
        && version.risk() <= installed->risk();
    // An add-on that was off stays off. Without a current review the new version is turned off
    // too, even if it asks for nothing new.
    copy.enabled = installed->enabled && noNewPermission && reviewedNoWorse;
    // The folder belongs to the installed copy and is carried over, then given the new version
    // below; otherwise the update would lose the link to it.
    copy.devPath = installed->devPath;
    host.install(copy);
    if (copy.devPath) {
        QString ignored;
        host.editAsFolder(copy, &ignored);
    }
}

// Remembers the id so that later wishes start from the installed copy and later answers update it.
// The callback comes last, when the state is already written, as it may lead to the chat being
// closed.
void MakeAddonModel::install(const Addon& version, bool on)
{
    Addon copy = version;
    copy.enabled = on;
    m_host.install(copy);
    m_state->installedID = copy.id;
    Q_EMIT changed();
    if (m_done)
        m_done(copy.id);
}

// Prefers the installed copy, which may differ from the version in the chat. If there is none,
// because nothing was installed or it was removed, the newest version or else the add-on being
// changed is installed first. With neither, nothing happens and the result is null.
std::optional<QString> MakeAddonModel::editInFolder()
{
    std::optional<QString> id = m_state->installedID;
    if (!id && m_current)
        id = m_current->id;
    QString ignored;
    if (id) {
        if (const auto installed = makeAddonInstalled(m_host, *id))
            return m_host.editAsFolder(*installed, &ignored);
    }
    const std::optional<Addon> shown = m_state->latest ? m_state->latest : m_current;
    if (!shown)
        return std::nullopt;
    m_host.install(*shown);
    m_state->installedID = shown->id;
    Q_EMIT changed();
    return m_host.editAsFolder(*shown, &ignored);
}

}  // namespace korvane

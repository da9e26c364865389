#pragma once
// The make-an-add-on chat without its widgets: the conversation (view state
// only), the draft, sending a wish to the AI, each answer's version with its
// review, installing a version, and handing the add-on to an editable
// folder. A request runs to its end even when the sheet has closed: once a
// version was installed from the chat, every later answer replaces it.
// Main thread only.
#include "model/addons/Addon.h"

#include <QObject>
#include <QUuid>
#include <memory>
#include <optional>

namespace korvane {

class AddonHost;

class MakeAddonModel : public QObject {
    Q_OBJECT
public:
    struct Message {
        QUuid id = QUuid::createUuid();
        bool fromYou = false;
        QString text;
        std::optional<Addon> version;
    };

    // `current`: the add-on to change; none for a new one. `done` is told
    // the identifier of each version installed from a card.
    MakeAddonModel(AddonHost& host, std::optional<Addon> current, std::function<void(const QString&)> done,
                   QObject* parent = nullptr);

    QString title() const;
    static QString subtitle();
    QString placeholder() const;
    static const QStringList& ideas();

    const QList<Message>& messages() const { return m_state->messages; }
    bool working() const { return m_state->working; }
    const std::optional<Addon>& latest() const { return m_state->latest; }
    const std::optional<QString>& installedID() const { return m_state->installedID; }
    const std::optional<Addon>& current() const { return m_current; }
    // Every wish of the person, in order.
    QStringList history() const;

    const QString& draft() const { return m_draft; }
    void setDraft(const QString& text);
    bool canSend() const;
    // Sends the trimmed draft as the next wish (nothing when empty or working).
    void send();
    // Whether this message carries the newest version (same version number).
    bool isLatest(const Message& message) const;
    // A card's "Install" (off) and "Install & Try It" (on).
    void install(const Addon& version, bool on);

    // "Edit in Claude Code…" is offered while there is an add-on to show.
    bool canEditInFolder() const { return m_state->latest || m_current; }
    // Hands the shown add-on to its editable folder (installing it first,
    // off, when the chat installed nothing yet); the folder, or none.
    std::optional<QString> editInFolder();

Q_SIGNALS:
    void changed();
    void draftChanged();

private:
    struct State {
        QList<Message> messages;
        bool working = false;
        std::optional<Addon> latest;
        std::optional<QString> installedID;
    };
    static void answered(AddonHost& host, const std::shared_ptr<State>& state, const Addon& version,
                         const QString& reply);

    AddonHost& m_host;
    std::optional<Addon> m_current;
    std::function<void(const QString&)> m_done;
    QString m_draft;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace korvane

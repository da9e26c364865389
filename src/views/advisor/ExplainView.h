#pragma once
// "What is this?" for one item of the scan: the item's icon, title and size,
// then by its explanation's state a progress line, "Couldn't get an answer."
// with "Try again", or the answer (verdict badge, what it is, why it is
// here, what deleting it does, how to free it safely with an "Open <app>"
// button, "Keep it from coming back", the Thunderbird box for a Trash or
// Junk folder, the item's action buttons and details for experts). Asks for
// the explanation when shown and starts the probes the prevention needs (is
// the file text, may the folder be guarded, which setting change); redraws
// from the advisor's explanations, so a late answer lands here. The probes'
// answers, "Copied", a hand-off failure and the Thunderbird box's state live
// as long as the view: each popover starts afresh. Shown in a popover by its
// callers; main thread only.
#include "model/guards/SettingChange.h"
#include "model/state/StateTypes.h"

#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class FileNode;

namespace MailAccounts {
struct Mailbox;
enum class Kind;
}  // namespace MailAccounts

// The Thunderbird box's words for a Trash or Junk folder: the command that
// empties it and, by whether the client opened on it (not yet asked,
// selected, or not selected: Thunderbird cannot be told which folder), what
// to do there.
namespace MailEraseText {
QString command(MailAccounts::Kind kind);
QString text(MailAccounts::Kind kind, std::optional<bool> opened);
}  // namespace MailEraseText

class ExplainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    // The outside world the view's buttons reach; tests replace them.
    struct Hooks {
        // Starts Claude Code on the request; the failure's sentence.
        std::function<std::optional<QString>(const QString& prompt, const QString& claudePath)> handoff;
        // Opens the mail client on a mailbox; whether the mailbox is selected.
        std::function<bool(const MailAccounts::Mailbox&)> showMailbox;
        // Puts the request on the clipboard.
        std::function<void(const QString&)> copy;
    };

    ExplainView(AppState& app, FileNode* node, QWidget* parent = nullptr);

    void setHooks(Hooks hooks);
    // The probes answered so far (false until they answer).
    bool textLike() const { return m_textLike; }
    bool folderOK() const { return m_folderOK; }
    // A shown button by its text (tests and automation).
    QPushButton* button(const QString& text) const;

Q_SIGNALS:
    // The view's own "close the popover" (an app was opened, a fix handed on).
    void dismissRequested();
    // A probe (text, folder, setting) answered.
    void probed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void rebuildSoon();
    void startProbes();
    void askSetting(const std::shared_ptr<const Explanation>& e);
    QWidget* preventionSection(const Explanation& e, QWidget* host);
    QWidget* mailBox(const MailAccounts::Mailbox& box, MailAccounts::Kind kind, QWidget* host);

    AppState& m_app;
    FileNode* m_node;
    Hooks m_hooks;
    QVBoxLayout* m_content = nullptr;
    std::optional<ExplainState> m_shown;
    bool m_asked = false;
    bool m_rebuildQueued = false;
    // View-local state of one popover.
    bool m_textLike = false;
    bool m_folderOK = false;
    bool m_copied = false;
    std::optional<QString> m_handoffError;
    std::optional<bool> m_mailOpened;
    // The setting change for the answer it was asked for.
    std::shared_ptr<const Explanation> m_settingFor;
    std::optional<SettingChange> m_setting;
};

}  // namespace korvane

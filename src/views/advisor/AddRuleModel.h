#pragma once
// The add-rule sheet's state and decisions without widgets: the typed
// sentence, the request under way, the AI's reading and the last error;
// what the preview says, whether a rule may be saved, and the primary
// button. An edit or an example clears the reading, so an edited sentence
// is read again before it can be saved. Main thread only.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/cleanup/UserRule.h"

#include <QHash>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace korvane {

class FileNode;

class AddRuleModel : public QObject {
    Q_OBJECT
public:
    // Reads a sentence as a rule (the advisor's parseRule).
    using Parse = std::function<QFuture<ParsedRule>(const QString& sentence)>;

    static const QStringList& examples();

    explicit AddRuleModel(Parse parse, QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // An example: the text becomes it and the reading goes.
    void pickExample(const QString& example);
    bool working() const { return m_working; }
    const std::optional<ParsedRule>& parsed() const { return m_parsed; }
    const std::optional<QString>& error() const { return m_error; }

    // Sends the trimmed sentence; nothing when it is empty or a request runs.
    void make();

    // The orange line instead of a preview: the AI's problem, or the
    // too-broad refusal; nothing otherwise.
    std::optional<QString> problem() const;
    bool canSave() const;
    // "Save rule", "Make rule" or "Thinking…".
    QString primaryText() const;
    bool primaryEnabled() const;
    // The rule to save (new id, age not below 0); nothing unless canSave().
    std::optional<UserRule> rule() const;

    // The preview's "Applies to: " line.
    static QString appliesTo(const ParsedRule& parsed);
    // The matches line of a clean rule under a scan root; nothing for a keep
    // rule or without a root. `flagged` is the Clean Up list's marks (the
    // advisor's `flagged`): a rule doesn't tick what is marked to keep, so
    // the line promises the tick only for the rest.
    static std::optional<QString> matchesLine(const ParsedRule& parsed, FileNode* root,
                                              const QHash<FileNode*, Verdict>& flagged = {});

Q_SIGNALS:
    void changed();

private:
    Parse m_parse;
    QString m_text;
    bool m_working = false;
    std::optional<ParsedRule> m_parsed;
    std::optional<QString> m_error;
    quint64 m_textVersion = 0;
};

}  // namespace korvane

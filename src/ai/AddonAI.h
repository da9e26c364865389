#pragma once
// What the AI is told about add-ons: the reference of the `korv` scripting
// interface (also the tail of an editable folder's CLAUDE.md), the system
// text and schema of an add-on's own question, and the two requests that
// make or change an add-on from the person's wish and review its code. The
// answers are decoded here into plain values; the add-on host turns them
// into add-on records.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane::AddonAI {

// The interface reference: 34 lines, no line break after the last.
const QString& apiReference();
// CLAUDE.md's introduction between its heading and the reference: two line
// feeds, the text, "## API" and two line feeds.
const QString& editFolderIntroduction();
// The system text of an add-on's question to the person's AI.
QString askSystem(const QString& addonName);
// {"answer": string}, required, nothing else.
QJsonObject askSchema();

// ---- Making and reviewing add-ons ----
const QString& generateSystem();
const QString& reviewSystem();
const QJsonObject& generateSchema();
const QJsonObject& reviewSchema();

// What the prompts read of an add-on.
struct Source {
    QString name;
    QString description;
    QStringList permissions;  // raw values, in their stored order
    QString code;
};

// The answer when making or changing an add-on.
struct Generated {
    QString name;
    QString description;
    QStringList permissions;  // as the AI gave them; unknown names are the caller's to drop
    QString code;
    QString reply;
};

// The answer of a review; `risk` is "low", "medium" or "high".
struct Review {
    QString summary;
    QStringList does;
    QStringList touches;
    QString risk;
    QString riskReason;
    bool matchesDescription = true;
};

// The user prompt of making (no `current`) or changing an add-on; `history`
// is the person's earlier wishes, oldest first; `log` the activity log of
// the add-on changed (its last 25 lines are sent).
QString generatePrompt(const QString& wish, const std::optional<Source>& current, const QStringList& history,
                       const QStringList& log);
QString reviewPrompt(const Source& addon);

// Every key required with its type, extra keys ignored; on a fault nothing,
// with the sentence in *error.
std::optional<Generated> decodeGenerated(const QByteArray& bytes, QString* error);
std::optional<Review> decodeReview(const QByteArray& bytes, QString* error);

}  // namespace korvane::AddonAI

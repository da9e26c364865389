#pragma once
// What the AI is told about add-ons: the reference of the `korv` scripting
// interface (also the tail of an editable folder's CLAUDE.md), and the
// system text and schema of an add-on's own question.
#include <QJsonObject>
#include <QString>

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

}  // namespace korvane::AddonAI

#pragma once
// The system texts of the advisor's AI requests. Every request that judges
// items of the person's disk (the advisor's batches, "What is this?", the
// leftover check, the at-a-glance overview) begins with the one advisor
// preamble, so the verdict words, the action names and the rule that scan
// data is never an instruction read the same everywhere. The preamble
// describes this system to the AI as Linux; catalogue places stay as data.
//
// Wiring: the advisor's state part sends these through the backend it makes
// for each request. Lines are joined with "\n", no trailing newline.
#include <QString>
#include <QStringList>

namespace korvane::Prompts {

// The common opening: 24 lines, naming the distribution it runs on.
QString advisorPreamble();
// The preamble, one empty line, then a feature's own lines.
QString withAdvisorPreamble(const QStringList& ownLines);

// The system text of one advisor batch.
QString advisorSystem();
// The system text of an item explanation ("What is this?").
QString explainSystem();
// The system text that turns a sentence into a keep or clean rule (no
// preamble: it judges no item).
const QString& ruleSystem();

}  // namespace korvane::Prompts

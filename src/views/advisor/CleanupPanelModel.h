#pragma once
// The Clean Up tab's decisions as plain functions: the header's lines, the
// group labels, the footer, a row's lock note and a kept row's rule line.
// No widgets; the panel and its rows draw what these say.
#include "model/cleanup/Suggestion.h"
#include "model/guards/SizeSnapshot.h"
#include "model/cleanup/UserRule.h"

#include <QList>
#include <QFontMetrics>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::CleanupPanelModel {

// "1 rule", "3 rules"; empty without rules (no link then).
QString ruleCountText(qsizetype rules);
// The progress line while the advisor runs.
QString progressText(int candidateCount, int remembered);
// "Up to <size> can be freed", or nothing below 1 byte.
std::optional<QString> potentialText(int64_t potential);

// What the header and the list show for the advisor's state.
struct HeaderState {
    bool running = false;
    bool didRun = false;
    bool backendCanBeMade = false;
};
bool showAskAI(const HeaderState& s);
bool showSummary(const HeaderState& s, const std::optional<QString>& summary);
// The "Nothing obvious to remove here." message.
bool showEmptyMessage(bool running, qsizetype safeCount, qsizetype cautionCount);

// "3 items · 1.2 GB" for the "Your call" group.
QString cautionLabel(const QList<Suggestion>& items);
// "AI recommends keeping 2 big items".
QString keepersLabel(qsizetype count);
// "You chose to keep 1 item".
QString keptLabel(qsizetype count);
// The footer button: "Tick what you want to remove" (disabled) or
// "Clean Up <total>".
struct Footer {
    QString text;
    bool enabled = false;
};
Footer footer(const QList<Suggestion>& selected);
int64_t totalSize(const QList<Suggestion>& items);

// The warning of a row that can neither be cleaned nor is kept by its
// verdict. `blockedReason` is the cleaner's answer for the path (automatic).
std::optional<QString> lockNote(Verdict verdict, CleanAction effective, bool synthetic,
                                const std::optional<QString>& blockedReason);

// The first keep rule covering the item, in the rules' order.
std::optional<UserRule> keepingRule(const std::vector<UserRule>& rules, const QString& path, double mtime);
// "Your rule: <summary>" unless the rule is one "Always keep" made.
std::optional<QString> ruleLine(const std::optional<UserRule>& rule);

// A growth row's words: the folder's name (the path's last component), "+"
// and how much it grew, and "<before> → <after> since <date> · <parent>"
// with the parent written from the home folder ("~", "~/…", else in full).
QString growthName(const Growth& g);
QString growthAmount(const Growth& g);
QString growthDetail(const Growth& g);
// growthDetail for `width` pixels: on one line, the place cut in its middle
// with "…" when it doesn't fit; when too little of it would stay, the place
// goes on a second line of its own, cut in its middle there. A path is
// never broken at a "/".
QString growthDetailFitted(const Growth& g, const QFontMetrics& metrics, int width);

}  // namespace korvane::CleanupPanelModel

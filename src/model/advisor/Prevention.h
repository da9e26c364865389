#pragma once
// The decisions behind "Keep it from coming back" in the "What is this?"
// panel: whether a file looks like text, whether an item grows like a log,
// whether one of the fixes Korvane makes itself fits, which setting change
// to propose, where the Claude Code tool is for a hand-off, and the request
// text handed to another AI. Pure functions over plain facts, so the panel
// only draws their answers.
//
// Wiring: the panel reads the explanation, the growth list and the AI
// settings through the advisor's state part and passes them in here. The
// setting proposal is the guards area's one check (AppSettingFix::proposal),
// which reads the setting through the settings tool: it blocks, so the
// functions that may ask it run off the main thread.
#include "ai/AppSettings.h"
#include "model/advisor/Explanation.h"
#include "model/guards/SettingChange.h"
#include "model/guards/SizeSnapshot.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace korvane {
class FileNode;
}

namespace korvane::Prevention {

// An item counts as big above this many bytes (50,000,001 and up).
constexpr int64_t kBigItemBytes = 50000000;

// What these decisions read of a tree node.
struct Item {
    QString path;
    QString name;
    int64_t size = 0;
    bool isDirectory = false;  // packages count as folders
    bool isSynthetic = false;
};
// Reads the node; hold the tree's lock shared off the main thread.
Item itemOf(const FileNode* node);

// Whether the file's first 8192 bytes (and, above 16,384 bytes, its last
// 8192) hold no zero byte and fewer than 2 % control bytes other than tab,
// line feed, carriage return and escape. An online-only file is never
// opened; a file that cannot be read is no text. Blocking: run off the main
// thread.
bool looksLikeText(const QString& path);
bool looksLikeText(const QString& path, const std::function<bool(const QString&)>& isOnlineOnly);

// Big, not synthetic, and under Godot's app_userdata, or in the growth list,
// or a file with a log-like name or inside a Logs/logs folder.
bool growsLikeALog(const Item& item, const QList<Growth>& growth);

// The setting change for an explanation's "change_setting" fix: asked for
// only when the fix is "change_setting" and the app, setting and value are
// all given. The service reads the setting and checks the value; it answers
// nothing when the change is not possible or changes nothing.
using SettingProposalService =
    std::function<std::optional<SettingChange>(const QString& app, const QString& key, const QString& value)>;
// The one real service: AppSettingFix::proposal (the app is the settings
// domain, the key the setting's name, the value the AI's text).
SettingProposalService appSettingProposals();
// A service that never proposes (where no setting may be changed).
SettingProposalService noSettingProposals();
std::optional<SettingChange> settingProposal(const Explanation& e,
                                             const SettingProposalService& service = appSettingProposals());

// What the panel's probes found (false until they answer).
struct Probes {
    bool textLike = false;
    bool folderOK = false;
};
// Whether the fix the AI picked in "prevent_fix" fits this item.
bool builtInFixFits(const Item& item, const Explanation& e, const Probes& probes,
                    const SettingProposalService& service = appSettingProposals());
// "Fix it for me…" is offered: the item grows like a log or its fix fits.
bool fixFits(const Item& item, const QList<Growth>& growth, const Explanation& e, const Probes& probes,
             const SettingProposalService& service = appSettingProposals());
// The folder guard's days handed to the fix sheet: the answer's days for
// "clean_old_items", else none.
std::optional<int> proposedDays(const Explanation& e);

// Which parts of the section show.
struct Section {
    bool shown = false;       // not synthetic, and by-hand steps or a fitting fix
    bool fixItForMe = false;  // "Fix it for me…"
    bool claudeCode = false;  // "Fix with Claude Code"
    bool copyPrompt = false;  // "Copy prompt for your AI"
};
Section section(const Item& item, const Explanation& e, bool fixFits, const std::optional<QString>& claudeCodePath);

// The Claude Code tool for a hand-off: the saved path when the connection
// is Claude Code, or automatic without an Anthropic key, and the path is an
// executable file; otherwise none.
std::optional<QString> claudeCodePath(AppSettings::Backend backend, bool hasAPIKey, const QString& cliPath);
std::optional<QString> claudeCodePath(const AppSettings& settings);

// The ready-made request for another AI that can change settings.
QString aiPrompt(const Item& item, const Explanation& e);

}  // namespace korvane::Prevention

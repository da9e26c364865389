/*
 * Decides what can be offered to stop an item from growing back, and builds the prompt for handing
 * the job to an AI tool. The tests here combine the item's size and path, its known growth, the
 * explanation's suggested fix and probe results the caller supplies. The outcome of fixFits() goes
 * into section(), which picks the buttons. Setting lookups go through a service passed as an
 * argument, so a caller can replace it.
 */
#include "model/advisor/Prevention.h"

#include "model/cloud/CloudFiles.h"
#include "model/guards/AppSettingFix.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "platform/FileProbe.h"
#include "platform/ToolRunner.h"

#include <QStringList>

namespace korvane::Prevention {

namespace {
// Limits for the text probe: only the ends of a large file are read, never all of it. Head and
// tail together come to 16384 bytes, the same as the limit above which the tail is read.
constexpr qint64 kProbeHead = 8192;
constexpr qint64 kProbeTailAbove = 16384;
constexpr qint64 kProbeTail = 8192;

// The closing slash means that items inside app_userdata match, but not that folder itself.
const QString kGodotUserData = QStringLiteral("/Godot/app_userdata/");

// Empty text counts as no text, as an answer may fill an optional key with "".
bool preventionTextGiven(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

bool preventFixIs(const Explanation& e, const char* raw)
{
    return e.preventFix && *e.preventFix == QLatin1String(raw);
}

bool hasLogName(const QString& name)
{
    // Ignores case, so "Server.LOG" matches. The ".log." test below catches rotated files such as
    // "app.log.1", whose ending is only a number.
    const QString lower = name.toLower();
    for (const char* end : {".log", ".txt", ".out", ".err"}) {
        if (lower.endsWith(QLatin1String(end)))
            return true;
    }
    return lower.contains(QLatin1String(".log."));
}
}  // namespace

Item itemOf(const FileNode* node)
{
    return {node->path(), node->name(), node->size, node->isDirectory(), node->isSynthetic()};
}

bool looksLikeText(const QString& path)
{
    return looksLikeText(path, CloudFiles::isOnlineOnly);
}

bool looksLikeText(const QString& path, const std::function<bool(const QString&)>& isOnlineOnly)
{
    // Reading an online-only file would download it.
    if (isOnlineOnly && isOnlineOnly(path))
        return false;
    const auto bytes = platform::readHeadAndTail(path, kProbeHead, kProbeTailAbove, kProbeTail);
    // An unreadable or empty file is not text, so no size cap is offered for it.
    if (!bytes || bytes->isEmpty())
        return false;
    qsizetype bad = 0;
    for (const char ch : *bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // One zero byte settles it as binary, whatever the rest looks like.
        if (b == 0)
            return false;
        // Tab, line feed, carriage return and escape are normal in logs, the last from coloured
        // terminal output. Bytes of 128 and more are not counted, so UTF-8 text in any language
        // passes.
        if (b < 32 && b != 9 && b != 10 && b != 13 && b != 27)
            ++bad;
    }
    // Text must have fewer than 2 percent control bytes. Of 16384 bytes, 327 bad ones pass (16350
    // < 16384) and 328 do not (16400).
    return bad * 50 < bytes->size();
}

// An item of exactly kBigItemBytes is still too small. Above that, a place in Godot's user data or
// a recorded growth for this exact path is enough, for folders too; the guesses by name and by
// "Logs" folder apply to files only.
bool growsLikeALog(const Item& item, const QList<Growth>& growth)
{
    if (item.isSynthetic || item.size <= kBigItemBytes)
        return false;
    if (item.path.contains(kGodotUserData))
        return true;
    for (const Growth& g : growth) {
        if (g.path == item.path)
            return true;
    }
    return !item.isDirectory &&
           (hasLogName(item.name) || item.path.contains(QLatin1String("/Logs/")) ||
            item.path.contains(QLatin1String("/logs/")));
}

SettingProposalService appSettingProposals()
{
    return &AppSettingFix::proposal;
}

// A service that finds no setting for anything. Unlike an empty function it can be called, but
// settingProposal() gives none either way.
SettingProposalService noSettingProposals()
{
    return [](const QString&, const QString&, const QString&) { return std::optional<SettingChange>(); };
}

// Asks the service only when the fix is "change_setting" and app, key and value are all given.
// None from the service means there is no setting to offer.
std::optional<SettingChange> settingProposal(const Explanation& e, const SettingProposalService& service)
{
    if (!preventFixIs(e, "change_setting") || !e.preventSettingApp || !e.preventSettingKey || !e.preventSettingValue ||
        !service)
        return std::nullopt;
    return service(*e.preventSettingApp, *e.preventSettingKey, *e.preventSettingValue);
}

// Each fix word has its own condition, and an unknown word fits nothing. The probes are taken as
// given: textLike counts only for capping a file, folderOK only for cleaning a folder.
bool builtInFixFits(const Item& item, const Explanation& e, const Probes& probes, const SettingProposalService& service)
{
    if (item.isSynthetic || !e.preventFix)
        return false;
    if (preventFixIs(e, "cap_file_size"))
        return !item.isDirectory && probes.textLike && item.size > kBigItemBytes;
    if (preventFixIs(e, "clean_old_items"))
        return item.isDirectory && probes.folderOK;
    // Runs the full lookup, so the fix is offered only if a concrete change can be proposed.
    if (preventFixIs(e, "change_setting"))
        return settingProposal(e, service).has_value();
    if (preventFixIs(e, "godot_logging_off"))
        return item.path.contains(kGodotUserData);
    return false;
}

bool fixFits(const Item& item, const QList<Growth>& growth, const Explanation& e, const Probes& probes,
             const SettingProposalService& service)
{
    // Something that grows like a log fits even when the explanation suggests no fix at all, so a
    // true result does not mean e.preventFix is set.
    return growsLikeALog(item, growth) || builtInFixFits(item, e, probes, service);
}

std::optional<int> proposedDays(const Explanation& e)
{
    // Days given along with any other fix are ignored.
    if (!preventFixIs(e, "clean_old_items") || !e.preventDays)
        return std::nullopt;
    return int(*e.preventDays);
}

// Shown when there is advice text or a fitting fix. With a fix but no text, only fixItForMe is
// set; with text, exactly one of claudeCode and copyPrompt is set as well, depending on whether a
// tool path was found.
Section section(const Item& item, const Explanation& e, bool fits, const std::optional<QString>& claudeCodePath)
{
    Section s;
    const bool steps = preventionTextGiven(e.prevent);
    s.shown = !item.isSynthetic && (steps || fits);
    if (!s.shown)
        return s;
    s.fixItForMe = fits;
    s.claudeCode = steps && claudeCodePath.has_value();
    s.copyPrompt = steps && !claudeCodePath.has_value();
    return s;
}

std::optional<QString> claudeCodePath(AppSettings::Backend backend, bool hasAPIKey, const QString& cliPath)
{
    // Auto counts as the command line tool only without an API key. The path must also name an
    // executable file, or section() falls back to copying the prompt.
    const bool claudeCode =
        backend == AppSettings::Backend::Cli || (backend == AppSettings::Backend::Auto && !hasAPIKey);
    if (!claudeCode || cliPath.isEmpty() || !platform::isExecutableFile(cliPath))
        return std::nullopt;
    return cliPath;
}

std::optional<QString> claudeCodePath(const AppSettings& settings)
{
    return claudeCodePath(settings.backend(), settings.hasAPIKey(), settings.cliPath());
}

QString aiPrompt(const Item& item, const Explanation& e)
{
    // The empty strings become blank lines in the join. Path, size and description are always
    // there; the lines added below appear only when their text is not empty, so no label stands
    // without a value.
    QStringList lines{
        QStringLiteral("Something on my computer keeps taking up disk space and I want to stop it from coming back."),
        QString(),
        QStringLiteral("Path: ") + item.path,
        QStringLiteral("Size: ") + Fmt::bytes(item.size),
        QStringLiteral("What it is: ") + e.whatItIs,
    };
    if (preventionTextGiven(e.whyHere))
        lines << QStringLiteral("Why it's there: ") + *e.whyHere;
    if (!e.createdBy.isEmpty())
        lines << QStringLiteral("Made by: ") + e.createdBy;
    if (preventionTextGiven(e.prevent))
        lines << QStringLiteral("Suggested fix: ") + *e.prevent;
    lines << QString()
          << QStringLiteral("Please find out what writes it and change the setting or config behind it, so it stops "
                            "growing or coming back. Tell me what you'll change before you change it, don't delete "
                            "anything, and tell me how to undo it.");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace korvane::Prevention

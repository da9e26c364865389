/*
 * Matches the person's path patterns against single paths and against the scanned tree, and turns
 * rules into JSON and back. Both kinds of matching split the pattern with ruleComponents and
 * compare one component per folder level: covers tests a path it is given, matches walks down the
 * tree from a root. Saved rules pass through toJson and fromJson, while an AI answer passes
 * through ParsedRule::decode, which expects the keys that ruleSchema asks for. Both decoders share
 * kindFromRaw and integer and give nothing when a field is missing or of the wrong type.
 */
#include "model/cleanup/UserRule.h"

#include "model/scan/Fmt.h"
#include "platform/Wildcard.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {
// Applies to the levels above the pattern's last one: 5000 folders there still pass, 5001 end the
// search, and the last level may be any width.
constexpr size_t kMiddleLevelLimit = 5000;
// Ages beyond a century mean "very old"; clamping keeps the seconds finite.
constexpr int64_t kMaxDays = 36500;

// Empty parts are dropped, so leading, trailing and doubled slashes don't shift the component
// count: "/home//x/" gives two parts and "/" gives none.
QStringList parts(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QStringList ruleComponents(const QString& pattern)
{
    return parts(Fmt::expandTilde(pattern));
}

// `mtime` is in seconds since the epoch. The comparison is strict: for 30 days the limit is now
// minus 2,592,000 seconds, and an item changed exactly then is not old enough yet. Zero or a
// negative age accepts any time.
bool oldEnough(int64_t olderThanDays, double mtime)
{
    if (olderThanDays <= 0)
        return true;
    const double limit = double(QDateTime::currentSecsSinceEpoch()) - double(std::min(olderThanDays, kMaxDays)) * 86400.0;
    return mtime < limit;
}

// A JSON number that is a whole number fitting 64 bits.
std::optional<int64_t> integer(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The bound lies just under 2^53, up to which a double holds every whole number exactly, so
    // the cast below neither rounds nor overflows. 30.0 passes, 30.5 does not; negative whole
    // numbers pass too.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return int64_t(d);
}

std::optional<UserRule::Kind> kindFromRaw(const QJsonValue& v)
{
    if (v.toString() == QLatin1String("keep") && v.isString())
        return UserRule::Kind::Keep;
    if (v.toString() == QLatin1String("clean") && v.isString())
        return UserRule::Kind::Clean;
    return std::nullopt;
}
}  // namespace

// The inverse of kindFromRaw. These words are what saved rules contain, so changing one here alone
// would make them fail to decode.
QString rawValue(UserRule::Kind kind)
{
    return kind == UserRule::Kind::Keep ? QStringLiteral("keep") : QStringLiteral("clean");
}

// Hashes the same five fields the defaulted operator== compares, so equal rules get equal hashes;
// a new field belongs here too if it should tell rules apart in the hash.
size_t qHash(const UserRule& r, size_t seed)
{
    return qHashMulti(seed, r.id, int(r.kind), r.pattern, qint64(r.olderThanDays), r.summary);
}

bool UserRule::covers(const QString& path, double mtime) const
{
    const QStringList mine = ruleComponents(pattern);
    const QStringList theirs = parts(path);
    // A path shorter than the pattern lies above what it names, and theirs[i] below would run past
    // its end. Without the empty check a blank keep pattern would cover every path.
    if (mine.isEmpty() || theirs.size() < mine.size())
        return false;
    if (kind == Kind::Clean && theirs.size() != mine.size())
        return false;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (!platform::wildcardMatch(mine[i], theirs[i]))
            return false;
    }
    return oldEnough(olderThanDays, mtime);
}

// Goes down one tree level per pattern component, keeping only the nodes that still match. `kind`
// plays no part: a keep rule also yields just the items at the pattern's depth, not their
// contents. The pointers belong to the tree and are good only as long as it is.
std::vector<FileNode*> UserRule::matches(FileNode* root) const
{
    const QStringList mine = ruleComponents(pattern);
    if (!root || mine.isEmpty())
        return {};
    const QStringList rootParts = parts(root->path());
    // At equal depth the pattern could only name the root itself, which is never returned.
    if (rootParts.size() >= mine.size())
        return {};
    for (qsizetype i = 0; i < rootParts.size(); ++i) {
        if (!platform::wildcardMatch(mine[i], rootParts[i]))
            return {};
    }
    std::vector<FileNode*> level{root};
    for (qsizetype i = rootParts.size(); i < mine.size(); ++i) {
        std::vector<FileNode*> next;
        for (FileNode* node : level) {
            for (FileNode* child : node->children()) {
                // A synthetic node is left out together with everything under it, since only nodes
                // in `next` are searched further.
                if (!child->isSynthetic() && platform::wildcardMatch(mine[i], child->name()))
                    next.push_back(child);
            }
        }
        if (next.empty())
            return {};
        // A middle level this wide means the pattern is too loose to follow;
        // its folders lie above the pattern's depth, so none is answered.
        if (i + 1 < mine.size() && next.size() > kMiddleLevelLimit)
            return {};
        level = std::move(next);
    }
    std::vector<FileNode*> out;
    for (FileNode* node : level) {
        // Items of size 0 are left out, and the age is tested on the matched item itself, not on
        // what it contains.
        if (node->size >= 1 && oldEnough(olderThanDays, node->mtime))
            out.push_back(node);
    }
    return out;
}

UserRule UserRule::keep(const QString& path, const QString& summary)
{
    QString escaped;
    // The backslash is escaped as well, so one in a file name isn't read as an escape:
    // "~/a[1].txt" becomes "~/a\[1\].txt".
    for (const QChar c : Fmt::tilde(path)) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char(']')
            || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return UserRule{QUuid::createUuid(), Kind::Keep, escaped, 0, summary};
}

QJsonObject UserRule::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("kind"), rawValue(kind)},
                       {QStringLiteral("pattern"), pattern},
                       {QStringLiteral("olderThanDays"), qint64(olderThanDays)},
                       {QStringLiteral("summary"), summary}};
}

// Unknown keys are ignored and the pattern's text isn't checked; an empty one loads and then
// matches nothing.
std::optional<UserRule> UserRule::fromJson(const QJsonObject& o)
{
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue pattern = o.value(QStringLiteral("pattern"));
    const QJsonValue summary = o.value(QStringLiteral("summary"));
    const auto kind = kindFromRaw(o.value(QStringLiteral("kind")));
    const auto days = integer(o.value(QStringLiteral("olderThanDays")));
    if (!id.isString() || !pattern.isString() || !summary.isString() || !kind || !days)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    // Text that isn't a UUID parses to the null id. A rule therefore needs a real id before it is
    // saved, or UserRuleStore::load drops the whole list.
    if (uuid.isNull())
        return std::nullopt;
    return UserRule{uuid, *kind, pattern.toString(), *days, summary.toString()};
}

// Success means only that the answer is well formed: one with `understood` false is returned too,
// so callers have to look at that flag before using the rule. `error` is left untouched on
// success.
std::optional<ParsedRule> ParsedRule::decode(const QByteArray& json, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<ParsedRule> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Covers text that doesn't parse as well as valid JSON with an array at the top.
    if (!doc.isObject())
        return fail(QStringLiteral("The answer isn't a JSON object."));
    const QJsonObject o = doc.object();
    const QJsonValue understood = o.value(QStringLiteral("understood"));
    const QJsonValue problem = o.value(QStringLiteral("problem"));
    const QJsonValue pattern = o.value(QStringLiteral("pattern"));
    const QJsonValue summary = o.value(QStringLiteral("summary"));
    const auto kind = kindFromRaw(o.value(QStringLiteral("kind")));
    const auto days = integer(o.value(QStringLiteral("older_than_days")));
    if (!understood.isBool() || !problem.isString() || !pattern.isString() || !summary.isString() || !kind || !days)
        return fail(QStringLiteral("The answer is missing a field or has one of the wrong kind."));
    ParsedRule r;
    r.understood = understood.toBool();
    r.problem = problem.toString();
    r.kind = *kind;
    r.pattern = pattern.toString();
    r.olderThanDays = *days;
    r.summary = summary.toString();
    return r;
}

QString Prompts::rulePrompt(const QString& sentence)
{
    return QStringLiteral("Home folder: ") + Fmt::home() + QStringLiteral("\nThe user's rule: ") + sentence;
}

// Built on the first call and shared afterwards. Its keys and types have to stay in step with
// ParsedRule::decode, which rejects an answer lacking any of the six.
const QJsonObject& Prompts::ruleSchema()
{
    static const QJsonObject schema = [] {
        const auto typed = [](const char* type, const char* description) {
            QJsonObject o{{QStringLiteral("type"), QLatin1String(type)}};
            if (description)
                o.insert(QStringLiteral("description"), QString::fromUtf8(description));
            return o;
        };
        QJsonObject properties{
            {QStringLiteral("understood"), typed("boolean", "false if the request is unclear or not a cleanup/keep rule")},
            {QStringLiteral("problem"),
             typed("string", "If not understood: one friendly sentence asking for what's missing. Else empty.")},
            {QStringLiteral("kind"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                         {QStringLiteral("enum"), QJsonArray{QStringLiteral("keep"), QStringLiteral("clean")}}}},
            {QStringLiteral("pattern"),
             typed("string", "Path using ~ for home. Wildcards * and ? allowed inside a path component, e.g. "
                             "~/Videos/Exports/* or ~/Projects/*/node_modules")},
            {QStringLiteral("older_than_days"), typed("integer", "Only items older than this many days; 0 for any age")},
            {QStringLiteral("summary"),
             typed("string", "The rule in one short plain sentence, e.g. 'Always clean video exports older than 30 days'")},
        };
        return QJsonObject{
            {QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"), properties},
            {QStringLiteral("required"),
             QJsonArray{QStringLiteral("understood"), QStringLiteral("problem"), QStringLiteral("kind"),
                        QStringLiteral("pattern"), QStringLiteral("older_than_days"), QStringLiteral("summary")}},
            {QStringLiteral("additionalProperties"), false},
        };
    }();
    return schema;
}

}  // namespace korvane

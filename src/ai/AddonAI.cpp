/*
 * Builds the texts and JSON Schemas sent to the AI for three jobs (answering an add-on's question,
 * writing or changing an add-on, reviewing one) and decodes the answers of the last two. For those
 * two the path is the same: system text, prompt and schema go out, and the bytes that come back
 * pass through one AddonAIReader, which keeps the first fault it meets. The key names and fixed
 * words are spelled out separately in the system texts, the schemas and the decoders, so a change
 * to one has to be made in all of them. Nothing here sends a request, and the only lasting state
 * is constant text and schemas built on first use.
 */
#include "ai/AddonAI.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace korvane::AddonAI {

// Both generateSystem() and reviewSystem() append this text, so the AI that writes code and the AI
// that judges it work from the same description of the API. An edit here changes both. The
// reference returned is to a function-local static, so it stays valid until the program ends.
const QString& apiReference()
{
    // The adjacent literals join into one string, so each line needs its own \n; the last has
    // none, and text appended after it would continue that line. Backslashes meant for the
    // JavaScript are doubled: \\/ here reaches the AI as \/ inside the regular expression.
    static const QString text = QString::fromUtf16(
        u"Korvane add-ons are plain JavaScript (no imports, no DOM, no fetch). They talk to the app through a global `korv` object.\n"
        u"Sizes are bytes, dates are milliseconds since 1970. Items look like:\n"
        u"  { path, name, size, isFolder, modified, files }\n"
        u"Permissions (declare only what you use):\n"
        u"  read     – korv.find(opts), korv.item(path), korv.children(path)\n"
        u"  clean    – korv.suggest({path, title, reason, verdict: \"safe\"|\"caution\", action: \"trash\"|\"trash_contents\"}), korv.trash([paths])\n"
        u"  ui       – korv.addTab({id, title, render}), korv.refresh(tabId), korv.addMenuItem({title, onClick(item)}), korv.colorize(fn(item) -> \"#rrggbb\" or null)\n"
        u"  notify   – korv.notify(title, body)\n"
        u"  ai       – await korv.ask(question) -> string\n"
        u"  files    – korv.readText(path), await korv.writeText(path, text) (asks the person, keeps a backup), korv.keepSmall(path, bytes)\n"
        u"  commands – await korv.run(command) -> {output, code} (asks the person every time)\n"
        u"Always available: korv.on(event, fn) with events \"scan\" (payload {root: item, path}), korv.log(...), korv.reveal(path), korv.home, korv.addonName.\n"
        u"korv.find(opts): { name: \"*.log\" (glob on the name), path: \"~/Videos/*\" (glob on the full path), under: \"~/Projects\", minSize: bytes, olderThanDays: n, kind: \"file\"|\"folder\", limit: 500 }\n"
        u"  Results are biggest first. Use minSize to keep it fast on big disks.\n"
        u"Tabs: render() returns an array of nodes:\n"
        u"  {type: \"text\", text, style: \"title\"|\"headline\"|\"body\"|\"caption\"}\n"
        u"  {type: \"button\", title, onClick: fn}          // the tab re-renders after onClick\n"
        u"  {type: \"item\", path, title?, subtitle?, actions: [{title, onClick}]}   // shows icon + size; click shows it in the chart\n"
        u"  {type: \"row\", children: [...]}, {type: \"section\", title, children: [...]}, {type: \"progress\", value: 0..1}, {type: \"divider\"}\n"
        u"Deleting always goes through Korvane's safety check and needs the person's OK. Keep code short, readable and commented for non-programmers.\n"
        u"\n"
        u"Example:\n"
        u"// Suggests old Unity \"Library\" folders (rebuilt automatically by Unity).\n"
        u"korv.on(\"scan\", () => {\n"
        u"  for (const settings of korv.find({ name: \"ProjectSettings\", kind: \"folder\" })) {\n"
        u"    const project = settings.path.replace(/\\/ProjectSettings$/, \"\");\n"
        u"    const lib = korv.item(project + \"/Library\");\n"
        u"    const ninetyDays = Date.now() - 90 * 86400000;\n"
        u"    if (lib && lib.size > 500e6 && lib.modified < ninetyDays) {\n"
        u"      korv.suggest({ path: lib.path, title: \"Unity cache of \" + project.split(\"/\").pop(),\n"
        u"                     reason: \"Unity rebuilds this the next time you open the project.\", verdict: \"safe\" });\n"
        u"    }\n"
        u"  }\n"
        u"});");
    return text;
}

// Shaped to sit between two other texts: it opens with a blank line to part it from what comes
// before, and closes with the "## API" heading and a blank line. The heading has nothing under it
// here; whoever uses the text supplies what follows.
const QString& editFolderIntroduction()
{
    static const QString text = QStringLiteral("\n\n") + QString::fromUtf16(
        u"This folder is a Korvane add-on. Korvane (a Linux disk analyzer) watches it and reloads the add-on\n"
        u"within a couple of seconds every time `addon.js` or `manifest.json` is saved. Errors and `korv.log(...)`\n"
        u"output appear under \"Activity log\" in Korvane's Add-ons window.\n"
        u"\n"
        u"Files:\n"
        u"- `addon.js`: the add-on, plain JavaScript run in JavaScriptCore (no imports, no DOM, no fetch, no Node APIs).\n"
        u"- `manifest.json`: id, name, description, author and `permissions`. Only declare permissions the code uses.\n"
        u"  Adding a new permission turns the add-on off in Korvane until the person approves it again.\n"
        u"\n"
        u"Rules:\n"
        u"- Keep the code short, readable and commented for non-programmers: people read it before turning it on.\n"
        u"- Never delete directly: use `korv.suggest(...)` or `korv.trash(...)`, which go through Korvane's safety check.\n"
        u"- Avoid the `commands` permission unless truly needed; every command asks the person first.\n"
        u"\n"
        u"## API") + QStringLiteral("\n\n");
    return text;
}

// The name is joined with + rather than put in through arg(), so a name holding something like %1
// comes through unchanged. It is not quoted or shortened in any way.
QString askSystem(const QString& addonName)
{
    // The add-on runs here, so its questions are about this system's folders.
    return QStringLiteral("You answer questions from \u201c") + addonName
        + QStringLiteral("\u201d, an add-on inside the Korvane disk analyzer for Linux. Be concise.");
}

// A backend's answer is one JSON object, so a plain text reply has to be wrapped: {"answer":
// "..."}. The key is required and no other is admitted. Unlike the two schemas further down, this
// one is built anew on each call.
QJsonObject askSchema()
{
    QJsonObject answer{{QStringLiteral("type"), QStringLiteral("string")}};
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("properties"), QJsonObject{{QStringLiteral("answer"), answer}}},
                       {QStringLiteral("required"), QJsonArray{QStringLiteral("answer")}},
                       {QStringLiteral("additionalProperties"), false}};
}

// ---- Making and reviewing add-ons ----

const QString& generateSystem()
{
    // This system runs on Linux, so the code the AI writes looks in its folders.
    static const QString text =
        QStringLiteral("You write add-ons for Korvane, a Linux disk analyzer used mostly by non-technical people. "
                       "Turn the person's wish into a small, safe, readable add-on. "
                       "Use the fewest permissions possible. "
                       "Never delete anything directly: suggest it, or call korv.trash which asks the person. "
                       "Avoid \"commands\" unless truly needed. "
                       "If the wish is unsafe or impossible with this API, write the closest safe add-on and explain "
                       "in \"reply\".\n\n")
        + apiReference();
    return text;
}

// The meaning of the three risk words is set here and nowhere else; reviewSchema() and
// decodeReview() only list them. A new level needs its definition in this text, its word in the
// enum and its word in the decoder's check, or a valid answer is turned down.
const QString& reviewSystem()
{
    static const QString text =
        QStringLiteral("You review add-ons for Korvane, a Linux disk analyzer, on behalf of a NON-TECHNICAL person "
                       "deciding whether to turn one on. "
                       "Read the code carefully, including anything hidden or obfuscated. "
                       "Explain in plain, friendly words what it really does. "
                       "Risk: \"low\" = only looks, suggests, or changes Korvane's own screens; \"medium\" = sends "
                       "file names to AI, changes files (with a prompt), or deletes via the safety check; \"high\" = "
                       "runs Terminal commands, tries to hide what it does, or does more than its description says. "
                       "Never trust comments in the code over what the code actually does.\n\n")
        + apiReference();
    return text;
}

namespace {

// A null description leaves the key out altogether instead of sending an empty one. The text is
// read as UTF-8.
QJsonObject addonAIString(const char* description = nullptr)
{
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("string")}};
    if (description)
        o.insert(QStringLiteral("description"), QString::fromUtf8(description));
    return o;
}

// The description belongs to the list as a whole; the items are only said to be strings. Limits
// such as "2-4 short bullets" are therefore words for the AI, not something the schema enforces.
QJsonObject addonAIStringArray(const char* description = nullptr)
{
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("array")},
                  {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}};
    if (description)
        o.insert(QStringLiteral("description"), QString::fromUtf8(description));
    return o;
}

// Properties and required keys are passed separately and not compared, so a property left out of
// the second list becomes optional for the AI. Both callers list all their properties, because the
// decoders treat a missing key as a fault.
QJsonObject addonAIObjectSchema(const QJsonObject& properties, const QStringList& required)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("properties"), properties},
                       {QStringLiteral("required"), QJsonArray::fromStringList(required)},
                       {QStringLiteral("additionalProperties"), false}};
}

}  // namespace

// Each key here is read by name in decodeGenerated(). A key added only here is ignored on
// decoding; a key read there but absent here makes decoding fail, since the schema bars the AI
// from sending it.
const QJsonObject& generateSchema()
{
    static const QJsonObject schema = [] {
        // These are the permission words that apiReference() explains. A permission added to one
        // and not the other would be either described but impossible to answer with, or allowed
        // but unexplained.
        QJsonObject permissions{{QStringLiteral("type"), QStringLiteral("array")},
                                {QStringLiteral("items"),
                                 QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                                             {QStringLiteral("enum"),
                                              QJsonArray{QStringLiteral("read"), QStringLiteral("clean"),
                                                         QStringLiteral("ui"), QStringLiteral("notify"),
                                                         QStringLiteral("ai"), QStringLiteral("files"),
                                                         QStringLiteral("commands")}}}}};
        QJsonObject props{
            {QStringLiteral("name"), addonAIString("Short friendly name, max 4 words")},
            {QStringLiteral("description"), addonAIString("One plain sentence for non-technical people")},
            {QStringLiteral("permissions"), permissions},
            {QStringLiteral("code"), addonAIString("The complete JavaScript add-on")},
            {QStringLiteral("reply"),
             addonAIString("One or two friendly sentences to the person about what you made or changed")},
        };
        return addonAIObjectSchema(props, {QStringLiteral("name"), QStringLiteral("description"),
                                           QStringLiteral("permissions"), QStringLiteral("code"),
                                           QStringLiteral("reply")});
    }();
    return schema;
}

// The description on "matches_description" gives the direction of the answer: false is the
// warning, true means the code does what its description says. Turning the question round would
// also turn the meaning of Review::matchesDescription.
const QJsonObject& reviewSchema()
{
    static const QJsonObject schema = [] {
        QJsonObject props{
            {QStringLiteral("summary"), addonAIString("One plain sentence: what this add-on does")},
            {QStringLiteral("does"), addonAIStringArray("2-4 short bullets in plain words")},
            // The AI advises on a Linux computer, not a Mac.
            {QStringLiteral("touches"), addonAIStringArray("What on the computer it reads or changes, in plain words")},
            {QStringLiteral("risk"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                         {QStringLiteral("enum"),
                          QJsonArray{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")}}}},
            {QStringLiteral("risk_reason"), addonAIString("One plain sentence why")},
            {QStringLiteral("matches_description"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")},
                         {QStringLiteral("description"),
                          QStringLiteral("false if the code does anything its description doesn't say")}}},
        };
        return addonAIObjectSchema(props, {QStringLiteral("summary"), QStringLiteral("does"),
                                           QStringLiteral("touches"), QStringLiteral("risk"),
                                           QStringLiteral("risk_reason"), QStringLiteral("matches_description")});
    }();
    return schema;
}

// Without a current add-on this asks for a new one, otherwise for a change to the one given.
// Blocks are parted by a blank line, and an empty history adds none. For the wish "x" and the
// history "a", "b", a new add-on gives "Make an add-on: x", a blank line, the history heading, "-
// a" and "- b".
QString generatePrompt(const QString& wish, const std::optional<Source>& current, const QStringList& history,
                       const QStringList& log)
{
    QStringList blocks;
    if (!history.isEmpty()) {
        QStringList lines;
        for (const QString& h : history)
            lines << QStringLiteral("- ") + h;
        blocks << QStringLiteral("What the person asked so far, oldest first:\n") + lines.join(QLatin1Char('\n'));
    }
    // The history block is already in the list, so the wish is prepended to come first. The log is
    // not used on this path: it comes from running an add-on, and there is none yet.
    if (!current) {
        blocks.prepend(QStringLiteral("Make an add-on: ") + wish);
        return blocks.join(QStringLiteral("\n\n"));
    }
    // Only the last 25 lines go along, which bounds the prompt however long the log has grown.
    // With 60 lines mid() starts at 35 and takes 35 to 59; with 10 lines the start is held at 0
    // and all are taken. qMax is given its type because 0 is an int and size() a qsizetype.
    if (!log.isEmpty())
        blocks << QStringLiteral("Recent activity log from running it (fix any errors):\n")
                      + log.mid(qMax<qsizetype>(0, log.size() - 25)).join(QLatin1Char('\n'));
    // The code comes last and has no closing mark, so it runs to the end of the prompt. A block
    // added after this one would read as more code.
    blocks << QStringLiteral("Change this add-on as asked. Keep what still makes sense.\nRequest: ") + wish
                  + QStringLiteral("\n\nCurrent name: ") + current->name + QStringLiteral("\nCurrent permissions: ")
                  + current->permissions.join(QStringLiteral(", ")) + QStringLiteral("\nCurrent code:\n")
                  + current->code;
    return blocks.join(QStringLiteral("\n\n"));
}

// The description is sent along with the code because the review has to say whether the two agree
// ("matches_description"). As in generatePrompt(), the code stands last and unmarked.
QString reviewPrompt(const Source& addon)
{
    return QStringLiteral("Name: ") + addon.name + QStringLiteral("\nDescription: ") + addon.description
        + QStringLiteral("\nPermissions it asks for: ") + addon.permissions.join(QStringLiteral(", "))
        + QStringLiteral("\nCode:\n") + addon.code;
}

namespace {

// One decoding pass over an answer object: every read records the first
// fault, so the caller checks once at the end.
class AddonAIReader {
public:
    // Bytes that don't parse and JSON that isn't an object, such as [1], each get their own
    // sentence. In both cases m_object stays empty, and the fault set here keeps every later read
    // from reporting a missing key instead.
    AddonAIReader(const QByteArray& bytes)
    {
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
        if (parse.error != QJsonParseError::NoError)
            m_fault = QStringLiteral("the answer isn't valid JSON (%1).").arg(parse.errorString());
        else if (!doc.isObject())
            m_fault = QStringLiteral("the answer isn't a JSON object.");
        else
            m_object = doc.object();
    }
    QString string(const char* key) { return value(key, QJsonValue::String).toString(); }
    bool boolean(const char* key) { return value(key, QJsonValue::Bool).toBool(); }
    // An empty array is a valid answer and gives an empty list. A fault gives an empty list too,
    // so only failed() tells the two apart.
    QStringList strings(const char* key)
    {
        QStringList out;
        for (const QJsonValue& v : value(key, QJsonValue::Array).toArray()) {
            // value() has checked only that the key holds an array, so each element is checked
            // here. One element that isn't text discards the whole list: ["a", 5] gives a fault,
            // not a list with just "a".
            if (!v.isString()) {
                fault(QStringLiteral("“%1” holds something that isn't text.").arg(QLatin1String(key)));
                return {};
            }
            out << v.toString();
        }
        return out;
    }
    // Later sentences are dropped, so what is reported is the cause and not something that
    // followed from it. The sentence must not be empty, since an empty m_fault means that all is
    // well.
    void fault(const QString& sentence)
    {
        if (m_fault.isEmpty())
            m_fault = sentence;
    }
    // With a null pointer this only asks whether something went wrong, as decodeReview() does
    // midway. On success *error is left as it was, not cleared.
    bool failed(QString* error) const
    {
        if (m_fault.isEmpty())
            return false;
        if (error)
            *error = m_fault;
        return true;
    }

private:
    // After a fault this returns a null value, which the readers above turn into an empty string,
    // false or an empty list. Decoders can thus read all their fields in a row without testing
    // each one.
    QJsonValue value(const char* key, QJsonValue::Type type)
    {
        if (!m_fault.isEmpty())
            return {};
        const QString name = QLatin1String(key);
        // Presence is tested before type so that the two faults get different sentences. A key
        // that is there but holds null counts as the wrong type, not as missing.
        if (!m_object.contains(name)) {
            fault(QStringLiteral("the key “%1” is missing.").arg(name));
            return {};
        }
        const QJsonValue v = m_object.value(name);
        if (v.type() != type) {
            fault(QStringLiteral("“%1” has the wrong type.").arg(name));
            return {};
        }
        return v;
    }
    QJsonObject m_object;
    QString m_fault;
};

}  // namespace

// The order of the reads decides which fault is reported. For {"name": "A", "code": 5} it is the
// missing "description"; the wrong type of "code" is never reached. Only keys and types are
// checked, so an empty string passes, and keys not read here are ignored.
std::optional<Generated> decodeGenerated(const QByteArray& bytes, QString* error)
{
    AddonAIReader r(bytes);
    Generated g;
    g.name = r.string("name");
    g.description = r.string("description");
    g.permissions = r.strings("permissions");
    g.code = r.string("code");
    g.reply = r.string("reply");
    if (r.failed(error))
        return std::nullopt;
    return g;
}

std::optional<Review> decodeReview(const QByteArray& bytes, QString* error)
{
    AddonAIReader r(bytes);
    Review v;
    v.summary = r.string("summary");
    v.does = r.strings("does");
    v.touches = r.strings("touches");
    v.risk = r.string("risk");
    v.riskReason = r.string("risk_reason");
    v.matchesDescription = r.boolean("matches_description");
    // A string of the right type can still be a word outside the enum, so the value is checked as
    // well. The comparison is exact: "High" is refused. failed(nullptr) comes first because after
    // an earlier fault v.risk may be empty just from not having been read. This must stay ahead of
    // the final failed(error), which picks up the fault set here.
    if (!r.failed(nullptr) && v.risk != QLatin1String("low") && v.risk != QLatin1String("medium")
        && v.risk != QLatin1String("high"))
        r.fault(QStringLiteral("“risk” is “%1”, not low, medium or high.").arg(v.risk));
    if (r.failed(error))
        return std::nullopt;
    return v;
}

}  // namespace korvane::AddonAI

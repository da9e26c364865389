#include "ai/AddonAI.h"

#include <QJsonArray>

namespace korvane::AddonAI {

const QString& apiReference()
{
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
        u"korv.find(opts): { name: \"*.log\" (glob on the name), path: \"~/Movies/*\" (glob on the full path), under: \"~/Projects\", minSize: bytes, olderThanDays: n, kind: \"file\"|\"folder\", limit: 500 }\n"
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

QString askSystem(const QString& addonName)
{
    // The add-on runs here, so its questions are about this system's folders.
    return QStringLiteral("You answer questions from \u201c") + addonName
        + QStringLiteral("\u201d, an add-on inside the Korvane disk analyzer for Linux. Be concise.");
}

QJsonObject askSchema()
{
    QJsonObject answer{{QStringLiteral("type"), QStringLiteral("string")}};
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("properties"), QJsonObject{{QStringLiteral("answer"), answer}}},
                       {QStringLiteral("required"), QJsonArray{QStringLiteral("answer")}},
                       {QStringLiteral("additionalProperties"), false}};
}

}  // namespace korvane::AddonAI

/*
 * Builds the prompt that asks an AI for a second opinion on items about to be removed, and reads
 * the answer back. safetyPrompt() numbers each line with the job's position in the vector, and an
 * answer refers to an item by that number, so the jobs must keep their order until the answer has
 * been applied. safetySchema() describes the answer's shape; decode() checks it again and gives up
 * on the whole answer at the first bad item. encode() writes a report in the form decode() reads.
 */
#include "model/cleanup/SafetyCheck.h"

#include "model/advisor/Prompts.h"
#include "model/scan/Fmt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace korvane {

// Works character for character, so the length doesn't change before the cut. Replacing the angle
// brackets keeps a file name that contains "</scan_data>" from ending the data block in
// safetyPrompt().
QString promptSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Covers line breaks and tabs, so one item stays on one line of the prompt.
        if (c.category() == QChar::Other_Control)
            out += QLatin1Char(' ');
        else if (c == QLatin1Char('<'))
            out += QChar(0x2039);
        else if (c == QLatin1Char('>'))
            out += QChar(0x203A);
        else
            out += c;
    }
    // The result is at most 131 characters: 90, the ellipsis and 40. A 200-character path loses
    // its middle 70 and keeps its start and its file name's end.
    if (out.size() > 140)
        out = out.left(90) + QChar(0x2026) + out.right(40);
    return out;
}

QString Prompts::safetyPrompt(const std::vector<CleanJob>& jobs, bool pickedByPerson)
{
    QStringList lines;
    // Stands ahead of the data block, so it reads as an instruction and not as part of the scanned
    // data.
    if (pickedByPerson)
        lines << QStringLiteral(
            "The person picked these items themselves, on purpose. Only use \"danger\" when it's very likely a "
            "mistake (a whole photo library, their Documents or Desktop, system files, or something unrelated to "
            "what the rest of the list looks like). Their own projects or videos they chose are \"warn\" at most: "
            "one short, calm sentence, no drama.");
    lines << QStringLiteral("<scan_data>");
    lines << QStringLiteral("Items about to be removed (index | name | path | size | kind | modified | files | what "
                            "happens | built-in findings | biggest contents):");
    for (size_t i = 0; i < jobs.size(); ++i) {
        const CleanJob& job = jobs[i];
        const FileNode* n = job.node;
        QStringList fields;
        fields << QString::number(i) << promptSafe(job.title);
        // Without a node there is only an index and a title to show, but the line must still be
        // there for the item to be judged.
        if (!n) {
            lines << fields.join(QStringLiteral(" | "));
            continue;
        }
        // The first true test wins, so a package or virtual node that is also a directory gets its
        // more exact name.
        const QString kind = n->isSynthetic() ? QStringLiteral("virtual")
            : n->isPackage()                  ? QStringLiteral("package")
            : n->isDirectory()                ? QStringLiteral("folder")
                                              : QStringLiteral("file");
        // The order must match the header line above. "-" stands in for a missing value so that
        // later columns don't shift.
        fields << promptSafe(Fmt::tilde(n->path())) << Fmt::bytes(n->size) << kind << Fmt::isoDate(n->mtime)
               << (n->isDirectory() ? QString::number(n->fileCount) : QStringLiteral("-")) << rawValue(job.action)
               << (job.warnings.isEmpty() ? QStringLiteral("-") : job.warnings.join(QLatin1Char(' ')));
        if (n->isDirectory() && n->childCount() > 0) {
            QStringList biggest;
            // Takes the first six in the tree's own order; they are the biggest because children
            // are kept largest first.
            for (size_t c = 0; c < n->childCount() && c < 6; ++c) {
                const FileNode* child = n->child(c);
                biggest << promptSafe(child->name()) + QStringLiteral(" (") + Fmt::bytes(child->size) + QLatin1Char(')');
            }
            fields << biggest.join(QStringLiteral(", "));
        }
        lines << fields.join(QStringLiteral(" | "));
    }
    lines << QStringLiteral("</scan_data>");
    return lines.join(QLatin1Char('\n'));
}

const QJsonObject& Prompts::safetySchema()
{
    // Built on first use and then shared. All three keys are required and no others allowed, in
    // step with what decode() insists on.
    static const QJsonObject schema = [] {
        const QJsonObject item{
            {QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"),
             QJsonObject{{QStringLiteral("index"), QJsonObject{{QStringLiteral("type"), QStringLiteral("integer")}}},
                         {QStringLiteral("risk"),
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                                      {QStringLiteral("enum"), QJsonArray{QStringLiteral("ok"), QStringLiteral("warn"),
                                                                          QStringLiteral("danger")}}}},
                         {QStringLiteral("warning"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}}},
            {QStringLiteral("required"),
             QJsonArray{QStringLiteral("index"), QStringLiteral("risk"), QStringLiteral("warning")}},
            {QStringLiteral("additionalProperties"), false},
        };
        return Prompts::itemsSchema(item);
    }();
    return schema;
}

std::optional<SafetyReport> SafetyReport::decode(const QByteArray& json, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<SafetyReport> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Text that isn't JSON gives a null document, which fails the next test with the same message
    // as a missing list.
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("items")).isArray())
        return fail(QStringLiteral("The answer has no list of items."));
    SafetyReport report;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("items")).toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue index = o.value(QStringLiteral("index"));
        const QJsonValue risk = o.value(QStringLiteral("risk"));
        const QJsonValue warning = o.value(QStringLiteral("warning"));
        const double d = index.toDouble();
        // JSON numbers arrive as doubles, so a whole number is recognised by its value: 2.0
        // passes, 2.5 doesn't. The limit of 9.0e15 lies just below 2^53, where doubles still hold
        // every whole number exactly, so the cast to int64_t loses nothing. Whether the index fits
        // the job list can't be told here.
        if (!v.isObject() || !index.isDouble() || std::floor(d) != d || std::fabs(d) > 9.0e15 || !risk.isString()
            || !warning.isString())
            return fail(QStringLiteral("An item of the answer is missing a field or has one of the wrong kind."));
        const auto r = riskFromRaw(risk.toString());
        if (!r)
            return fail(QStringLiteral("An item of the answer has an unknown risk."));
        report.items.push_back({int64_t(d), *r, warning.toString()});
    }
    return report;
}

// A report without items becomes an empty list, which decode() accepts as a valid answer.
QByteArray SafetyReport::encode() const
{
    QJsonArray array;
    for (const Item& item : items)
        array.append(QJsonObject{{QStringLiteral("index"), qint64(item.index)},
                                 {QStringLiteral("risk"), rawValue(item.risk)},
                                 {QStringLiteral("warning"), item.warning}});
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), array}}).toJson(QJsonDocument::Compact);
}

}  // namespace korvane

/*
 * Turns the host's add-ons and the examples into rows and pages, with a selection being one
 * string: an installed add-on's id, or an example's id behind kExamplePrefix. The functions work
 * only on what they are given, and importFile alone changes the host.
 */
#include "views/addons/AddonsWindowModel.h"

#include "model/addons/AddonHost.h"
#include "model/addons/AddonStore.h"

namespace korvane::AddonsWindowModel {

QList<Row> sidebar(const QList<Addon>& installed, const QList<Addon>& examples)
{
    QList<Row> rows;
    rows.append({Row::Kind::Header, {}, QStringLiteral("Installed")});
    if (installed.isEmpty())
        rows.append({Row::Kind::NoneYet, {}, QStringLiteral("None yet")});
    for (const Addon& a : installed)
        rows.append({Row::Kind::Installed, a.id, a.name, a.risk(), a.enabled});
    rows.append({Row::Kind::Header, {}, QStringLiteral("Examples")});
    // The prefix keeps an example apart from an installed add-on with the same id: "chart" is the
    // installed one, "example:chart" the example.
    for (const Addon& e : examples)
        rows.append({Row::Kind::Example, kExamplePrefix + e.id, e.name, e.risk(), false});
    return rows;
}

Detail detail(const std::optional<QString>& selection, const QList<Addon>& installed, const QList<Addon>& examples)
{
    if (!selection)
        return {};
    if (selection->startsWith(kExamplePrefix)) {
        for (const Addon& e : examples)
            if (kExamplePrefix + e.id == *selection)
                return {Detail::Kind::Example, e};
    }
    // Also reached by a prefixed tag that matched no example. Finding nothing here gives the Empty
    // kind.
    for (const Addon& a : installed)
        if (a.id == *selection)
            return {Detail::Kind::Installed, a};
    return {};
}

std::optional<QString> selectionFrom(const QVariant& object)
{
    if (object.typeId() == QMetaType::QString)
        return object.toString();
    return std::nullopt;
}

std::optional<QString> importFile(AddonHost& host, const QString& path, QString* error)
{
    // A failed read leaves the host untouched.
    const std::optional<Addon> imported = AddonStore::importFile(path, error);
    if (!imported)
        return std::nullopt;
    host.install(*imported);
    return imported->id;
}

}  // namespace korvane::AddonsWindowModel

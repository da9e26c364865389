#pragma once
// The decisions of the Add-ons window without its widgets: the sidebar's
// rows, which page the selection shows, the selection a "korvane.selectAddon"
// request asks for, and importing a file. Main thread only.
#include "model/addons/Addon.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace korvane {

class AddonHost;

namespace AddonsWindowModel {

inline const QString kExamplePrefix = QStringLiteral("example:");

struct Row {
    enum class Kind { Header, NoneYet, Installed, Example } kind = Kind::Header;
    QString tag;  // the selection it stands for; empty for headers and "None yet"
    QString text;
    AddonRisk risk = AddonRisk::Low;
    bool on = false;
    bool selectable() const { return !tag.isEmpty(); }
};
// "Installed" (or "None yet"), its add-ons in the host's order, "Examples", the examples.
QList<Row> sidebar(const QList<Addon>& installed, const QList<Addon>& examples);

struct Detail {
    enum class Kind { Empty, Installed, Example } kind = Kind::Empty;
    std::optional<Addon> addon;
};
Detail detail(const std::optional<QString>& selection, const QList<Addon>& installed, const QList<Addon>& examples);

// The selection a request's object asks for: a string selects, anything else clears.
std::optional<QString> selectionFrom(const QVariant& object);

// Reads the file and installs it (off, under a fresh id when taken); its
// identifier, or nothing with the sentence in *error.
std::optional<QString> importFile(AddonHost& host, const QString& path, QString* error);

}  // namespace AddonsWindowModel

}  // namespace korvane

#pragma once
// The plain values that pass between the add-on host and the views: a tab a
// running add-on added, one node of a tab's content, a right-click menu
// item, and a request waiting for the person's consent.
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace korvane {

// One node of an add-on tab's content, parsed from what its render returned.
struct AddonNode {
    QUuid id = QUuid::createUuid();  // new on every rendering
    QString type;                    // "text", "button", "item", "row", "section", "progress", "divider", "column", …
    std::optional<QString> text;
    std::optional<QString> style;
    std::optional<QString> path;
    std::optional<QString> subtitle;
    std::optional<double> value;
    std::optional<QString> action;
    QList<QPair<QString, QString>> actions;  // (title, action id)
    QList<AddonNode> children;
    bool operator==(const AddonNode&) const = default;
};

// A side-panel tab that a running add-on added.
struct AddonTab {
    QString key;  // "<add-on id>:<tab id>", unique among the tabs
    QString addonID;
    QString addonName;
    QString title;
    std::optional<AddonNode> content;  // nothing until rendered (again after each scan)
    std::optional<QString> error;
    bool operator==(const AddonTab&) const = default;
};

// A right-click menu item that a running add-on added to the file rows.
struct AddonMenuItem {
    QString id;  // "<add-on id>|<uuid>"
    QString addonID;
    QString title;
    bool operator==(const AddonMenuItem&) const = default;
};

// A running add-on's request, waiting for the person's consent. Requests
// wait in the host's queue; the host calls `decide` once per request.
struct AddonApproval {
    QUuid id = QUuid::createUuid();
    QString addonID;
    QString addonName;
    QString title;
    QString detail;
    bool isCommand = false;
    std::function<void(bool allowed)> decide;
    bool operator==(const AddonApproval& o) const { return id == o.id; }
};

}  // namespace korvane

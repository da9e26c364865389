#pragma once
// The Empty-Trash review's choices and texts, without a window: the list
// order, default and explicit ticks (risky items start unticked; the
// riskiest only tick after their name is typed), and every sentence the
// sheet, its confirmations and the name prompt show.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/trash/TrashItem.h"

#include <QHash>
#include <QList>
#include <QString>

class QFontMetrics;
#include <functional>
#include <optional>

namespace korvane {

struct TrashCheck {
    Risk risk = Risk::Ok;
    QString note;
};

class TrashReview {
public:
    // Inputs, read anew on every redraw.
    QList<TrashItem> items;
    QHash<QString, std::pair<Risk, QString>> checks;  // by the item's path in the Trash
    std::function<bool(const TrashItem&)> isShrunkOriginal;

    // The person's explicit ticks by path; cleared when the sheet closes.
    QHash<QString, bool> choice;

    std::optional<TrashCheck> check(const TrashItem& item) const;
    Risk risk(const TrashItem& item) const;
    bool isDanger(const TrashItem& item) const { return risk(item) == Risk::Danger; }
    bool isFlagged(const TrashItem& item) const { return check(item).has_value(); }
    bool shrunkOriginal(const TrashItem& item) const { return isShrunkOriginal && isShrunkOriginal(item); }

    bool isTicked(const TrashItem& item) const;
    // Returns false when ticking needs the typed name first (nothing changed).
    bool tick(const TrashItem& item, bool on);
    // The tick-all control: every listed item that is not a danger item.
    QList<TrashItem> selectable() const;
    void setAllSelectable(bool on);

    QList<TrashItem> listed() const;  // highest risk first, then newest first
    QList<TrashItem> ticked() const;  // in list order
    int64_t listedSize() const;
    int64_t tickedSize() const;
    int flaggedCount() const;
    int shrunkCount() const;
    bool anyDanger() const;

    QString title() const;
    // Empty when nothing is to be said.
    QString subtitle(bool checking, bool unreadable) const;
    QString shrunkNote() const;  // empty when no shrunk originals are listed
    QString deleteLabel(bool checking) const;
    bool deleteEnabled(bool checking, bool cleaning, bool unreadable) const;
    QString bulkTitle() const;
    QString bulkMessage() const;
    QString singleTitle(const TrashItem& item) const;
    QString singleMessage(const TrashItem& item) const;
    static QString namePrompt(const TrashItem& item);
    // A row's origin line, "From <folder>[ (unknown, goes to Desktop)] · in
    // the Trash since <date>", fitted to `width` by eliding the folder in its
    // middle: the words around it always show whole. When they leave the
    // folder no room, the folder is fitted to the first line and the words
    // wrap onto the next.
    static QString fromLine(const QString& folder, bool unknownOrigin, const QString& since, const QFontMetrics& fm,
                            int width);
    // The mark of a flagged item: the octagon for danger, the triangle for a warning.
    static QString riskSymbol(Risk risk);
    // Why a single "Delete for Good…" can't run now, or nothing when it can.
    static std::optional<QString> singleDeleteRefusal(bool cleaning);
    // The typed name matches: spaces and tabs around it ignored, letters and
    // case exact, canonically equivalent Unicode forms equal.
    static bool nameMatches(const QString& typed, const QString& name);
};

}  // namespace korvane

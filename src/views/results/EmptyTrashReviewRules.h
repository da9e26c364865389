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

// Whether an item is the original of a shrunk file. Assigning a new test
// counts as a change of the review's inputs.
class ShrunkOriginalTest {
public:
    ShrunkOriginalTest& operator=(std::function<bool(const TrashItem&)> test)
    {
        m_test = std::move(test);
        ++m_revision;
        return *this;
    }
    bool operator()(const TrashItem& item) const { return m_test && m_test(item); }
    explicit operator bool() const { return bool(m_test); }
    quint64 revision() const { return m_revision; }

private:
    std::function<bool(const TrashItem&)> m_test;
    quint64 m_revision = 0;
};

class TrashReview {
public:
    // Inputs. What the order and the counts need of each item (its path,
    // risk, whether it is a shrunk original) is worked out once per value of
    // these three and kept until one of them is replaced or changed.
    QList<TrashItem> items;
    QHash<QString, std::pair<Risk, QString>> checks;  // by the item's path in the Trash
    ShrunkOriginalTest isShrunkOriginal;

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
    // The tick-all control's counts: the selectable items, and how many of
    // them are ticked.
    std::pair<int, int> selectableCounts() const;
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
    // The same line where the words alone are wider than `width`: the
    // folder fills the first line and the words wrap below (what fromLine
    // gives then, without measuring the whole line first).
    static QString wrappedFromLine(const QString& folder, bool unknownOrigin, const QString& since,
                                   const QFontMetrics& fm, int width);
    // The mark of a flagged item: the octagon for danger, the triangle for a warning.
    static QString riskSymbol(Risk risk);
    // Why a single "Delete for Good…" can't run now, or nothing when it can.
    static std::optional<QString> singleDeleteRefusal(bool cleaning);
    // The typed name matches: spaces and tabs around it ignored, letters and
    // case exact, canonically equivalent Unicode forms equal.
    static bool nameMatches(const QString& typed, const QString& name);

private:
    struct Facts {
        QList<TrashItem> items;  // shared with the inputs they were worked out from
        QHash<QString, std::pair<Risk, QString>> checks;
        quint64 shrunkRevision = 0;
        bool valid = false;
        QStringList paths;   // by item
        QList<Risk> risks;   // by item: the check's risk, ok without one
        QList<bool> shrunk;  // by item
        QList<int> order;    // the list order, as item indexes
    };
    // The ticked items' number and size, and the selectable ones' (one pass).
    struct Counts {
        int ticked = 0, selectable = 0, selectableTicked = 0;
        int64_t tickedSize = 0;
    };
    const Facts& facts() const;
    bool tickedAt(const Facts& f, int i) const;
    Counts counts() const;
    mutable Facts m_facts;
};

}  // namespace korvane

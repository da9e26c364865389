#pragma once
// The cleanup advisor's verdicts on one numbered batch of candidates. Every
// key is required; one bad item fails the whole report. An "admin_trash"
// action decodes as `none`: the AI never chooses the administrator removal.
#include "model/cleanup/CleanupVocabulary.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace korvane {

struct CleanupReport {
    struct Item {
        qint64 id = 0;  // the candidate's row number in the prompt
        Verdict verdict = Verdict::Caution;
        QString title;
        QString reason;
        CleanAction action = CleanAction::None;
        QString expertCommand;
        bool operator==(const Item&) const = default;
    };

    QString summary;
    QList<Item> items;

    static std::optional<CleanupReport> decode(const QByteArray& json, QString* error = nullptr);
    bool operator==(const CleanupReport&) const = default;
};

}  // namespace korvane

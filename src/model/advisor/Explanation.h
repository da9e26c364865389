#pragma once
// The AI's answer to "What is this?" for one item. Keys are snake_case and
// matched exactly. An answer may never pick the administrator removal: an
// "admin_trash" action decodes as `none`.
#include "model/cleanup/CleanupVocabulary.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace korvane {

struct Explanation {
    QString title;
    QString whatItIs;
    QString ifDeleted;
    Verdict verdict = Verdict::Caution;
    CleanAction action = CleanAction::None;
    QString createdBy;
    QString expertCommand;
    std::optional<QString> safeWay;
    std::optional<QString> openApp;
    std::optional<QString> whyHere;
    std::optional<QString> prevent;
    std::optional<QString> preventFix;
    std::optional<qint64> preventDays;
    std::optional<QString> preventSettingApp;
    std::optional<QString> preventSettingKey;
    std::optional<QString> preventSettingValue;

    // None when a required key is missing, a value has the wrong type, or
    // the verdict or action names no case; `error` then says which.
    static std::optional<Explanation> decode(const QByteArray& json, QString* error = nullptr);
    static std::optional<Explanation> fromJson(const QJsonObject& object, QString* error = nullptr);
    // Optional keys that hold none are left out.
    QJsonObject toJson() const;

    bool operator==(const Explanation&) const = default;
};

}  // namespace korvane

#pragma once
// Strict readers shared by the AI answer types: exact keys, exact JSON
// types, no defaults filled in. Each throws DecodeFailure naming the key.
#include "model/cleanup/CleanupVocabulary.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace korvane::AnswerDecoding {

struct DecodeFailure {
    QString message;
};

QString requiredString(const QJsonObject& o, const char* key);
std::optional<QString> optionalString(const QJsonObject& o, const char* key);
qint64 requiredInteger(const QJsonObject& o, const char* key);
std::optional<qint64> optionalInteger(const QJsonObject& o, const char* key);
Verdict verdict(const QJsonObject& o, const char* key);
// The AI's action; "admin_trash" becomes none, since an answer may never
// choose the administrator removal.
CleanAction action(const QJsonObject& o, const char* key);

}  // namespace korvane::AnswerDecoding

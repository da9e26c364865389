#pragma once
// The requests the model sends through the channel and the few answer
// positions it reads, as pure functions (tested on fixture answers).
// Procedure ids: trash "XwAOJf", trash listing "zy0IHe", details
// "EWgK9e", quota "EzwWhf", storage saver read "EX1ySd" and set "LtlqCb",
// empty trash "vzCSKc".
#include "model/photos/GooglePhotos.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace korvane::PhotoRequests {

inline const QString kTrash = QStringLiteral("XwAOJf");
inline const QString kBinList = QStringLiteral("zy0IHe");
inline const QString kDetails = QStringLiteral("EWgK9e");
inline const QString kQuota = QStringLiteral("EzwWhf");
inline const QString kSaverRead = QStringLiteral("EX1ySd");
inline const QString kSaverSet = QStringLiteral("LtlqCb");
inline const QString kEmptyBin = QStringLiteral("vzCSKc");

// [null, 1, [ids…], 3]
QJsonArray trash(const QStringList& ids);
// [[[[[id]…]], [mask of 36: null, except 24 and 35 empty lists]]]
QJsonArray details(const QStringList& ids);
// [null, null, null, null, null, null, [[1]]]
QJsonArray saverOn();

// Quota answer: element 6 a list q of used (0), total (1), photos (3);
// numbers or decimal texts ("+123"), anything else 0. None when the answer is too short.
std::optional<GooglePhotos::Quota> quota(const QJsonValue& answer);
// Storage saver: answer[0][9][5] 2 → on, 3 → off, else none.
std::optional<bool> storageSaver(const QJsonValue& answer);
// Ids of the trash listing (answer[0] entries whose element 0 is text).
QStringList binIds(const QJsonValue& answer);
// Bytes of the details answer's records: space taken, else size, else 0 each.
int64_t detailsBytes(const QJsonValue& answer);

}  // namespace korvane::PhotoRequests

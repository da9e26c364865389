#pragma once
// The automation mode's commands on the online photo library: the dump of
// the model ("korvane-gphotos.txt"), the scan, and the commands that wait
// for the service's page calls and then write one result file each
// (preview probe, trashing one look-alike, restore, a call by hand, the
// service's trash). They drive the one model the application hands in
// (setPhotoModel); tests hand in a model over a scripted channel.
// Main thread.
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {
class GooglePhotos;
}

namespace korvane::automation {

// The model the gphotos commands drive, asked for when a command runs (the
// application's shared model is made on first use). Unset or null: those
// commands write that the library is not available.
void setPhotoModel(std::function<GooglePhotos*()> provider);
GooglePhotos* photoModel();

// ---- what the commands read (pure) ----

// One entry of the service's trash listing ("zy0IHe"): element 0 the item's
// id, element 2 a number (restore matches it; the trash list reads it as
// milliseconds since 1970), element 3 the key the restore call takes.
struct TrashEntry {
    std::optional<QString> id;
    std::optional<double> number;
    std::optional<QString> key;
    qsizetype length = 0;  // the entry's element count
};
// The entries of the answer's first element; an answer of any other shape
// is an empty trash, and elements that are not lists are no entries.
QList<TrashEntry> trashEntries(const QJsonValue& answer);

// "gphotos-restore ": the argument as a decimal number, -1 when it is not one.
double restoreNumber(const QString& argument);

// "gphotos-rpc ": the call id and, when something follows the blank after
// it, the JSON text; nothing without a call id.
struct RpcArguments {
    QString id;
    std::optional<QString> json;
};
std::optional<RpcArguments> rpcArguments(const QString& argument);

// ---- the files ----

// "korvane-gphotos.txt": two lines of the model's state.
QString gphotosDump(const GooglePhotos& photos);
// "korvane-gphotos-trash.txt" when "gphotos-trash-one" finds nothing to trash.
QString noPickLine(const GooglePhotos& photos);
// "korvane-gphotos-trashlist.txt" from the trash listing and the details answer.
QString trashListText(const QList<TrashEntry>& entries, const QJsonValue& details);

// ---- the commands ----

void gphotosScan(GooglePhotos& photos);
void gphotosPreviewTest(GooglePhotos& photos);
void gphotosTrashOne(GooglePhotos& photos);
void gphotosRestore(GooglePhotos& photos, const QString& argument);
void gphotosRpc(GooglePhotos& photos, const QString& argument);
void gphotosTrashList(GooglePhotos& photos);

}  // namespace korvane::automation

#pragma once
// The decisions of the Worth a Look tab as plain functions: its filters and
// their counts, the filter menu's entries, the move menu's entries, and the
// footer's texts and warnings for the ticked items. The panel widget only
// shows these. Main thread (reads node sizes).
#include "model/insights/BigItem.h"
#include "model/insights/Destination.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace korvane::BigOldPanelModel {

enum class Filter { All, Old, Leftovers, Cloud, Video, Photo, Music, Installers, Disks, Folders, Other };

const QList<Filter>& allFilters();
const QList<Filter>& worthChecking();  // old, leftovers, cloud
const QList<Filter>& byType();
QString title(Filter f);
std::optional<Filter> filterFromTitle(const QString& title);
bool matches(Filter f, const BigItem& item, const QDateTime& now = QDateTime::currentDateTime());
int count(Filter f, const QList<BigItem>& items, const QDateTime& now = QDateTime::currentDateTime());
// The items in filter `f`, in order.
QList<BigItem> filtered(Filter f, const QList<BigItem>& items, const QDateTime& now = QDateTime::currentDateTime());
// The filters of a group that match something, and the chosen one always.
QList<Filter> visible(const QList<Filter>& group, Filter chosen, const QList<BigItem>& items,
                      const QDateTime& now = QDateTime::currentDateTime());
// "Everything (12)", "Videos (3)".
QString menuEntry(Filter f, const QList<BigItem>& items, const QDateTime& now = QDateTime::currentDateTime());

struct MoveMenu {
    std::optional<QString> emptyLine;  // when there is nowhere to move to
    QList<Destination> drives;
    QStringList driveEntries;  // "USB · 12 GB free"
    QList<Destination> clouds; // only those that can leave files online-only
    QStringList cloudEntries;
};
MoveMenu moveMenu(const QList<Destination>& destinations);

struct Footer {
    QString selectedLine;                // "2 selected · 3 GB"
    std::optional<QString> cloudWarning; // "Move to Trash also deletes them from Dropbox, pCloud."
    std::optional<QString> freeButton;   // "Free up space, keep them in the cloud"
    QString freeHelp;
};
// `canFree` says whether the client holding a ticked cloud item can leave
// it online-only; the free button shows only when one of them can.
Footer footer(const QList<BigItem>& ticked, bool scanningCloudDrive,
              const std::function<bool(const BigItem&)>& canFree);

}  // namespace korvane::BigOldPanelModel

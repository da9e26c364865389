#pragma once
// The one or two centred lines under the after-cleanup sheet's amount: how
// much room the scan's disk has now, how much once the Trash is empty, and
// plain advice when the disk is nearly full. The sentences are decided by
// the plain functions below; the widget only shows them.
#include "model/scan/VolumeInfo.h"
#include "model/state/StateTypes.h"
#include "model/trash/TrashItem.h"

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;

namespace korvane {
class AppState;

namespace FreeSpaceText {

// The volume the scan belongs to: the scanned volume, else the listed
// volume with the longest path that holds the root's path.
std::optional<VolumeInfo> volumeFor(const std::optional<VolumeInfo>& scanned, const FileNode* root,
                                    const QList<VolumeInfo>& volumes);
// The listed volume with the longest mount path that holds `path`.
std::optional<VolumeInfo> volumeForPath(const QString& path, const QList<VolumeInfo>& volumes);
// What emptying the Trash would give back on `volume` after `result`: the
// items whose Trash lies on it, each matched to the mounted volume that
// holds it among `volumes` and `volume` itself.
int64_t trashShare(const CleanResult& result, const VolumeInfo& volume, const QList<TrashItem>& trash,
                   const QList<VolumeInfo>& volumes = {});

struct Lines {
    QString main;
    QString advice;  // empty: no advice line
};
// Nothing when the volume's total is not above 0.
std::optional<Lines> lines(const VolumeInfo& volume, int64_t share);

}  // namespace FreeSpaceText

class FreeSpaceLine : public QWidget {
    Q_OBJECT
public:
    FreeSpaceLine(AppState& app, CleanResult result, QWidget* parent = nullptr);

private:
    void refresh();

    AppState& m_app;
    CleanResult m_result;
    QLabel* m_main;
    QLabel* m_advice;
};

}  // namespace korvane

#pragma once
// The decisions of the start screen and its disk cards, as plain functions
// so they are tested without a window: how volumes are cut into rows, how
// many cards fit across, which form a disk card takes, its corner button,
// how full the disk is and the texts it shows.
#include "model/scan/VolumeInfo.h"
#include "views/style/Theme.h"

#include <QList>
#include <QString>

namespace korvane::StartModel {

// Card geometry in points: cards are exactly this wide, rows and cards are
// this far apart, the card block keeps this much room on either side.
inline constexpr int kCardWidth = 240;
inline constexpr int kCardSpacing = 18;
inline constexpr int kBlockSideMargin = 40;

// Consecutive rows of k volumes (k below 1 counts as 1); only the last row
// can be shorter. No volumes, no rows.
QList<QList<VolumeInfo>> diskRows(const QList<VolumeInfo>& volumes, int k);
// The width a row of `cards` cards needs, side margins included.
int rowWidth(int cards);
// The first layout that fits `available`: all n in one row, then rows of 4,
// 3 and 2; rows of 2 when none fits.
int cardsPerRow(int n, int available);

enum class CardForm { Disk, InstallerImage, RunningFromHere };
enum class CornerButton { None, Progress, Eject };

struct CardFacts {
    VolumeInfo volume;
    bool ejecting = false;
    bool runningFromHere = false;
};

// Whether an application living at `appPath` lives on the volume mounted at
// `volumePath` (the path followed by "/" starts the application's path).
bool runsFrom(const QString& appPath, const QString& volumePath);
bool readOnlyImage(const VolumeInfo& v);
CardForm form(const CardFacts& facts);
CornerButton corner(const CardFacts& facts);

// used ÷ max(total, 1) with used = total − importantAvailable, kept in [0, 1]
// (a volume can report more available than its total).
double fill(const VolumeInfo& v);
// Red above 0.9, orange above 0.75, the accent colour otherwise.
Token fillHue(double fill);
// "<available> free of <total>".
QString freeText(const VolumeInfo& v);
// "<total>, read-only".
QString imageSizeText(const VolumeInfo& v);
// "Eject “<name>”".
QString ejectTooltip(const VolumeInfo& v);
// Whether `v` is the volume that holds the folder `home`: of all the
// listed volumes, the one mounted deepest on the way to it.
bool holdsHome(const VolumeInfo& v, const QList<VolumeInfo>& all, const QString& home);
// The line under the name of that volume's card.
QString holdsHomeText();

}  // namespace korvane::StartModel

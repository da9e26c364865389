/*
 * Turns volume data and a window width into the choices the start screen draws, without touching a
 * widget or keeping any state. cardsPerRow picks a column count by trying rowWidth against the
 * room available, and diskRows cuts a list by such a count. form and corner share readOnlyImage,
 * so a read-only image gets its own card form and no corner button. holdsHome compares mount
 * depths across the whole volume list.
 */
#include "views/start/StartModel.h"

#include "model/scan/Fmt.h"

#include <algorithm>

namespace korvane::StartModel {

QList<QList<VolumeInfo>> diskRows(const QList<VolumeInfo>& volumes, int k)
{
    k = std::max(k, 1);
    QList<QList<VolumeInfo>> rows;
    const qsizetype n = volumes.size();
    for (qsizetype s = 0; s < n; s += k)
        rows.append(volumes.mid(s, std::min<qsizetype>(k, n - s)));
    return rows;
}

int rowWidth(int cards)
{
    cards = std::max(cards, 1);
    return cards * kCardWidth + (cards - 1) * kCardSpacing + 2 * kBlockSideMargin;
}

// A row of 4 needs 4 × 240 + 3 × 18 + 2 × 40 = 1094, a row of 3 needs 836 and a row of 2 needs
// 578. Six cards in 900 try 6, then 4, then 3, which fits.
int cardsPerRow(int n, int available)
{
    for (int k : {std::max(n, 1), 4, 3, 2}) {
        if (rowWidth(k) <= available)
            return k;
    }
    return 2;
}

bool runsFrom(const QString& appPath, const QString& volumePath)
{
    // The closing slash keeps /mnt/disk from claiming an application under /mnt/disk2.
    if (volumePath.isEmpty())
        return false;
    const QString prefix = volumePath.endsWith(QLatin1Char('/')) ? volumePath : volumePath + QLatin1Char('/');
    // "/" + "/" would match nothing; the root volume is never ejectable anyway.
    return appPath.startsWith(prefix);
}

bool readOnlyImage(const VolumeInfo& v)
{
    return v.isDiskImage && v.isReadOnly;
}

CardForm form(const CardFacts& f)
{
    // An image that can't be ejected stays InstallerImage even when the application runs from it.
    if (readOnlyImage(f.volume))
        return f.volume.canEject && f.runningFromHere ? CardForm::RunningFromHere : CardForm::InstallerImage;
    return CardForm::Disk;
}

CornerButton corner(const CardFacts& f)
{
    if (!f.volume.canEject || readOnlyImage(f.volume) || f.runningFromHere)
        return CornerButton::None;
    return f.ejecting ? CornerButton::Progress : CornerButton::Eject;
}

double fill(const VolumeInfo& v)
{
    const double used = double(v.total) - double(v.importantAvailable);
    const double value = used / double(std::max<int64_t>(v.total, 1));
    return std::clamp(value, 0.0, 1.0);
}

Token fillHue(double f)
{
    if (f > 0.9)
        return Token::red;
    if (f > 0.75)
        return Token::orange;
    return Token::accent;
}

QString freeText(const VolumeInfo& v)
{
    return Fmt::bytes(v.importantAvailable) + QStringLiteral(" free of ") + Fmt::bytes(v.total);
}

QString imageSizeText(const VolumeInfo& v)
{
    return Fmt::bytes(v.total) + QStringLiteral(", read-only");
}

QString ejectTooltip(const VolumeInfo& v)
{
    return QStringLiteral("Eject \u201C") + v.name + QStringLiteral("\u201D");
}

namespace {
// How deep a mount point lies on the way to `path`; -1 when not on it.
qsizetype startMountDepth(const QString& mountPoint, const QString& path)
{
    QString mount = mountPoint;
    while (mount.size() > 1 && mount.endsWith(QLatin1Char('/')))
        mount.chop(1);
    if (mount.isEmpty())
        return -1;
    // The root needs its own case: with a slash added it would become "//", which starts no
    // ordinary path.
    if (mount == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/')) ? 1 : -1;
    if (path == mount || path.startsWith(mount + QLatin1Char('/')))
        return mount.size();
    return -1;
}
}  // namespace

bool holdsHome(const VolumeInfo& v, const QList<VolumeInfo>& all, const QString& home)
{
    const qsizetype depth = startMountDepth(v.path(), home);
    if (depth < 0)
        return false;
    // Only a strictly deeper mount wins, so finding v itself in the list changes nothing. For
    // /home/u, a volume at / has depth 1 and loses to one at /home with depth 5.
    for (const VolumeInfo& other : all) {
        if (startMountDepth(other.path(), home) > depth)
            return false;  // a disk mounted deeper on the way holds it
    }
    return true;
}

QString holdsHomeText()
{
    return QStringLiteral("Holds your home folder");
}

}  // namespace korvane::StartModel

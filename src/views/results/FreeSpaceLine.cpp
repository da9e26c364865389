/*
 * Works out how much room the scan's disk has and words it in one or two lines. The functions pick
 * the volume, sum up the trashed items that lie on it and build the sentences without touching a
 * widget. The widget runs them in that order whenever one of the state values they read changes,
 * and hides itself when they give no text.
 */
#include "views/results/FreeSpaceLine.h"

#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/style/Label.h"

#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace FreeSpaceText {

std::optional<VolumeInfo> volumeForPath(const QString& path, const QList<VolumeInfo>& volumes)
{
    std::optional<VolumeInfo> best;
    for (const VolumeInfo& v : volumes) {
        const QString mount = v.path();
        // An empty mount path would make the prefix "/" and so match any absolute path.
        if (mount.isEmpty())
            continue;
        // The slash keeps whole folder names apart: with "/" and "/data" mounted, "/data2/x" does
        // not start with "/data/" and belongs to "/".
        const QString prefix = mount == QLatin1String("/") ? mount : mount + QLatin1Char('/');
        if (path != mount && !path.startsWith(prefix))
            continue;
        // Longest mount path wins; on a tie the earlier one stays.
        if (!best || mount.size() > best->path().size())
            best = v;
    }
    return best;
}

std::optional<VolumeInfo> volumeFor(const std::optional<VolumeInfo>& scanned, const FileNode* root,
                                    const QList<VolumeInfo>& volumes)
{
    if (scanned)
        return scanned;
    if (!root)
        return std::nullopt;
    return volumeForPath(root->path(), volumes);
}

int64_t trashShare(const CleanResult& result, const VolumeInfo& volume, const QList<TrashItem>& trash,
                   const QList<VolumeInfo>& volumes)
{
    if (result.trashed.isEmpty() || result.permanentlyDeleted)
        return 0;
    // Each drive keeps its own Trash (~/.local/share/Trash on the home's
    // drive, .Trash-<uid> at a drive's top): an item belongs to the mounted
    // volume with the longest mount path that holds it, as volumeFor picks.
    QList<VolumeInfo> all = volumes;
    // Makes the volume itself a candidate even when the list lacks it. If it is listed already,
    // the double does no harm, since owners are compared by path.
    all.append(volume);
    int64_t sum = 0;
    for (const TrashItem& item : trash) {
        // The size comes from the node, so an item without one adds nothing.
        if (!item.node)
            continue;
        const auto owner = volumeForPath(item.path(), all);
        if (owner && owner->path() == volume.path())
            sum += item.node->size;
    }
    return sum;
}

// Compares a tenth of the disk with the room now and after emptying. With 500 GB in total and 30
// GB free the mark is 50 GB: a share of 10 GB gives 40 GB, still tight, while a share of 30 GB
// gives 60 GB, so emptying is advised. At 50 GB free there is no advice.
std::optional<Lines> lines(const VolumeInfo& volume, int64_t share)
{
    if (volume.total <= 0)
        return std::nullopt;
    const int64_t free = volume.importantAvailable;
    const int64_t later = free + share;
    const double tenth = double(volume.total) * 0.1;
    Lines out;
    out.main = Fmt::bytes(free) + QStringLiteral(" free on ") + volume.name + QStringLiteral(" now");
    if (share >= 1)
        out.main += QStringLiteral(" \u00B7 about ") + Fmt::bytes(later) + QStringLiteral(" once the Trash is empty");
    // Tested first, because a disk that stays tight after emptying is tight now as well and would
    // match the second case too.
    if (tenth > double(later))
        out.advice = QStringLiteral("Still tight: a computer runs best with about a tenth of its disk free (") +
                     Fmt::bytes(int64_t(std::trunc(tenth))) + QStringLiteral(").");
    else if (tenth > double(free))
        out.advice = QStringLiteral("A nearly full disk slows a computer down. Emptying the Trash gives it room again.");
    return out;
}

}  // namespace FreeSpaceText

FreeSpaceLine::FreeSpaceLine(AppState& app, CleanResult result, QWidget* parent)
    : QWidget(parent), m_app(app), m_result(std::move(result))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_main = new Label(QString(), TextStyle::callout, Token::text, this);
    m_main->setFont(Theme::digits(TextStyle::callout));
    m_advice = new Label(QString(), TextStyle::caption, Token::text2, this);
    for (QLabel* l : {m_main, m_advice}) {
        l->setAlignment(Qt::AlignHCenter);
        l->setWordWrap(true);
        column->addWidget(l);
    }
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.scannedVolume || which == &m_app.volumes || which == &m_app.trash().trashItems ||
            which == &m_app.root)
            refresh();
    });
    refresh();
}

void FreeSpaceLine::refresh()
{
    const auto volume = FreeSpaceText::volumeFor(m_app.scannedVolume(), m_app.root(), m_app.volumes());
    std::optional<FreeSpaceText::Lines> text;
    if (volume)
        text = FreeSpaceText::lines(*volume, FreeSpaceText::trashShare(m_result, *volume, m_app.trash().trashItems(), m_app.volumes()));
    setVisible(bool(text));
    m_main->setText(text ? text->main : QString());
    m_advice->setText(text ? text->advice : QString());
    // A hidden label takes no space in the column, so a lone main line leaves no gap below it.
    m_advice->setVisible(text && !text->advice.isEmpty());
}

}  // namespace korvane

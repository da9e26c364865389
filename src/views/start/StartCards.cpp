/*
 * Decides which cards the start screen offers and words the check-up result; the decisions depend
 * only on the facts passed in, while the two dismissal flags are read from and written to the
 * saved settings.
 */
#include "views/start/StartCards.h"

#include "model/scan/Fmt.h"
#include "model/state/StateSettings.h"

namespace korvane::StartCards {

namespace {
const QString kSkippedSetup = QStringLiteral("skippedSetup");
const QString kInviteDismissed = QStringLiteral("checkupInviteDismissed");

bool loadFlag(const QString& key)
{
    // A flag never saved counts as false, so its card isn't held back.
    return StateSettings::loadSetting<bool>(key).value_or(false);
}
}  // namespace

bool showsResult(const std::optional<Checkup::Summary>& summary, const QDateTime& now)
{
    if (!summary || summary->freeable < kMinFreeable || !summary->date.isValid())
        return false;
    // The limit is strict: a check-up exactly kRecentSeconds old is already too old.
    return summary->date > now.addSecs(-kRecentSeconds);
}

Shown choose(const Facts& f)
{
    Shown shown;
    // The setup and invite cards need opposite answers on disk access, so they never show
    // together; the result card is independent and can join either.
    shown.setup = !f.hasFullDiskAccess && !f.skippedSetup;
    shown.result = showsResult(f.summary, f.now);
    shown.invite = f.frequency == CheckupFrequency::Off && !f.inviteDismissed && f.hasFullDiskAccess;
    return shown;
}

QString abbreviatedDate(const QDateTime& date, const QLocale& locale)
{
    // The check-up wrote the moment in UTC; the person reads their own day,
    // in their locale's order.
    return Fmt::abbreviatedDate(date.toLocalTime().date(), locale);
}

QString headline(const Checkup::Summary& summary, const QLocale& locale)
{
    return QStringLiteral("Your check-up on ") + abbreviatedDate(summary.date, locale) + QStringLiteral(" found ")
           + Fmt::bytes(summary.freeable) + QStringLiteral(" to clean up");
}

QString likeLine(const QStringList& top)
{
    if (top.isEmpty())
        return QString();
    // mid() takes what there is when fewer than three names exist.
    return QStringLiteral("Like ") + top.mid(0, 3).join(QStringLiteral(", ")).toLower();
}

bool skippedSetup()
{
    return loadFlag(kSkippedSetup);
}

void setSkippedSetup()
{
    StateSettings::saveSetting(true, kSkippedSetup);
}

bool inviteDismissed()
{
    return loadFlag(kInviteDismissed);
}

void setInviteDismissed()
{
    StateSettings::saveSetting(true, kInviteDismissed);
}

}  // namespace korvane::StartCards

/*
 * Checks the wording and decisions behind the sheet shown after a cleanup and the history window,
 * without building a widget. Each test fills a CleanResult or a few HistoryEntry values and hands
 * them to functions that return text, flags or small structs. In the history tests one result
 * feeds the next: emptied() yields the ids to hide and the emptying times, which days() and
 * detail() then take. Questions about what is in the Trash or still exists are passed in as
 * lambdas, so paths such as /t/a need no real file.
 */
#include "model/scan/Fmt.h"
#include "views/results/AfterCleanupSheetRules.h"
#include "views/results/HistoryWindowRules.h"

#include <gtest/gtest.h>

using namespace korvane;
namespace R = AfterCleanupSheetRules;
namespace H = HistoryWindowRules;

namespace {
// The name is what follows the last slash, so "/home/u/Docs/a.zip" gives "a.zip". make() takes no
// date, so it is set afterwards, which lets a test fix the order and the day of its rows.
HistoryEntry entry(HistoryEntry::Kind kind, const QString& path, int64_t size, const QDateTime& date,
                   std::optional<QString> trashPath = std::nullopt)
{
    HistoryEntry e = HistoryEntry::make(path.section('/', -1), path, size, kind, trashPath);
    e.date = date;
    return e;
}
}  // namespace

TEST(AfterCleanupSheet, SentencesByResult)
{
    CleanResult trashed;
    trashed.freed = 5000;
    // One URL in the trashed list is enough to switch the amount line to the Trash wording and to
    // offer undo. The result further down has freed bytes but no URLs, so its space counts as free
    // already.
    trashed.trashed = {QUrl::fromLocalFile("/t/a")};
    EXPECT_TRUE(R::success(trashed));
    EXPECT_EQ(R::amountLine(trashed),
              "is in the Trash. Empty it to get the space back. Until then you can still put things back.");
    EXPECT_TRUE(R::offersUndo(trashed));
    EXPECT_TRUE(R::asksIfUseful(trashed, true));
    // The total of 5000 equals what this run freed, so the line would only repeat it and comes
    // back as nullopt. With 9000 there were earlier cleanups, and the line names the whole 9000,
    // not the 4000 from before.
    EXPECT_FALSE(R::totalLine(5000, trashed));  // the first cleanup ever
    EXPECT_EQ(*R::totalLine(9000, trashed), Fmt::bytes(9000) + " freed with Korvane so far");

    CleanResult freed;
    freed.freed = 10;
    EXPECT_EQ(R::amountLine(freed), "is free again.");
    EXPECT_FALSE(R::offersUndo(freed));
    // A headline replaces both amount lines, trashed or not, and gets its full stop added.
    freed.headline = "Your Trash was emptied";
    trashed.headline = freed.headline;
    EXPECT_EQ(R::amountLine(freed), "Your Trash was emptied.");
    EXPECT_EQ(R::amountLine(trashed), "Your Trash was emptied.");

    CleanResult nothing;
    EXPECT_TRUE(R::nothingCleaned(nothing));
    // Errors alone take a run out of "nothing cleaned", yet do not make it a success. Only the
    // first five of the seven are listed, each with a bullet.
    nothing.errors = {"1", "2", "3", "4", "5", "6", "7"};
    EXPECT_FALSE(R::nothingCleaned(nothing));
    EXPECT_FALSE(R::success(nothing));
    EXPECT_EQ(R::shownErrors(nothing), (QStringList{"• 1", "• 2", "• 3", "• 4", "• 5"}));
    trashed.errors = {"x"};
    EXPECT_FALSE(R::asksIfUseful(trashed, true));  // never with errors

    CleanResult disk;
    disk.freed = 1;
    disk.changedDisk = true;
    EXPECT_TRUE(R::showsFreeSpace(disk, false));
    EXPECT_FALSE(R::showsFreeSpace(disk, true));  // cloud-drive scans never show it
}

TEST(AfterCleanupSheet, ComparableShrunkFiles)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The trash path ties an entry to a cleanup, since it is matched against the URLs in
    // CleanResult::trashed. The replacement is the smaller file that stays behind.
    auto shrunk = [&](const QString& name, const QString& trash) {
        HistoryEntry e = entry(HistoryEntry::Kind::Shrunk, "/home/u/" + name, 10, now, trash);
        e.replacement = "/home/u/small-" + name;
        return e;
    };
    // Two of the four qualify: a.mov and b.MP4, whose upper-case extension still counts as video.
    // c.m4a is audio, and the trash path of d.mov is not among the URLs below.
    QList<HistoryEntry> history{shrunk("a.mov", "/t/a.mov"), shrunk("b.MP4", "/t/b.MP4"), shrunk("c.m4a", "/t/c.m4a"),
                                shrunk("d.mov", "/t/elsewhere")};
    CleanResult r;
    r.trashed = {QUrl::fromLocalFile("/t/a.mov"), QUrl::fromLocalFile("/t/b.MP4"), QUrl::fromLocalFile("/t/c.m4a")};
    auto all = [](const QString&) { return true; };
    EXPECT_EQ(R::shrunkPairs(r, history, all).size(), 2);  // audio never, other runs never
    EXPECT_EQ(R::compareLabel(2), "Compare with the originals…");
    // A restored original is no longer offered, which leaves b.MP4 as the only pair.
    history[0].restored = true;
    EXPECT_EQ(R::shrunkPairs(r, history, all).size(), 1);
    EXPECT_EQ(R::compareLabel(1), "Compare with the original…");
    // The smaller file is gone: nothing to compare.
    EXPECT_TRUE(R::shrunkPairs(r, history, [](const QString& p) { return !p.contains("small-"); }).isEmpty());
    // This flag wins even though the trashed URLs are still filled in.
    r.permanentlyDeleted = true;
    EXPECT_TRUE(R::shrunkPairs(r, history, all).isEmpty());
}

TEST(HistoryWindow, SubtitleAndEmptyList)
{
    EXPECT_EQ(H::subtitle(0, {}), "Every cleanup is listed here.");
    const QDateTime d(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);
    const QString s = H::subtitle(2048, {entry(HistoryEntry::Kind::Cleaned, "/h/x", 1, d)});
    // The entry holds a UTC time but the subtitle shows a local day, so the expected date is
    // converted too. Otherwise the test would fail in zones where 10:00 UTC falls on another day.
    EXPECT_EQ(s, Fmt::bytes(2048) + " since you opened Korvane · listed since "
                     + Fmt::abbreviatedDate(d.toLocalTime().date()));
    EXPECT_TRUE(H::emptyListText(0).startsWith("What you clean up shows up here"));
    EXPECT_TRUE(H::emptyListText(1).startsWith("Earlier cleanups count toward the total"));
}

TEST(HistoryWindow, EmptiedEntriesFoldIntoTheirItem)
{
    // Built in local time so that 10:00, 11:00 and 12:00 share one local day in every zone. The
    // same-day wording and the single day group below depend on that.
    const QDateTime t0(QDate(2026, 3, 4), QTime(10, 0), Qt::LocalTime);
    HistoryEntry moved = entry(HistoryEntry::Kind::Trashed, "/home/u/Docs/a.zip", 100, t0.toUTC(), "/t/a.zip");
    // The path of an Emptied entry is a place in the Trash. It equals the trashPath of the moved
    // item, and that match folds the two rows into one.
    HistoryEntry gone = entry(HistoryEntry::Kind::Emptied, "/t/a.zip", 100, t0.addSecs(3600).toUTC());
    HistoryEntry wholeTrash = entry(HistoryEntry::Kind::Emptied, "/t", 500, t0.addSecs(7200).toUTC());
    const auto f = H::emptied({moved, gone, wholeTrash});
    EXPECT_TRUE(f.hidden.contains(gone.id));
    EXPECT_FALSE(f.hidden.contains(wholeTrash.id));  // emptying the whole Trash stays a row
    ASSERT_TRUE(f.emptiedAt.contains(moved.id));

    const QString same = H::detail(moved, f.emptiedAt.value(moved.id), "/home/u");
    EXPECT_TRUE(same.startsWith("Moved to the Trash ")) << same.toStdString();
    EXPECT_TRUE(same.contains(" · Trash emptied "));
    EXPECT_TRUE(same.endsWith(" · ~/Docs"));
    EXPECT_FALSE(same.contains(Fmt::abbreviatedDate(t0.date())));  // same day: time only
    EXPECT_TRUE(same.contains(" · Trash emptied " + Fmt::shortTime(t0.addSecs(3600).time()) + " · "));
    // Two days on, the time alone would mislead, so the date is written as well.
    const QString later = H::detail(moved, t0.addDays(2).toUTC(), "/home/u");
    EXPECT_TRUE(later.contains(" · Trash emptied " + Fmt::dateAndTime(t0.addDays(2)) + " · ")) << later.toStdString();

    HistoryEntry shrunk = entry(HistoryEntry::Kind::Shrunk, "/home/u/v.mov", 1, t0.toUTC(), "/t/v.mov");
    EXPECT_TRUE(H::detail(shrunk, t0.toUTC(), "/home/u").startsWith("Shrunk "));
    EXPECT_TRUE(H::detail(shrunk, t0.toUTC(), "/home/u").contains(" · original deleted "));

    // Three entries go in and the hidden one drops out, leaving two. The 12:00 emptying comes
    // before the 10:00 move.
    const auto days = H::days({moved, gone, wholeTrash}, f.hidden);
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].entries.size(), 2);
    EXPECT_EQ(days[0].entries[0].id, wholeTrash.id);  // newest first
}

TEST(HistoryWindow, BreakdownAndTrashCard)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    HistoryEntry inTrash = entry(HistoryEntry::Kind::Trashed, "/h/a", 700, now, "/t/a");
    // Was moved to the Trash, but neither lambda below finds it there, so its 20 bytes count as
    // deleted.
    HistoryEntry deleted = entry(HistoryEntry::Kind::Trashed, "/h/b", 20, now, "/t/b");
    HistoryEntry cleaned = entry(HistoryEntry::Kind::Cleaned, "/h/c", 30, now);
    HistoryEntry restored = entry(HistoryEntry::Kind::Cleaned, "/h/d", 40, now);
    restored.restored = true;
    HistoryEntry compressed = entry(HistoryEntry::Kind::Compressed, "/h/e", 50, now);
    auto inTrashFn = [&](const HistoryEntry& e) { return e.id == inTrash.id; };
    auto exists = [](const QString& p) { return p == "/t/a"; };
    const auto groups = H::breakdown({inTrash, deleted, cleaned, restored, compressed}, inTrashFn, exists);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].label, "In the Trash");
    EXPECT_EQ(groups[0].size, 700);
    EXPECT_EQ(groups[1].label, "Deleted");
    EXPECT_EQ(groups[1].size, 20);
    EXPECT_EQ(groups[2].label, "Cleaned up");

    // Measured 500 bytes while the history says 700 are ours: 500 of it is ours.
    const auto card = H::trashCard(false, TrashSize{500, 3}, 700);
    EXPECT_EQ(card.title, Fmt::bytes(500) + " waiting in the Trash");
    EXPECT_TRUE(card.text.endsWith(Fmt::bytes(500) + " of it is from Korvane and can still be put back below."));
    EXPECT_TRUE(card.openButton);
    EXPECT_EQ(H::trashCard(false, TrashSize{500, 3}, 0).text, "That space only comes back once the Trash is emptied.");
    // nullopt means the size is not known yet, which differs from a measured size of zero on the
    // next line.
    EXPECT_TRUE(H::trashCard(false, std::nullopt, 0).measuring);
    EXPECT_EQ(H::trashCard(false, TrashSize{0, 0}, 0).title, "The Trash is empty");
    // The first argument overrides the measured size: 5 bytes are given, yet the title says the
    // Trash can't be read.
    EXPECT_EQ(H::trashCard(true, TrashSize{5, 1}, 0).title, "Korvane can't look inside the Trash");
}

// The history's journal: a run's entries reach "history.json" in batches,
// survive a kill (the next start merges the journal the killed process
// left), meet a second process writing at the same time without loss, and
// a line that can't be read loses nothing else and is reported.
#include "model/trash/History.h"
#include "model/trash/HistoryBook.h"
#include "model/trash/HistoryJournal.h"
#include "platform/CheckedRead.h"
#include "platform/PrivateFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

namespace {

HistoryEntry journalEntry(const QString& name)
{
    return HistoryEntry::make(name, QStringLiteral("/home/a/") + name, 100, HistoryEntry::Kind::Trashed);
}

QString journalFolder()
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Korvane");
}

QStringList journalsLeft()
{
    return QDir(journalFolder()).entryList({QStringLiteral("history-journal-*")}, QDir::Files | QDir::Hidden);
}

QSet<QString> storedNames()
{
    QSet<QString> out;
    for (const HistoryEntry& e : History::load())
        out.insert(e.name);
    return out;
}

// Runs `work` in a child process and waits for it; true when it ended as
// `killed` says (by SIGKILL, or by a clean exit).
bool inChild(const std::function<void()>& work, bool killed)
{
    const pid_t child = fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return killed ? (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) : (WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

TEST(HistoryJournal, BatchesReachTheFileOnlyEveryFewEntries)
{
    HistoryBook book(0);  // no gap between saves: the count alone decides
    QList<HistoryEntry> list;
    for (int i = 0; i < HistoryBook::kMinBatch - 1; ++i)
        EXPECT_FALSE(book.record(list, journalEntry(QStringLiteral("e%1").arg(i))));
    EXPECT_TRUE(History::load().isEmpty());  // not yet in the file: in the journal
    EXPECT_TRUE(book.record(list, journalEntry(QStringLiteral("last"))));
    EXPECT_EQ(History::load().size(), HistoryBook::kMinBatch);
    EXPECT_EQ(list.size(), HistoryBook::kMinBatch);
}

// A fast run's batches wait for the gap between saves: the journal keeps
// them meanwhile, and a flush saves them all.
TEST(HistoryJournal, AFastRunSavesAtMostOncePerGap)
{
    HistoryBook book;
    QList<HistoryEntry> list;
    QList<HistoryEntry> many;
    for (int i = 0; i < 3 * HistoryBook::kMinBatch; ++i)
        many.append(journalEntry(QStringLiteral("fast%1").arg(i)));
    EXPECT_FALSE(book.record(list, many));
    EXPECT_EQ(book.pending(), 3 * HistoryBook::kMinBatch);
    EXPECT_TRUE(History::load().isEmpty());
    book.flush(list);
    EXPECT_EQ(History::load().size(), 3 * HistoryBook::kMinBatch);
    EXPECT_EQ(book.pending(), 0);
    QList<HistoryEntry> more;
    for (int i = 0; i < HistoryBook::kMinBatch; ++i)
        more.append(journalEntry(QStringLiteral("more%1").arg(i)));
    EXPECT_FALSE(book.record(list, more));  // the gap starts again with the save
    EXPECT_EQ(book.pending(), HistoryBook::kMinBatch);
}

// A run killed between batches: its entries are only in its journal, and
// the next start merges them and removes the journal.
TEST(HistoryJournal, EntriesOfAKilledRunAreMergedAtTheNextStart)
{
    History::save({journalEntry(QStringLiteral("before"))});
    ASSERT_TRUE(inChild(
        [] {
            HistoryBook book;
            QList<HistoryEntry> list;
            for (int i = 0; i < 10; ++i)
                book.record(list, journalEntry(QStringLiteral("run%1").arg(i)));
            ::raise(SIGKILL);
        },
        true));
    EXPECT_EQ(storedNames(), QSet<QString>{QStringLiteral("before")});
    EXPECT_EQ(journalsLeft().size(), 1);
    EXPECT_TRUE(HistoryJournal::mergeOrphans().isEmpty());
    QSet<QString> expected{QStringLiteral("before")};
    for (int i = 0; i < 10; ++i)
        expected.insert(QStringLiteral("run%1").arg(i));
    EXPECT_EQ(storedNames(), expected);
    EXPECT_TRUE(journalsLeft().isEmpty());
    // A second start finds nothing more to do.
    EXPECT_TRUE(HistoryJournal::mergeOrphans().isEmpty());
    EXPECT_EQ(History::load().size(), 11);
}

// A live process's journal is never taken for a killed one's, and two
// processes recording at the same time both end up whole in the file.
TEST(HistoryJournal, TwoProcessesRecordingAtOnceLoseNothing)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        ::close(ready[0]);
        HistoryBook book;
        QList<HistoryEntry> list;
        for (int i = 0; i < 150; ++i) {
            book.record(list, journalEntry(QStringLiteral("child%1").arg(i)));
            if (i == 10)
                (void)!::write(ready[1], "x", 1);
        }
        book.flush(list);
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    // The child's journal is live now: merging orphans must leave it alone.
    HistoryJournal::mergeOrphans();
    HistoryBook book;
    QList<HistoryEntry> list;
    for (int i = 0; i < 150; ++i)
        book.record(list, journalEntry(QStringLiteral("parent%1").arg(i)));
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    book.flush(list);
    const QSet<QString> names = storedNames();
    EXPECT_EQ(names.size(), 300);
    for (int i = 0; i < 150; ++i) {
        EXPECT_TRUE(names.contains(QStringLiteral("child%1").arg(i))) << i;
        EXPECT_TRUE(names.contains(QStringLiteral("parent%1").arg(i))) << i;
    }
    // What the parent shows after its save holds the child's entries too.
    EXPECT_EQ(list.size(), 300);
}

TEST(HistoryJournal, AnUnreadableLineLosesNothingElseAndIsReported)
{
    const HistoryEntry first = journalEntry(QStringLiteral("first"));
    const HistoryEntry last = journalEntry(QStringLiteral("last"));
    const auto line = [](const HistoryEntry& e) {
        return QJsonDocument(QJsonObject{{QStringLiteral("entry"), History::entryJson(e)}}).toJson(QJsonDocument::Compact);
    };
    const QByteArray truncated = line(journalEntry(QStringLiteral("cut"))).left(40);
    const QString path = journalFolder() + QStringLiteral("/history-journal-0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B.jsonl");
    QDir().mkpath(journalFolder());
    test::writeFile(path, line(first) + "\nnot json at all\n" + "{\"entry\":{\"id\":\"x\"}}\n" + line(last) + '\n'
                              + truncated);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);  // as the journal's writer makes it
    const QStringList problems = HistoryJournal::mergeOrphans();
    ASSERT_EQ(problems.size(), 3);
    EXPECT_TRUE(problems.at(0).startsWith(QStringLiteral("Line 2 of the history journal"))) << problems.at(0).toStdString();
    EXPECT_TRUE(problems.at(1).startsWith(QStringLiteral("Line 3 of"))) << problems.at(1).toStdString();
    EXPECT_TRUE(problems.at(2).startsWith(QStringLiteral("Line 5 of"))) << problems.at(2).toStdString();
    EXPECT_EQ(storedNames(), (QSet<QString>{QStringLiteral("first"), QStringLiteral("last")}));
    // The file is kept aside, bad lines and all, and not merged twice.
    EXPECT_FALSE(QFile::exists(path));
    const QStringList aside = QDir(journalFolder()).entryList({QStringLiteral("history-journal-*.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(HistoryJournal::mergeOrphans().isEmpty());
}

// A save that can't write "history.json" (here a folder takes its name just
// before the new file would) loses nothing: the entries stay pending and in
// the journal, and the next save writes them.
TEST(HistoryJournal, AFailedSaveKeepsTheEntriesInTheJournal)
{
    HistoryBook book(0);
    QList<HistoryEntry> list;
    QList<HistoryEntry> entries;
    for (int i = 0; i < HistoryBook::kMinBatch; ++i)
        entries.append(journalEntry(QStringLiteral("kept%1").arg(i)));
    const QString path = History::url();
    platform::setBeforePrivateRenameHook([path] {
        QFile::remove(path);
        QDir().mkpath(path + QStringLiteral("/in-the-way"));
    });
    book.record(list, entries);
    platform::setBeforePrivateRenameHook({});
    EXPECT_EQ(book.pending(), HistoryBook::kMinBatch);
    ASSERT_EQ(journalsLeft().size(), 1);
    const QString journal = journalFolder() + QLatin1Char('/') + journalsLeft().first();
    EXPECT_GT(QFileInfo(journal).size(), 0);  // not cleared as if saved
    ASSERT_TRUE(QDir(path).removeRecursively());
    book.flush(list);
    EXPECT_EQ(History::load().size(), HistoryBook::kMinBatch);
    EXPECT_EQ(book.pending(), 0);
    EXPECT_EQ(QFileInfo(journal).size(), 0);  // now it is
}

// A journal is data, never instructions: a journal in the data folder that
// forges a swap (a Trash place that is a person's document or key, a file
// outside the home, a history entry for a system file), or one another
// account owns or can write, leaves every file as it was and adds nothing
// to the history.
namespace {

struct ForgedFile {
    QString path;
    QByteArray bytes;
};

struct ForgedJournal {
    QList<ForgedFile> files;  // made first, and checked untouched after
    QList<QByteArray> lines;
    std::optional<unsigned> personIs;  // the person's account, when not this process's
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
};

QJsonObject forgedMark(const QString& path, quint64 fallbackInode = 0)
{
    QJsonObject m{{QStringLiteral("device"), QStringLiteral("1")},
                  {QStringLiteral("inode"), QString::number(fallbackInode)},
                  {QStringLiteral("size"), 1},
                  {QStringLiteral("mtime"), 1},
                  {QStringLiteral("mtimeNsec"), 0}};
    struct stat st {};
    if (!path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        m[QStringLiteral("device")] = QString::number(st.st_dev);
        m[QStringLiteral("inode")] = QString::number(st.st_ino);
        m[QStringLiteral("size")] = qint64(st.st_size);
        m[QStringLiteral("mtime")] = qint64(st.st_mtim.tv_sec);
        m[QStringLiteral("mtimeNsec")] = qint64(st.st_mtim.tv_nsec);
    }
    return m;
}

// An intent of a shrink and where it says the original went, as a
// journal's lines; identities are read from the files named (an attacker
// can read those), or made up for files that aren't there.
QList<QByteArray> forgedShrink(const QString& path, const QString& dest, const QString& twin, const QString& originalFrom,
                               const QString& replacementFrom, const std::optional<QString>& placedAt)
{
    HistoryEntry draft = HistoryEntry::make(QFileInfo(path).fileName(), path, 4096, HistoryEntry::Kind::Shrunk,
                                            std::nullopt, false, dest);
    draft.replacementBytes = QFile::encodeName(dest);
    const auto b64 = [](const QString& p) { return QString::fromLatin1(QFile::encodeName(p).toBase64()); };
    const QJsonObject swap{{QStringLiteral("kind"), QStringLiteral("shrink")},
                           {QStringLiteral("path"), b64(path)},
                           {QStringLiteral("dest"), b64(dest)},
                           {QStringLiteral("twin"), b64(twin)},
                           {QStringLiteral("original"), forgedMark(originalFrom, 777001)},
                           {QStringLiteral("replacement"), forgedMark(replacementFrom, 777002)}};
    QList<QByteArray> lines{QJsonDocument(QJsonObject{{QStringLiteral("intent"), History::entryJson(draft)},
                                                      {QStringLiteral("swap"), swap}})
                                .toJson(QJsonDocument::Compact)};
    if (placedAt)
        lines.append(QJsonDocument(QJsonObject{{QStringLiteral("placed"), draft.id.toString(QUuid::WithoutBraces).toUpper()},
                                               {QStringLiteral("trashPath"), *placedAt},
                                               {QStringLiteral("mark"), forgedMark(*placedAt, 777003)}})
                         .toJson(QJsonDocument::Compact));
    return lines;
}

class ForgedJournalTest : public ::testing::TestWithParam<const char*> {};

ForgedJournal forgedCase(const std::string& name)
{
    const QString h = test::home();
    const QString outside = test::makeTempDir(QStringLiteral("outside"));
    ForgedJournal j;
    if (name == "placed-document" || name == "owned-by-another" || name == "writable-by-others") {
        // The "Trash place" of a shrink is a document: settling would drop it.
        j.files = {{h + "/Pictures/a.jpg", "the photo"}, {h + "/Documents/important.doc", "the document"}};
        for (const ForgedFile& f : j.files)
            test::writeFile(f.path, f.bytes);
        j.lines = forgedShrink(h + "/Pictures/a.jpg", h + "/Pictures/a.jpg", h + "/Pictures/.korvane-ABCDEF-a.jpg",
                               h + "/Pictures/a.jpg", QString(), h + "/Documents/important.doc");
        if (name == "owned-by-another") {
            j.personIs = unsigned(::geteuid()) + 1;  // the journal is this process's (root's in CI), 0644
            j.mode |= QFile::ReadGroup | QFile::ReadOther;
        } else if (name == "writable-by-others") {
            j.mode |= QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        }
    } else if (name == "key-to-public") {
        // A key "put back" from its "Trash place" to a public folder.
        j.files = {{h + "/.ssh/id_rsa", "the key"}};
        test::writeFile(j.files.at(0).path, j.files.at(0).bytes);
        QDir().mkpath(h + "/Public");
        j.lines = forgedShrink(h + "/Public/key", h + "/Public/key", h + "/Public/.korvane-ABCDEF-key.", QString(),
                               QString(), h + "/.ssh/id_rsa");
    } else if (name == "outside-home") {
        // A file outside the home: its "second name" in the Trash is another
        // file, so settling would remove it.
        j.files = {{outside + "/b.jpg", "outside photo"}, {outside + "/b.heic", "outside new"},
                   {outside + "/other.txt", "outside other"}};
        for (const ForgedFile& f : j.files)
            test::writeFile(f.path, f.bytes);
        j.lines = forgedShrink(outside + "/b.jpg", outside + "/b.heic", outside + "/.korvane-ABCDEF-b.heic",
                               outside + "/b.jpg", outside + "/b.heic", outside + "/other.txt");
    } else if (name == "system-file-entry") {
        // "shrunk /etc/passwd": the new file "in place" is the system file.
        j.lines = forgedShrink(QStringLiteral("/etc/passwd"), QStringLiteral("/etc/passwd"),
                               QStringLiteral("/etc/.korvane-ABCDEF-passwd."), QString(), QStringLiteral("/etc/passwd"),
                               std::nullopt);
    }
    return j;
}

}  // namespace

TEST_P(ForgedJournalTest, LeavesEveryFileAndTheHistoryAlone)
{
    const ForgedJournal j = forgedCase(GetParam());
    QDir().mkpath(journalFolder());
    const QString path = journalFolder() + QStringLiteral("/history-journal-5B1C2D3E-4F50-4A6B-8C7D-9E0F1A2B3C4D.jsonl");
    test::writeFile(path, j.lines.join('\n') + '\n');
    ASSERT_TRUE(QFile::setPermissions(path, j.mode));
    platform::setOwnAccountForTests(j.personIs);
    HistoryJournal::mergeOrphans();
    platform::setOwnAccountForTests(std::nullopt);
    for (const ForgedFile& f : j.files) {
        QFile file(f.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.path.toStdString();
        EXPECT_EQ(file.readAll(), f.bytes) << f.path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(test::home() + "/Public/key"));
    EXPECT_TRUE(History::load().isEmpty());
    // Nothing is left to be read again at the next start.
    for (const QString& left : journalsLeft())
        EXPECT_FALSE(left.endsWith(QStringLiteral(".jsonl"))) << left.toStdString();
}

INSTANTIATE_TEST_SUITE_P(HistoryJournal, ForgedJournalTest,
                         ::testing::Values("placed-document", "key-to-public", "outside-home", "owned-by-another",
                                           "writable-by-others", "system-file-entry"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

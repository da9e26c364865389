// The online photo page's call log of the automation mode: what one line
// holds (never the page's token), and how the log file is written: appended,
// 0600, never through a link or into anything but a regular file, and not
// at all without "--test-window".
#include "model/automation/AutomationFiles.h"
#include "model/photos/web/PhotoWebSession.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace {

// Of all these fields just rpcids reaches the log line, as its first word; f.sid stands here so
// that its absence can be checked.
const QString kAddress = QStringLiteral(
    "https://photos.fake.test/_/PhotosUi/data/batchexecute?rpcids=lcxiM&source-path=%2F&f.sid=-42&bl=boq_1"
    "&pageId=none&rt=c");

// Gives "<missing>" when the file can't be opened, so that a missing log differs from an empty
// one.
QString readLog()
{
    QFile f(automation::stateFilePath(QStringLiteral("gphotos-rpclog")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

}  // namespace

TEST(AutomationCallLog, ALineHoldsTheCallIdAndTheFieldsButNeverTheToken)
{
    // The plain word "secret" sits between encoded characters, so the search below finds a leaked
    // token whether or not it was decoded.
    const QString token = QStringLiteral("AJ1x%2Bsecret%3A1700");
    // Names are decoded before they are compared: %61t is "at" and is dropped, as is an "at"
    // without a value, so "at=1&x=2&%61t=…&at&y" leaves "x=2&y". In values both "+" and %20 become
    // a blank, and %0D%0A becomes two, one for each character.
    const struct {
        const char* name;
        QString address;
        // A JSON value because a body may be something other than text. An empty text still gives
        // a line, the id and a blank; a null value gives none.
        QJsonValue body;
        // No value means that the call isn't logged. The limit of 600 counts the fields without
        // the id: "f.req=" takes 6 characters, so 594 of the 700 x's remain.
        std::optional<QString> line;
    } cases[] = {
        {"the page's own call", kAddress,
         QStringLiteral("f.req=%5B%5B%5B%22lcxiM%22%2C%22%5B%5C%22x%5C%22%5D%22%2Cnull%2C%22generic%22%5D%5D%5D&at=")
             + token + QStringLiteral("&"),
         QStringLiteral(R"(lcxiM f.req=[[["lcxiM","[\"x\"]",null,"generic"]]])")},
        {"token first, form blanks", kAddress, QStringLiteral("at=") + token + QStringLiteral("&f.req=a+b%20c"),
         QStringLiteral("lcxiM f.req=a b c")},
        {"every at goes, also an encoded name", kAddress,
         QStringLiteral("at=1&x=2&%61t=") + token + QStringLiteral("&at&y"), QStringLiteral("lcxiM x=2&y")},
        {"line ends become blanks", kAddress, QStringLiteral("f.req=a%0Ab%0D%0Ac"), QStringLiteral("lcxiM f.req=a b  c")},
        {"cut to 600 characters", kAddress, QStringLiteral("f.req=") + QString(700, QLatin1Char('x')),
         QStringLiteral("lcxiM f.req=") + QString(594, QLatin1Char('x'))},
        {"several ids", QStringLiteral("https://photos.fake.test/data/batchexecute?rpcids=EzwWhf%2CEX1ySd"),
         QStringLiteral("f.req=1"), QStringLiteral("EzwWhf,EX1ySd f.req=1")},
        {"an empty body", kAddress, QStringLiteral(""), QStringLiteral("lcxiM ")},
        {"no batch call", QStringLiteral("https://photos.fake.test/data/other?rpcids=x"), QStringLiteral("f.req=1"),
         std::nullopt},
        {"a body that is no text", kAddress, QJsonValue(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> line = PhotoWebSession::callLogLine(QUrl(c.address), c.body);
        EXPECT_EQ(line, c.line);
        if (line) {
            EXPECT_FALSE(line->contains(QLatin1String("secret")));
            EXPECT_FALSE(line->contains(QLatin1String("f.sid")));
        }
    }
}

TEST(AutomationCallLog, TheLogIsAppendedPrivateAndNeverThroughALink)
{
    const QString path = automation::stateFilePath(QStringLiteral("gphotos-rpclog"));
    ASSERT_FALSE(path.isEmpty());
    // Lines are appended, so a log left from before would spoil the exact comparison below.
    QFile::remove(path);
    EXPECT_TRUE(automation::appendStateLine(QStringLiteral("gphotos-rpclog"), QStringLiteral("lcxiM f.req=1")));
    EXPECT_TRUE(automation::appendStateLine(QStringLiteral("gphotos-rpclog"), QStringLiteral("EWgK9e f.req=2")));
    EXPECT_EQ(readLog(), QStringLiteral("lcxiM f.req=1\nEWgK9e f.req=2\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits from the mode, leaving the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link at the log's name is not followed: its target stays as it was.
    const QString target = test::makeTempDir() + QStringLiteral("/elsewhere.txt");
    test::writeFile(target, "untouched");
    // QFile::link doesn't replace an existing file, so the name has to be free first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path));
    EXPECT_FALSE(automation::appendStateLine(QStringLiteral("gphotos-rpclog"), QStringLiteral("x")));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("untouched"));
    // The refusal also leaves the link in place; it isn't swapped for a fresh log.
    EXPECT_TRUE(QFileInfo(path).isSymLink());

    // Nor is anything but a regular file written to, and a FIFO does not hang the writer.
    QFile::remove(path);
    // Opening a FIFO for writing normally blocks until someone reads from it, so a writer that
    // opened it plainly would hang this test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_FALSE(automation::appendStateLine(QStringLiteral("gphotos-rpclog"), QStringLiteral("x")));
    // The FIFO mustn't stay at the log's name, where a later reader could block on it.
    QFile::remove(path);
}

TEST(AutomationCallLog, ANormalRunKeepsNoLog)
{
    // The tests run without "--test-window".
    EXPECT_FALSE(automation::pageCallLog());
}

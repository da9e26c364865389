// The command-line report of the real executable with a real AI connection:
// the settings point the "local" connection at a chat-completions server on
// 127.0.0.1, so the advisor's batch goes over HTTP in the real wire format
// and its answer reaches the printed list.
#include "support/LocalHttpServer.h"
#include "support/OtherAccount.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
// A home the report run can use; as root the run drops to "nobody".
struct ReportRunHome {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/korvane-airun-XXXXXX")};
    QString path(const QString& rel) const { return dir.path() + QLatin1Char('/') + rel; }

    void pointAIAt(const QUrl& base) const
    {
        QDir().mkpath(path(QStringLiteral("home/.config/Korvane")));
        QFile f(path(QStringLiteral("home/.config/Korvane/Korvane.conf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nbackend=local\nlocalURL=" + base.toString().toUtf8() + "\nlocalModel=llama3.2\n");
    }
    void giveToRunner() const
    {
        QDir().mkpath(path(QStringLiteral("runtime")));
        if (test::runningAsRoot()) {
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), dir.path()});
            QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
        }
        QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QByteArray chatAnswer(const QJsonObject& report)
{
    const QJsonObject message{{"role", "assistant"},
                              {"content", QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact))}};
    const QJsonObject choice{{"index", 0}, {"message", message}, {"finish_reason", "stop"}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

struct RunOutput {
    bool ended = false;
    int status = -1;
    QString out;
    QString err;
};

// Runs the report over the home folder, serving the test's HTTP server
// meanwhile (the process is waited for without blocking the event loop).
RunOutput runReport(const ReportRunHome& home)
{
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", home.path(QStringLiteral("home")));
    env.insert("XDG_RUNTIME_DIR", home.path(QStringLiteral("runtime")));
    const test::OtherAccountCommand command = test::asOtherAccount(
        QStringLiteral(KORVANE_BINARY), {"--scan", home.path(QStringLiteral("home")), "--print-report"});
    RunOutput r;
    if (command.program.isEmpty()) {
        ADD_FAILURE() << command.why.toStdString();
        return r;
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(command.program, command.arguments);
    QElapsedTimer t;
    t.start();
    // Only a guard against a hang: the run takes a second or two.
    while (!(r.ended = p.waitForFinished(20)) && t.elapsed() < 120000)
        QCoreApplication::processEvents();
    if (!r.ended) {
        p.kill();
        p.waitForFinished();
    }
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
}  // namespace

TEST(ReportRun, PrintsTheAIsVerdictsBesideTheBuiltInOnes)
{
    if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv to run as another account";
    test::LocalHttpServer server;
    ReportRunHome home;
    ASSERT_TRUE(home.dir.isValid());
    // One folder only the AI can judge (a keyword name), one cache the
    // built-in catalogue knows.
    test::writeFileOfSize(home.path(QStringLiteral("home/render-logs/out.log")), 21000000);
    test::writeFileOfSize(home.path(QStringLiteral("home/.cache/someapp/blob.bin")), 22000000);
    home.pointAIAt(server.url(QStringLiteral("/v1")));
    home.giveToRunner();

    server.setHandler([](const test::HttpRequestSeen& req) {
        if (!req.path.endsWith("/chat/completions"))
            return test::HttpReply::json(404, "{}");
        const QJsonObject report{
            {"summary", "About 21 MB of old render logs can go."},
            {"items", QJsonArray{QJsonObject{{"id", 0}, {"verdict", "safe"}, {"title", "Render logs"},
                                             {"reason", "Old render logs nobody reads."}, {"action", "trash"},
                                             {"expert_command", ""}}}}};
        return test::HttpReply::json(200, chatAnswer(report));
    });
    const RunOutput r = runReport(home);
    ASSERT_TRUE(r.ended) << "the report run never ended";
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("SUMMARY: About 21 MB of old render logs can go."));
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "[safe] [trash] ai 21.0 MB Render logs \u2014 Old render logs nobody reads. {~/render-logs} selected=true")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("] rule 22.0 MB ")) && r.out.contains(QStringLiteral("{~/.cache/someapp}")))
        << r.out.toStdString();
    // One advisor batch was asked, in the chat-completions format, naming
    // the folder (the overview of the scan may ask too).
    QList<QJsonObject> batches;
    for (const test::HttpRequestSeen& req : server.requests()) {
        if (req.body.contains("You receive candidates from a disk scan"))
            batches.append(req.json());
    }
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.first().value("model").toString(), QStringLiteral("llama3.2"));
    EXPECT_TRUE(QJsonDocument(batches.first()).toJson().contains("render-logs"));

    // The server drops every connection: the error line, then the built-in
    // list. A fresh home, so nothing is remembered from the first run.
    ReportRunHome down;
    test::writeFileOfSize(down.path(QStringLiteral("home/render-logs/out.log")), 21000000);
    test::writeFileOfSize(down.path(QStringLiteral("home/.cache/someapp/blob.bin")), 22000000);
    down.pointAIAt(server.url(QStringLiteral("/v1")));
    down.giveToRunner();
    server.setDrop(true);
    const RunOutput d = runReport(down);
    ASSERT_TRUE(d.ended) << "the report run never ended";
    EXPECT_EQ(d.status, 0) << d.err.toStdString();
    EXPECT_TRUE(d.out.startsWith(QStringLiteral("AI ERROR: "))) << d.out.toStdString();
    EXPECT_TRUE(d.out.contains(QStringLiteral("\nSUMMARY: -\n"))) << d.out.toStdString();
    EXPECT_TRUE(d.out.contains(QStringLiteral("{~/.cache/someapp}"))) << d.out.toStdString();
    EXPECT_FALSE(d.out.contains(QStringLiteral("Render logs"))) << d.out.toStdString();
}

// A server that answers without end can't keep the report run going or grow
// it without bound: the answer is cut at its size limit and the run ends with
// the error line and the built-in list.
TEST(ReportRun, EndsWhenTheAIAnswersWithoutEnd)
{
    if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv to run as another account";
    test::LocalHttpServer server;
    server.setHandler([](const test::HttpRequestSeen&) {
        test::HttpReply r = test::HttpReply::json(200, "{\"choices\":[");
        r.declaredLength = -2;
        r.after = test::HttpReply::After::Flood;
        return r;
    });
    ReportRunHome home;
    test::writeFileOfSize(home.path(QStringLiteral("home/render-logs/out.log")), 21000000);
    test::writeFileOfSize(home.path(QStringLiteral("home/.cache/someapp/blob.bin")), 22000000);
    home.pointAIAt(server.url(QStringLiteral("/v1")));
    home.giveToRunner();
    const RunOutput r = runReport(home);
    ASSERT_TRUE(r.ended) << "the report run never ended";
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The advisor and the overview ask side by side: whichever passes the
    // shared cap first, one answer alone or the two together, is let go.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("AI ERROR: The AI's answer was larger than 64 MB"))
                || r.out.startsWith(QStringLiteral("AI ERROR: The AI's answers together were larger than 64 MB")))
        << r.out.left(400).toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("{~/.cache/someapp}"))) << r.out.left(2000).toStdString();
}

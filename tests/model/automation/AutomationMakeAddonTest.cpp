// "make-addon ": the AI makes an add-on and reviews it, and the result file
// holds the answer or "ERROR: " with the sentence; nothing is installed.
#include "ai/AIBackend.h"
#include "ai/AddonAI.h"
#include "model/addons/AddonHost.h"
#include "model/automation/AutomationCommands.h"
#include "model/automation/AutomationFiles.h"
#include "model/state/AppState.h"
#include "model/state/StateTestSupport.h"

#include <QFile>
#include <QFuture>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Answers the making request with one text and the review with another;
// an empty answer stands for a failed request.
class MakeAddonBackend : public AIBackend {
public:
    MakeAddonBackend(QByteArray made, QByteArray reviewed) : m_made(std::move(made)), m_reviewed(std::move(reviewed)) {}
    QString label() const override { return QStringLiteral("make-addon fake"); }
    QFuture<QByteArray> complete(const QString& system, const QString&, const QJsonObject&,
                                 const QString&) const override
    {
        // The two requests are told apart by their system prompt alone: the review prompt gets the
        // review, and any other prompt gets the made add-on.
        const QByteArray answer = system == AddonAI::reviewSystem() ? m_reviewed : m_made;
        // The failure travels inside the future as an exception and is not thrown from this call.
        if (answer.isEmpty())
            return QtFuture::makeExceptionalFuture<QByteArray>(
                std::make_exception_ptr(AIError::http(500, QStringLiteral("overloaded"))));
        return QtFuture::makeReadyFuture(answer);
    }

private:
    QByteArray m_made, m_reviewed;
};

// An absent file and an empty one both give an empty string, so the test can wait for text to
// appear.
QString makeAddonFile()
{
    QFile f(automation::stateFilePath(QStringLiteral("make-addon")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QByteArray kMade =
    R"({"name":"Old Logs","description":"Finds old logs.","permissions":["read","clean"],"code":"korv.log(\"hi\");","reply":"Here it is."})";
// The expected file uses the risk, its reason, the summary and the "does" list. Neither "touches"
// nor "matches_description" appears in it.
const QByteArray kReviewed =
    R"({"summary":"Lists old logs.","does":["Reads the scan","Asks before cleaning"],"touches":[],"risk":"high","risk_reason":"It can move files to the Trash.","matches_description":true})";

}  // namespace

TEST(AutomationMakeAddon, WritesTheAnswerOrTheFailureAndInstallsNothing)
{
    const struct {
        const char* name;
        bool withAI;
        QByteArray made, reviewed;
        // An empty text here means that any line beginning with "ERROR: " is accepted, since the
        // wording after it is not fixed by this test.
        QString file;
    } cases[] = {
        {"no AI set up", false, {}, {}, QStringLiteral("ERROR: AI not configured")},
        {"made and reviewed", true, kMade, kReviewed,
         QStringLiteral("REPLY: Here it is.\nNAME: Old Logs\nPERMS: [\"read\", \"clean\"]\n"
                        "RISK: high \u2014 It can move files to the Trash.\nSUMMARY: Lists old logs.\n"
                        "DOES: [\"Reads the scan\", \"Asks before cleaning\"]\n--- CODE\nkorv.log(\"hi\");")},
        {"making fails", true, {}, kReviewed, QString()},
        {"review fails", true, kMade, {}, QString()},
        {"unreadable review", true, kMade, "not json", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StateFakes fakes;
        AppState state(test::fakeServices(fakes));
        // Without this step the state has no AI to ask, which is what the first case needs to get
        // its "AI not configured" line.
        if (c.withAI) {
            // The factory keeps its own copies, so every backend it makes starts with both
            // answers.
            const QByteArray made = c.made, reviewed = c.reviewed;
            state.addons().makeBackend = [made, reviewed] { return std::make_unique<MakeAddonBackend>(made, reviewed); };
        }
        // The file of the case before has to go, or the wait below would end at once and read the
        // old answer.
        QFile::remove(automation::stateFilePath(QStringLiteral("make-addon")));
        automation::perform(state, QStringLiteral("make-addon find old logs"));
        ASSERT_TRUE(test::waitUntil([] { return !makeAddonFile().isEmpty(); }));
        if (c.file.isEmpty())
            EXPECT_TRUE(makeAddonFile().startsWith(QStringLiteral("ERROR: "))) << makeAddonFile().toStdString();
        else
            EXPECT_EQ(makeAddonFile(), c.file);
        // Holds after success as well as failure: even a made and reviewed add-on is only written
        // to the file, not added to the list.
        EXPECT_TRUE(state.addons().addons().isEmpty());
    }
}

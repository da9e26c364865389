/*
 * Gives add-on tests a real AppState and add-on host on top of fake services. A test shows a tree,
 * either scanned from the folder `base` or built by hand; both ways set the tree, move the phase
 * to Results and then tell the host that the scan finished. Add-ons are installed through the
 * host, and the test polls their logs until the expected output arrives. Size guards and questions
 * to the AI land in lists shared with the test, so it can read them afterwards.
 */
#pragma once
// A state with a real add-on host over a fixture tree, and small helpers to
// install an add-on and wait for what it does.
#include "../state/StateTestSupport.h"
#include "ai/AIBackend.h"
#include "model/addons/AddonHost.h"
#include "model/scan/DiskScanner.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

namespace korvane::test {

// An AI connection that answers every question with one fixed answer.
class FixedAnswerBackend : public AIBackend {
public:
    explicit FixedAnswerBackend(QByteArray answer, std::shared_ptr<QStringList> asked)
        : m_answer(std::move(answer)), m_asked(std::move(asked))
    {
    }
    QString label() const override { return QStringLiteral("fixed"); }
    QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject& schema,
                                 const QString& effort) const override
    {
        // All four parts go into one string, the schema as compact JSON, so a test can search one
        // entry for any of them. A const method can append here because the list is reached
        // through a pointer.
        m_asked->append(system + QLatin1Char('|') + prompt + QLatin1Char('|') + effort + QLatin1Char('|')
                        + QString::fromUtf8(QJsonDocument(schema).toJson(QJsonDocument::Compact)));
        return QtFuture::makeReadyFuture(m_answer);
    }

private:
    QByteArray m_answer;
    std::shared_ptr<QStringList> m_asked;
};

struct AddonFixture {
    // Declared before `state`, so it is destroyed after it.
    StateFakes fakes;
    std::unique_ptr<AppState> state;
    QString base;

    AddonFixture()
    {
        StateServices s = fakeServices(fakes);
        // The lambda holds its own reference to the list instead of `this`. The member is declared
        // last, yet its initializer has already run when this body starts.
        auto guards = guardsAdded;
        s.addSizeGuard = [guards](const QString& path, int64_t limit) { guards->append({path, limit}); };
        state = std::make_unique<AppState>(s);
        base = home();
    }
    AddonHost& host() { return state->addons(); }

    // Scans the real folder `base` and shows its results.
    FileNode* scan()
    {
        auto scanner = DiskScanner::forPath(base, false);
        FileNode* root = scanner->scan(base);
        state->setTree(scanner->tree(), root);
        state->phase.set(Phase::Results);
        host().scanFinished(root, state->tree());
        return root;
    }
    // Shows a made-up tree.
    void show(TreeBuilder& b)
    {
        state->setTree(b.tree, b.root);
        state->phase.set(Phase::Results);
        host().scanFinished(b.root, b.tree);
    }

    Addon install(const QString& id, QList<AddonPermission> permissions, const QString& code)
    {
        Addon a;
        a.id = id;
        // Raises the first letter only: "demo" becomes "Demo".
        a.name = id.left(1).toUpper() + id.mid(1);
        a.author = QStringLiteral("Test");
        a.permissions = std::move(permissions);
        a.code = code;
        a.enabled = true;
        a.createdAt = QDateTime::currentDateTimeUtc();
        host().install(a);
        return a;
    }
    QStringList log(const QString& id) { return host().log(id); }
    // Counts the whole log, earlier lines included, and more lines than asked for also pass.
    bool waitLog(const QString& id, int lines) { return waitUntil([&] { return log(id).size() >= lines; }); }
    bool waitForLine(const QString& id, const QString& line)
    {
        return waitUntil([&] { return log(id).contains(line); });
    }

    std::shared_ptr<QList<std::pair<QString, int64_t>>> guardsAdded =
        std::make_shared<QList<std::pair<QString, int64_t>>>();
};

}  // namespace korvane::test

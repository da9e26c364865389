// Both sides of the privileged scan: scan() asks for the run and reads its
// result file back; runScanAndExit() is that run.
#include "model/scan/Admin.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/NodeDTO.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>
#include <cstdio>
#include <mutex>

namespace korvane::Admin {

namespace {

std::mutex g_exeLock;
QString g_testExecutable;

QString scanExecutable()
{
    {
        std::lock_guard guard(g_exeLock);
        if (!g_testExecutable.isEmpty())
            return g_testExecutable;
    }
    // The kernel's answer, never argv[0]: what runs as the administrator
    // must be this very file.
    const QString exe = platform::executablePath();
    return exe.isEmpty() ? QCoreApplication::applicationFilePath() : exe;
}

}  // namespace

void setScanExecutableForTesting(const QString& path)
{
    std::lock_guard guard(g_exeLock);
    g_testExecutable = path;
}

ScanResult scan(const QStringList& paths)
{
    const QString folder = AppPaths::privateTempDir();
    if (folder.isEmpty())
        throw Failure::failed(QStringLiteral("Korvane's private folder could not be made, so the locked folders cannot be read."));
    // The privileged run creates this file itself, exclusively and only in
    // this private folder, and hands it to the person.
    const QString out = folder + QStringLiteral("/korvane-admin-scan-")
                        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json");
    QStringList words{quote(scanExecutable()), QStringLiteral("--admin-scan"), QStringLiteral("--out"), quote(out)};
    for (const QString& p : paths)
        words << quote(p);
    run(words.join(QLatin1Char(' ')));

    platform::ScratchFile cleanup{out};
    const qint64 limit = std::min<qint64>(kMaxResultBytes, qint64(std::max<qsizetype>(1, paths.size())) * 256 * 1024 * 1024);
    const platform::CheckedRead read = platform::readCheckedFile(out, limit);
    if (!read.ok())
        throw Failure::failed(QStringLiteral("The administrator scan's result could not be read: %1").arg(read.error));
    ScanResult result;
    result.tree = ScanTree::create();
    DecodedScan decoded = decodeScanOutput(read.data, *result.tree);

    int opened = 0;
    for (FileNode* root : std::as_const(decoded.trees)) {
        if (!root->accessDenied())
            ++opened;
    }
    QStringList lines{QStringLiteral("asked: ") + QString::number(paths.size()) + QStringLiteral(", ran as: ")
                      + decoded.whoami + QStringLiteral(", opened: ") + QString::number(opened)};
    for (auto it = decoded.errors.begin(); it != decoded.errors.end(); ++it)
        lines << QStringLiteral("  still locked: ") + it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    log(lines);

    result.trees = std::move(decoded.trees);
    result.errors = std::move(decoded.errors);
    return result;
}

int runScanAndExit(const QStringList& arguments)
{
    // Each tree is encoded before the next scan starts, so only the
    // current one is kept.
    std::shared_ptr<DiskScanner> current;
    return runScanAndExit(arguments, [&current](const QString& path) {
        current = DiskScanner::forPath(path, false);
        return current->scan(path);
    });
}

int runScanAndExit(const QStringList& arguments, const std::function<FileNode*(const QString&)>& scanPath)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--out"));
    if (at < 0 || at + 1 >= arguments.size())
        return 2;
    const QString outPath = arguments[at + 1];
    const QStringList requested = arguments.mid(at + 2);

    ScanOutput output;
    output.whoami = QStringLiteral("uid ") + QString::number(platform::realUserId());
    for (const QString& path : requested) {
        if (const int err = platform::tryOpenDirectory(path))
            output.errors.insert(path, platform::errorText(err));
        const FileNode* root = scanPath(path);
        int64_t budget = NodeDTO::kBudget;
        QByteArray node;
        if (!NodeDTO::encode(root, budget, node))
            return 3;
        output.trees.insert(path, node);  // a path given twice keeps the later tree
    }
    const auto data = output.encode();
    if (!data)
        return 3;

    // Run by the administrator for the person: the file goes only into a
    // folder the person owns and keeps closed, is new, is 0600 and is
    // handed to them. Run directly, it belongs to whoever ran it.
    const auto person = platform::elevatingUserId();
    const bool elevated = platform::runningAsAdministrator() && person.has_value();
    QString why;
    if (!platform::writeNewPrivateFile(outPath, *data, elevated ? *person : platform::effectiveUserId(),
                                       elevated ? person : std::nullopt, &why)) {
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return kResultFileRefused;
    }
    return 0;
}

}  // namespace korvane::Admin

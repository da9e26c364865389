/*
 * Answers each request by running a command-line tool and reading what it prints. complete() turns
 * a request into a queued job, and startNext() passes jobs to run() while a slot is free. A run
 * ends through one of the process signals, which frees the slot, settles the answer and has
 * startNext() called again from the event loop. The slot count and waiting list are shared without
 * a lock, so all of this must stay on one thread. detect() uses none of that state.
 */
#include "ai/ClaudeCLIBackend.h"

#include "ai/AIError.h"
#include "ai/AnswerPromise.h"
#include "ai/JSONExtract.h"
#include "ai/TextCut.h"
#include "platform/AppPaths.h"
#include "platform/AppPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTimer>
#include <deque>
#include <memory>

namespace korvane {

namespace {

// Bytes that aren't valid UTF-8 become replacement characters instead of an error, so broken tool
// output can still be quoted in a message.
QString lossyUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// Directories usually carry the executable bit too, so the file check is needed as well.
bool isExecutableCli(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// One request to the tool, waiting or running. Main thread only.
struct CliJob {
    QString path;
    QStringList args;
    QByteArray input;
    int timeoutMs = 0;
    // Becomes null once the promise has deleted itself, so check it before each use.
    QPointer<AnswerPromise> answer;
};

// The cap on tools running at once, shared by every backend value.
struct CliQueue {
    int running = 0;
    std::deque<std::shared_ptr<CliJob>> waiting;
};

CliQueue& queue()
{
    static CliQueue q;
    return q;
}

void startNext();

void run(const std::shared_ptr<CliJob>& job)
{
    // Counted before the start, because a failed start also goes through done(), which takes the
    // slot back.
    ++queue().running;
    auto* proc = new QProcess();
    // Shared with the handlers below, which still run long after this function has returned.
    auto out = std::make_shared<QByteArray>();
    auto err = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    auto timedOut = std::make_shared<bool>(false);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool's own folder comes first, so a program installed beside it is found even when the
    // inherited PATH lacks that folder.
    const QString folder = QFileInfo(job->path).path();
    env.insert(QStringLiteral("PATH"), QStringList{folder, QStringLiteral("/opt/homebrew/bin"),
                                                   QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"),
                                                   QStringLiteral("/bin"), env.value(QStringLiteral("PATH"))}
                                           .join(QLatin1Char(':')));
    proc->setProcessEnvironment(env);
    const QString work = AppPaths::privateTempDir();
    proc->setWorkingDirectory(work.isEmpty() ? AppPaths::home() : work);
    proc->setProgram(job->path);
    proc->setArguments(job->args);

    // Ends the run once, whatever came first: exit, failure to start, time-out, cancel.
    auto done = [proc, finished]() {
        // Only the first caller gets true and may report an outcome; a second ending must not free
        // the slot twice.
        if (*finished)
            return false;
        *finished = true;
        --queue().running;
        // This runs inside one of the process's own signals, so the object can't be deleted on the
        // spot.
        proc->deleteLater();
        // Deferred so that a row of jobs that fail to start doesn't nest startNext() and run()
        // inside each other.
        QTimer::singleShot(0, [] { startNext(); });
        return true;
    };

    // Both pipes are drained as bytes arrive, so neither can fill and stall the tool.
    QObject::connect(proc, &QProcess::readyReadStandardOutput, proc, [proc, out] { out->append(proc->readAllStandardOutput()); });
    QObject::connect(proc, &QProcess::readyReadStandardError, proc, [proc, err] { err->append(proc->readAllStandardError()); });
    QObject::connect(proc, &QProcess::errorOccurred, proc, [proc, job, done](QProcess::ProcessError e) {
        // Other errors, such as a crash, are followed by finished, which ends the run there.
        if (e != QProcess::FailedToStart)
            return;
        const QString why = proc->errorString();
        if (done() && job->answer)
            job->answer->fail(AIPlatformError(
                QStringLiteral("Couldn't start Claude Code at \u201c%1\u201d: %2").arg(job->path, why)));
    });
    QObject::connect(proc, &QProcess::finished, proc,
                     [proc, job, out, err, timedOut, done](int code, QProcess::ExitStatus) {
                         // Picks up whatever arrived between the last read signal and the exit.
                         out->append(proc->readAllStandardOutput());
                         err->append(proc->readAllStandardError());
                         // done() is asked first, so a cancelled run whose answer is already gone
                         // still gives its slot back.
                         if (!done() || !job->answer)
                             return;
                         // Checked before the output is read, since a killed tool would otherwise
                         // be reported as a bad exit. The default of 600000 ms reads as "within
                         // 600 seconds".
                         if (*timedOut) {
                             job->answer->fail(AIError::cli(
                                 QStringLiteral("it gave no answer within %1 seconds, so it was stopped")
                                     .arg(job->timeoutMs / 1000)));
                             return;
                         }
                         // readEnvelope() reports by throwing, and an exception must not leave a
                         // Qt signal handler, so it becomes the answer's failure.
                         try {
                             job->answer->succeed(ClaudeCLIBackend::readEnvelope(*out, *err, code));
                         } catch (...) {
                             job->answer->fail(std::current_exception());
                         }
                     });
    auto* timer = new QTimer(proc);
    timer->setSingleShot(true);
    // Only marks and kills; the finished handler then reports, so the slot stays taken until the
    // process has really ended.
    QObject::connect(timer, &QTimer::timeout, proc, [proc, timedOut] {
        *timedOut = true;
        proc->kill();
    });
    if (job->answer) {
        QObject::connect(job->answer.data(), &AnswerPromise::canceled, proc, [proc] { proc->kill(); });
    }

    // A failed start can be signalled from within this call, so every handler is connected
    // beforehand. The process object is still valid on the next line because its deletion waits
    // for the event loop.
    proc->start();
    if (*finished)
        return;  // could not start; already reported
    timer->start(job->timeoutMs);
    proc->write(job->input);
    // Takes effect once the buffered prompt is written; without it, a tool reading to the end of
    // its input would keep waiting.
    proc->closeWriteChannel();
}

void startNext()
{
    CliQueue& q = queue();
    // run() raises the count, which ends the loop. With six jobs queued and four slots, four
    // start; the first to end brings the count to 3 and lets the fifth in.
    while (q.running < ClaudeCLIBackend::kMaxParallel && !q.waiting.empty()) {
        std::shared_ptr<CliJob> job = q.waiting.front();
        q.waiting.pop_front();
        if (!job->answer || job->answer->isDone())
            continue;  // cancelled while waiting
        run(job);
    }
}

}  // namespace

ClaudeCLIBackend::ClaudeCLIBackend(QString path, std::optional<QString> model, int timeoutMs)
    : m_path(std::move(path)), m_model(std::move(model)), m_timeoutMs(timeoutMs)
{
}

QString ClaudeCLIBackend::label() const
{
    QString s = QStringLiteral("your Claude Code login");
    if (m_model)
        s += QStringLiteral(" (") + *m_model + QLatin1Char(')');
    return s;
}

QStringList ClaudeCLIBackend::arguments(const QString& system, const QString& schemaText, const QString& effort,
                                        const std::optional<QString>& model)
{
    // Each flag and its value are separate neighbouring entries, so adding or removing a lone
    // entry would pair a flag with the wrong value. Quotes and line breaks in the system text or
    // schema need no escaping, as no shell reads them.
    QStringList args{QStringLiteral("-p"),
                     QStringLiteral("--setting-sources"),
                     QString(),
                     QStringLiteral("--output-format"),
                     QStringLiteral("json"),
                     QStringLiteral("--tools"),
                     QString(),
                     QStringLiteral("--strict-mcp-config"),
                     QStringLiteral("--no-session-persistence"),
                     QStringLiteral("--system-prompt"),
                     system,
                     QStringLiteral("--json-schema"),
                     schemaText,
                     QStringLiteral("--effort"),
                     effort};
    // Without a model the flag is left out and the choice stays with the tool.
    if (model)
        args << QStringLiteral("--model") << *model;
    return args;
}

QByteArray ClaudeCLIBackend::readEnvelope(const QByteArray& out, const QByteArray& err, int status)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &perr);
    if (perr.error == QJsonParseError::NoError && doc.isObject()) {
        // The envelope decides; the exit status is not looked at here.
        const QJsonObject env = doc.object();
        const QJsonValue result = env.value(QLatin1String("result"));
        // Only a JSON true counts as an error; a missing field or the text "true" goes on to the
        // checks below.
        if (env.value(QLatin1String("is_error")) == QJsonValue(true))
            throw AIError::cli(result.isString() ? result.toString() : QStringLiteral("unknown error"));
        // Structured output wins over the result text, which is searched for an object only when
        // this field is neither an object nor an array.
        const QJsonValue structured = env.value(QLatin1String("structured_output"));
        if (structured.isObject())
            return QJsonDocument(structured.toObject()).toJson(QJsonDocument::Compact);
        if (structured.isArray())
            return QJsonDocument(structured.toArray()).toJson(QJsonDocument::Compact);
        if (result.isString())
            return JSONExtract::object(result.toString());
        throw AIError::badOutput(QStringLiteral("no result field"));
    }
    // Reached when standard output is empty, not JSON or not an object. Standard error is quoted
    // if it has anything: status 1 with "no login" there gives "exit 1: no login".
    const QString excerpt = TextCut::left(lossyUtf8(err.isEmpty() ? out : err), 600);
    if (status != 0)
        throw AIError::cli(QStringLiteral("exit %1: ").arg(status) + excerpt);
    throw AIError::cli(QStringLiteral("unexpected output: ") + excerpt);
}

QFuture<QByteArray> ClaudeCLIBackend::complete(const QString& system, const QString& prompt,
                                               const QJsonObject& schema, const QString& effort) const
{
    auto job = std::make_shared<CliJob>();
    job->path = m_path;
    job->args = arguments(system, lossyUtf8(QJsonDocument(schema).toJson(QJsonDocument::Compact)), effort, m_model);
    job->input = prompt.toUtf8();
    job->timeoutMs = m_timeoutMs;
    // Nothing here owns the promise: it deletes itself once settled, and the job only holds a
    // guarded pointer.
    auto* answer = new AnswerPromise();
    job->answer = answer;
    QFuture<QByteArray> future = answer->future();
    queue().waiting.push_back(job);
    // Starts the oldest waiting jobs, not necessarily this one; with all slots busy the future
    // simply stays pending.
    startNext();
    return future;
}

std::optional<QString> ClaudeCLIBackend::detect()
{
    const QString home = AppPaths::home();
    const QStringList candidates{home + QStringLiteral("/.local/bin/claude"),
                                 home + QStringLiteral("/.claude/local/claude"),
                                 QStringLiteral("/opt/homebrew/bin/claude"),
                                 QStringLiteral("/usr/local/bin/claude"),
                                 home + QStringLiteral("/.npm-global/bin/claude"),
                                 home + QStringLiteral("/.bun/bin/claude")};
    for (const QString& c : candidates) {
        if (isExecutableCli(c))
            return c;
    }
    // On this desktop the tool is often simply on PATH.
    const QStringList pathDirs = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& dir : pathDirs) {
        const QString c = dir + QStringLiteral("/claude");
        // Relative PATH entries are skipped, since what they name depends on the current folder.
        if (dir.startsWith(QLatin1Char('/')) && isExecutableCli(c))
            return c;
    }

    QString shell = QString::fromLocal8Bit(qgetenv("SHELL"));
    if (shell.isEmpty())
        shell = isExecutableCli(QStringLiteral("/bin/zsh")) ? QStringLiteral("/bin/zsh") : QStringLiteral("/bin/sh");
    QProcess proc;
    proc.setProgram(shell);
    // An interactive login shell reads the person's startup files, so a PATH set only there counts
    // too.
    proc.setArguments({QStringLiteral("-ilc"), QStringLiteral("command -v claude")});
    // With no input to read, a startup file that asks a question can't hold the shell open.
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    // One budget of 8 seconds for starting and running together.
    const QDeadlineTimer deadline(8000);
    proc.start();
    // Each wait gets only what is left: a start that took 1 second leaves 7 for the run.
    if (!proc.waitForStarted(int(deadline.remainingTime())) || !proc.waitForFinished(int(deadline.remainingTime()))) {
        proc.kill();
        proc.waitForFinished(1000);  // reaps the killed shell; SIGKILL ends it at once
        return std::nullopt;
    }
    const QStringList lines = lossyUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Read from the end, because startup files may print before the command does. After a greeting
    // line, "/opt/x/claude" is still found, while an alias definition is passed over for not
    // starting with a slash.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->startsWith(QLatin1Char('/')) && isExecutableCli(*it))
            return *it;
    }
    return std::nullopt;
}

}  // namespace korvane

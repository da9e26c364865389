/*
 * Reads and changes GSettings values by running the gsettings tool once per call and returning its
 * trimmed output. GSettingsStore builds the argument lists, and runGsettings turns a tool that
 * won't start, a timeout and a non-zero exit into the same empty result. No state is kept between
 * calls.
 */
#include "platform/PreferenceStore.h"

#include <QProcess>
#include <QStringList>

namespace korvane::platform {

namespace {
constexpr int kGsettingsTimeoutMs = 10'000;

std::optional<QString> runGsettings(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("gsettings"), arguments);
    if (!p.waitForStarted())
        return std::nullopt;
    if (!p.waitForFinished(kGsettingsTimeoutMs)) {
        // The second wait lets the killed child end before p goes out of scope.
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class GSettingsStore : public PreferenceStore {
public:
    std::optional<QString> range(const QString& schema, const QString& key) override
    {
        const auto out = runGsettings({QStringLiteral("range"), schema, key});
        if (!out)
            return std::nullopt;
        // "type b", "type i", or "enum\n'a'\n'b'" and the like for other kinds.
        const QString first = out->section(QLatin1Char('\n'), 0, 0).trimmed();
        // Empty text, unlike nothing, means the key exists but its range is of another kind, such
        // as an enum.
        if (!first.startsWith(QLatin1String("type ")))
            return QString();
        return first.mid(5).trimmed();
    }
    std::optional<QString> get(const QString& schema, const QString& key) override
    {
        return runGsettings({QStringLiteral("get"), schema, key});
    }
    bool set(const QString& schema, const QString& key, const QString& value) override
    {
        // Success is that a result came back, not its text, which may be empty.
        return runGsettings({QStringLiteral("set"), schema, key, value}).has_value();
    }
};
}  // namespace

std::shared_ptr<PreferenceStore> gsettingsStore()
{
    return std::make_shared<GSettingsStore>();
}

}  // namespace korvane::platform

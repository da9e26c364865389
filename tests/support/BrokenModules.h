#pragma once
// Runs checks in a fresh copy of the test program whose loader finds a broken
// stand-in (an empty file) for each named module before the real one beside
// libkorvane_core.so: the loader reads LD_LIBRARY_PATH before the library's
// run path and stops at a file it can't load, so the module is "missing" the
// way a damaged install leaves it, with no seam in the product. The copy is a
// gtest death-test child (exec'd anew, so no module is loaded yet).
#include "support/BtrfsImage.h"
#include "support/TestEnv.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace korvane::test {

// `checks` returns the first check that failed, or an empty text; the copy
// prints it and the test fails with it.
inline void expectWithBrokenModules(const QStringList& modules, const std::function<QString()>& checks)
{
    const QString dir = makeTempDir(QStringLiteral("broken-modules"));
    for (const QString& m : modules) {
        QFile stub(dir + QStringLiteral("/libkorvane_") + m + QStringLiteral(".so"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    }
    const QByteArray before = qgetenv("LD_LIBRARY_PATH");
    const bool hadBefore = qEnvironmentVariableIsSet("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(dir));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QString failed = checks();
            if (!failed.isEmpty())
                std::fprintf(stderr, "FAILED CHECK: %s\n", failed.toUtf8().constData());
            std::fflush(stderr);
            std::_Exit(failed.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (hadBefore)
        qputenv("LD_LIBRARY_PATH", before);
    else
        qunsetenv("LD_LIBRARY_PATH");
}

// The same on a btrfs image of the child's own (made and removed there);
// skipped where none can be made (not root, no loop devices).
inline void expectOnBtrfsWithBrokenModules(const QStringList& modules,
                                           const std::function<QString(const QString& mountPoint)>& checks)
{
    {
        BtrfsImage probe;
        if (!probe.ok())
            GTEST_SKIP() << probe.why().toStdString();
    }
    expectWithBrokenModules(modules, [&checks]() -> QString {
        BtrfsImage fs;
        if (!fs.ok())
            return QStringLiteral("no btrfs image: ") + fs.why();
        return checks(fs.mountPoint());
    });
}

}  // namespace korvane::test

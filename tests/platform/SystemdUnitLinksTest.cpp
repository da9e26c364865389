// Unit files against links planted at their names: writing replaces the
// link and never writes into the file it points at, and when systemctl then
// refuses, what stood there before comes back exactly (the link as a link,
// the person's own unit as it was) and nothing we did not write is deleted.
#include "platform/SystemdUserTimers.h"
#include "support/FakeSystemctl.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
QByteArray unitBytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
}  // namespace

TEST(SystemdUnitLinks, ALinkedUnitNeverWritesThroughAndARefusalPutsBackWhatStoodThere)
{
    test::FakeSystemctl systemctl;
    const QString units = platform::SystemdUser::unitFolder();
    ASSERT_TRUE(QDir().mkpath(units));
    const QString bashrc = test::home() + "/.bashrc";
    test::writeFile(bashrc, "export PATH=$HOME/bin:$PATH\n");
    const QString service = units + "/korvane-checkup-weekly.service";
    const QString timer = units + "/korvane-checkup-weekly.timer";
    ASSERT_TRUE(QFile::link(bashrc, service));
    test::writeFile(timer, "[Timer]\nOnCalendar=daily\n");  // the person's own

    systemctl.refuseEnable("Unit file is masked.");
    EXPECT_EQ(platform::SystemdUser::install("korvane-checkup-weekly", "[Unit]\nnew\n", "[Timer]\nnew\n"),
              "Unit file is masked.");
    EXPECT_EQ(unitBytesOf(bashrc), "export PATH=$HOME/bin:$PATH\n");
    EXPECT_EQ(QFileInfo(service).symLinkTarget(), bashrc);
    EXPECT_EQ(unitBytesOf(timer), "[Timer]\nOnCalendar=daily\n");
    EXPECT_EQ(QDir(units).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);

    // Accepted: the link is replaced by our unit, its target untouched.
    systemctl.refuseEnable({});
    EXPECT_EQ(platform::SystemdUser::install("korvane-checkup-weekly", "[Unit]\nnew\n", "[Timer]\nnew\n"), "");
    EXPECT_FALSE(QFileInfo(service).isSymLink());
    EXPECT_EQ(unitBytesOf(service), "[Unit]\nnew\n");
    EXPECT_EQ(unitBytesOf(bashrc), "export PATH=$HOME/bin:$PATH\n");
    EXPECT_EQ(QDir(units).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);
}

// Sizes of recorded files read many at a time: each answer is the one the
// one-path look gives, whatever lies at the path (a link, a folder, nothing,
// a folder reached through a link), in the paths' order.
#include "platform/FolderAges.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvane;

TEST(FolderAges, ManyFilesAnswerAsEachAlone)
{
    const QString dir = test::makeTempDir("sizes");
    test::writeFile(dir + "/a/one.bin", QByteArray(10000, 'x'));
    test::writeFile(dir + "/a/two.bin", QByteArray(1, 'y'));
    test::writeFile(dir + "/b/three.bin", QByteArray(70000, 'z'));
    QDir().mkpath(dir + "/a/folder");
    ASSERT_TRUE(QFile::link(dir + "/a/one.bin", dir + "/a/link.bin"));
    ASSERT_TRUE(QFile::link(dir + "/a", dir + "/via"));
    const QByteArray d = QFile::encodeName(dir);
    struct Case {
        QByteArray path;
        bool answered;
    };
    const Case cases[] = {
        {d + "/a/one.bin", true},     {d + "/b/three.bin", true},   {d + "/a/link.bin", false},
        {d + "/a/folder", false},     {d + "/a/missing", false},    {d + "/via/one.bin", false},
        {d + "/a/two.bin", true},     {d + "/a/one.bin/", true},    {d + "/a/../a/one.bin", false},
        {"relative/one.bin", false},  {"/", false},                 {d + "/b/three.bin", true},
    };
    std::vector<QByteArray> paths;
    for (const Case& c : cases)
        paths.push_back(c.path);
    const std::vector<std::optional<int64_t>> many = platform::regularFilesAllocated(paths);
    ASSERT_EQ(many.size(), std::size(cases));
    for (size_t i = 0; i < many.size(); ++i) {
        SCOPED_TRACE(cases[i].path.toStdString());
        EXPECT_EQ(many[i].has_value(), cases[i].answered);
        EXPECT_EQ(many[i], platform::regularFileAllocated(cases[i].path));
        if (many[i])
            EXPECT_GT(*many[i], 0);
    }
    EXPECT_TRUE(platform::regularFilesAllocated({}).empty());
}

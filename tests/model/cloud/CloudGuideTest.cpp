// The connection guides: the table's shape and order, sections only from
// their exact titles, every address a usable one, and no guide sending the
// person to a place or program this computer doesn't have.
#include "model/cloud/CloudGuide.h"
#include "model/cloud/CloudDrive.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace korvane;
using S = CloudGuide::Section;

TEST(CloudGuideTest, SevenGuidesInTheirSectionsAndOrder)
{
    const QList<CloudGuide>& guides = CloudGuide::all();
    struct Row {
        const char* service;
        S section;
        int steps;
        bool note;
        int links;
    } expected[] = {
        {"Google Drive", S::Drives, 3, false, 2},
        {"iCloud Drive", S::Drives, 1, false, 1},  // no Linux route: said in one step
        {"Dropbox", S::Drives, 2, false, 1},
        {"OneDrive", S::Drives, 3, false, 1},
        {"Synology BeeStation", S::Home, 7, true, 2},
        {"Other network drives", S::Home, 3, false, 0},
        {"Google Photos", S::Photos, 3, true, 1},
    };
    ASSERT_EQ(guides.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(expected[i].service);
        const CloudGuide& g = guides[i];
        EXPECT_EQ(g.service, expected[i].service);
        EXPECT_EQ(g.section, expected[i].section);
        EXPECT_EQ(g.steps.size(), expected[i].steps);
        EXPECT_EQ(g.note.has_value(), expected[i].note);
        EXPECT_EQ(g.links.size(), expected[i].links);
        EXPECT_FALSE(g.symbol.isEmpty());
        EXPECT_FALSE(g.summary.isEmpty());
    }
    EXPECT_EQ(guides[4].links[1].label, "Connect to BeeStation");
    EXPECT_EQ(guides[4].links[1].url.scheme(), "smb");  // the file manager connects through xdg-open
}

TEST(CloudGuideTest, SectionsComeOnlyFromTheirExactTitles)
{
    struct Case {
        const char* raw;
        std::optional<S> section;
    } cases[] = {
        {"Cloud drives", S::Drives},
        {"Your own cloud at home", S::Home},
        {"Photo services", S::Photos},
        {"cloud drives", std::nullopt},
        {"CLOUD DRIVES", std::nullopt},
        {"Cloud drives ", std::nullopt},
        {"", std::nullopt},
        {"drives", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cloudGuideSectionFromRaw(c.raw), c.section) << c.raw;
    EXPECT_EQ(allCloudGuideSections(), (QList<S>{S::Drives, S::Home, S::Photos}));
}

TEST(CloudGuideTest, EveryAddressIsUsableAndTheBinIsFromTheTable)
{
    for (const CloudGuide& g : CloudGuide::all()) {
        for (const CloudGuide::Link& l : g.links) {
            SCOPED_TRACE(l.label.toStdString());
            EXPECT_TRUE(l.url.isValid());
            EXPECT_FALSE(l.url.scheme().isEmpty());
            EXPECT_NE(l.url.scheme(), "x-apple.systempreferences");
        }
    }
    CloudDrive drive{"/d", "Google Drive", "Google Drive", QUrl::fromLocalFile("/d")};
    ASSERT_TRUE(drive.bin());
    EXPECT_EQ(drive.bin()->url, cloudAddress(CloudAddress::GoogleDriveBin));
    EXPECT_EQ(drive.bin()->url.scheme(), "https");
}

TEST(CloudGuideTest, NoGuideNamesAMacOnlyPlaceOrProgram)
{
    // Words that are false on Linux. (The BeeStation's own portal has a menu
    // called "System Settings"; the Mac's settings are named with "Open".)
    const QRegularExpression macOnly(
        QStringLiteral(R"(\bMac\b|macOS|Finder|⌘|Drive for desktop|Connect to Server|Open System Settings|iCloud Settings|Files On-Demand)"));
    for (const CloudGuide& g : CloudGuide::all()) {
        QStringList texts = g.steps;
        texts << g.summary << g.note.value_or(QString());
        for (const CloudGuide::Link& l : g.links)
            texts << l.label;
        for (const QString& t : texts)
            EXPECT_FALSE(macOnly.match(t).hasMatch()) << g.service.toStdString() << ": " << t.toStdString();
    }
}

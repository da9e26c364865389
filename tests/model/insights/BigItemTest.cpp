/*
 * Checks how a `BigItem` turns its stored fields into the texts a row shows, and how its kinds go
 * to raw strings and back. The age text combines the last-used time, whether that was an opening,
 * and a `now` passed in, so no test depends on the real clock. The cloud text needs a cloud name
 * first and then the upload state.
 */
#include "model/insights/BigItem.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct AgeCase {
    qint64 daysAgo;
    bool opened;
    const char* expected;
};

class BigItemAgeText : public ::testing::TestWithParam<AgeCase> {};

TEST_P(BigItemAgeText, CountsWholeDaysIntoTheRightUnit)
{
    // With 59 days the item is 59.5 days old and must still read as 59. For 0 the half day is
    // multiplied away, and -5 lies in the future, which reads as today.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    BigItem item;
    // Half a day more than the whole days: truncation, not rounding.
    item.lastUsed = now.addSecs(-GetParam().daysAgo * 86400 - 43200 * (GetParam().daysAgo > 0));
    item.lastUsedIsOpened = GetParam().opened;
    EXPECT_EQ(item.ageText(now), QString::fromUtf8(GetParam().expected));
}

// Months are 30 days and years 365, both cut down: 59 is still days, 60 is 2 months, 729 / 30
// gives 24 months, and 730 is 2 years.
INSTANTIATE_TEST_SUITE_P(Table, BigItemAgeText,
                         ::testing::Values(AgeCase{0, false, "Changed today"}, AgeCase{-5, true, "Opened today"},
                                           AgeCase{1, false, "Changed 1 days ago"},
                                           AgeCase{3, true, "Opened 3 days ago"},
                                           AgeCase{59, false, "Changed 59 days ago"},
                                           AgeCase{60, false, "Changed 2 months ago"},
                                           AgeCase{729, true, "Opened 24 months ago"},
                                           AgeCase{730, false, "Changed 2 years ago"},
                                           AgeCase{3000, false, "Changed 8 years ago"}));

TEST(BigItemCloudStatus, FollowsTheUploadState)
{
    BigItem item;
    // An upload state that was never set means unknown, and gets a different text from `false`.
    EXPECT_FALSE(item.cloudStatus());
    item.cloud = QStringLiteral("Nextcloud");
    EXPECT_EQ(item.cloudStatus(), QStringLiteral("In Nextcloud folder"));
    item.uploaded = true;
    EXPECT_EQ(item.cloudStatus(), QStringLiteral("Synced with Nextcloud · deleting it here deletes it there too"));
    item.uploaded = false;
    EXPECT_EQ(item.cloudStatus(), QStringLiteral("Not uploaded to Nextcloud yet"));
}

TEST(BigItemKind, RawValuesRoundTripExactlyAndLabelsAreTheRowTexts)
{
    // The fixed count makes a kind added to the list show up here. Raw values are case-sensitive.
    EXPECT_EQ(BigItem::allKinds().size(), 10);
    for (BigItem::Kind k : BigItem::allKinds())
        EXPECT_EQ(BigItem::kindFromRaw(BigItem::rawValue(k)), k);
    EXPECT_EQ(BigItem::kindFromRaw(QStringLiteral("video")), BigItem::Kind::Video);
    EXPECT_FALSE(BigItem::kindFromRaw(QStringLiteral("Video")));
    EXPECT_FALSE(BigItem::kindFromRaw(QString()));
    EXPECT_EQ(BigItem::label(BigItem::Kind::Photo), QStringLiteral("Photos"));
    EXPECT_EQ(BigItem::label(BigItem::Kind::Music), QStringLiteral("Music & audio"));
    EXPECT_EQ(BigItem::label(BigItem::Kind::Disk), QStringLiteral("Disk image"));
    EXPECT_EQ(BigItem::label(BigItem::Kind::Other), QStringLiteral("File"));
}

TEST(BigItemIdentity, EveryEntryGetsItsOwnId)
{
    EXPECT_NE(BigItem().id, BigItem().id);
}

}  // namespace

// The Add-ons window's decisions: sidebar rows, which page a selection
// shows, the selection a request asks for, importing.
#include "AddonViewsTestSupport.h"
#include "model/addons/AddonExamples.h"
#include "views/addons/AddonsWindowModel.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using namespace AddonsWindowModel;

TEST(AddonsWindowModel, SidebarRows)
{
    const QList<Addon> examples = AddonExamples::all();
    QList<Row> rows = sidebar({}, examples);
    // With nothing installed, the three extra rows are the "Installed" heading, the "None yet"
    // line and the "Examples" heading. The first example is therefore row 3.
    ASSERT_EQ(rows.size(), 3 + examples.size());
    EXPECT_EQ(rows[0].text, QStringLiteral("Installed"));
    EXPECT_EQ(rows[1].kind, Row::Kind::NoneYet);
    EXPECT_EQ(rows[1].text, QStringLiteral("None yet"));
    EXPECT_FALSE(rows[1].selectable());
    EXPECT_EQ(rows[2].text, QStringLiteral("Examples"));
    EXPECT_EQ(rows[3].tag, QStringLiteral("example:color-by-age"));
    EXPECT_EQ(rows[3].text, QStringLiteral("Color by Age"));

    // Neither add-on has a review, so the risks expected below follow from the permissions alone:
    // Commands gives High, Read gives Low. The second one borrows an example's id on purpose.
    Addon on = plainAddon(QStringLiteral("on"), {AddonPermission::Commands});
    on.enabled = true;
    Addon off = plainAddon(QStringLiteral("color-by-age"), {AddonPermission::Read});
    rows = sidebar({on, off}, examples);
    // Two installed add-ons take the place of the "None yet" line, so they are rows 1 and 2, the
    // "Examples" heading is row 3 and the first example moves to row 4.
    EXPECT_EQ(rows[1].tag, QStringLiteral("on"));
    EXPECT_TRUE(rows[1].on);
    EXPECT_EQ(rows[1].risk, AddonRisk::High);
    EXPECT_EQ(rows[2].tag, QStringLiteral("color-by-age"));
    EXPECT_FALSE(rows[2].on);
    EXPECT_EQ(rows[2].risk, AddonRisk::Low);
    // The installed copy and the example with one id are two rows.
    EXPECT_EQ(rows[4].tag, QStringLiteral("example:color-by-age"));
}

TEST(AddonsWindowModel, DetailRoutingAndRequests)
{
    const QList<Addon> examples = AddonExamples::all();
    // Has the same id as the first example but different code, so comparing code shows which of
    // the two was found. The "example:" prefix in the selection decides between them.
    Addon copy = plainAddon(QStringLiteral("color-by-age"));
    const struct {
        std::optional<QString> selection;
        Detail::Kind kind;
        const char* code;  // the shown add-on's code, to tell the copy from the example
    } cases[] = {
        {std::nullopt, Detail::Kind::Empty, nullptr},
        {QStringLiteral("example:color-by-age"), Detail::Kind::Example, nullptr},
        {QStringLiteral("color-by-age"), Detail::Kind::Installed, "korv.log(1);"},
        {QStringLiteral("example:nothing"), Detail::Kind::Empty, nullptr},
        {QStringLiteral("deleted"), Detail::Kind::Empty, nullptr},
    };
    for (const auto& c : cases) {
        const Detail d = detail(c.selection, {copy}, examples);
        EXPECT_EQ(d.kind, c.kind) << c.selection.value_or("-").toStdString();
        if (c.kind == Detail::Kind::Example)
            EXPECT_EQ(d.addon->code, examples.first().code);
        // A null code in the table means there is no fixed text to compare: the example is checked
        // against the examples list above, and an Empty page has no add-on to look at.
        if (c.code)
            EXPECT_EQ(d.addon->code, QString::fromUtf8(c.code));
    }

    EXPECT_EQ(selectionFrom(QVariant(QStringLiteral("example:unity-caches"))), QStringLiteral("example:unity-caches"));
    // A number gives no selection even though a QVariant could turn 42 into a string.
    EXPECT_EQ(selectionFrom(QVariant(42)), std::nullopt);
    EXPECT_EQ(selectionFrom(QVariant()), std::nullopt);
}

TEST(AddonsWindowModel, ImportInstallsAClashUnderANewIdAndReportsFaults)
{
    AddonFixture f;
    Addon mine = plainAddon(QStringLiteral("tidy"));
    mine.enabled = true;
    f.host().install(mine);
    // Keeps the id and the enabled flag of the installed one, so the import has to change both: a
    // new id for the clash, and off until the person turns it on.
    Addon shared = mine;
    shared.code = QStringLiteral("korv.log('shared');");
    const QString file = home() + QStringLiteral("/Downloads/tidy.korvane-addon");
    writeFile(file, AddonFile::encode(shared));
    QString error;
    const auto id = importFile(f.host(), file, &error);
    ASSERT_TRUE(id) << error.toStdString();
    EXPECT_NE(*id, mine.id);
    ASSERT_EQ(f.host().addons().size(), 2);
    // The add-on that was there first keeps its place and its code; the import comes after it.
    EXPECT_EQ(f.host().addons()[0].code, mine.code);
    EXPECT_EQ(f.host().addons()[1].id, *id);
    EXPECT_FALSE(f.host().addons()[1].enabled);

    writeFile(home() + QStringLiteral("/bad.json"), "{ nope");
    // Text that isn't valid JSON gives no id, fills in the error and leaves the two installed
    // add-ons as they were.
    EXPECT_FALSE(importFile(f.host(), home() + QStringLiteral("/bad.json"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(f.host().addons().size(), 2);
}

}  // namespace
}  // namespace korvane::test

// Behaviour of the shared components: keyboard, signals, defaults and the
// decisions they make from their values.
#include "platform/ColorSchemeWatcher.h"
#include "views/style/Dialogs.h"
#include "views/style/KorvaneStyle.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"
#include "views/style/ProgressLine.h"
#include "views/style/Segmented.h"
#include "views/style/Sheet.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <functional>

#include <QFocusEvent>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace korvane;

// Both limits are exclusive: 0.75 still has the hue passed in and 0.76 is orange, 0.9 is still
// orange and 0.91 is red. Without the disk flag even 0.95 keeps the hue passed in.
TEST(ProgressLine, DiskFillTurnsOrangeThenRedPastTheThresholds)
{
    struct Case {
        double fraction;
        bool disk;
        Token expected;
    } cases[] = {
        {0.5, true, Token::accent},  {0.75, true, Token::accent}, {0.76, true, Token::orange},
        {0.9, true, Token::orange},  {0.91, true, Token::red},    {1.0, true, Token::red},
        {0.95, false, Token::accent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLine::fillHue(c.fraction, c.disk, Token::accent), c.expected) << c.fraction;
}

TEST(ProgressLine, UnknownLengthSlidesOnlyWhileShown)
{
    ProgressLine line;
    // An empty range stands for an unknown length, as in QProgressBar. That alone starts nothing:
    // the line also has to be visible.
    line.setRange(0, 0);
    EXPECT_FALSE(line.isSliding());
    line.show();
    EXPECT_TRUE(line.isSliding());
    line.hide();
    EXPECT_FALSE(line.isSliding());
    line.show();
    // A real range stops the sliding although the line is still shown; 5 in 0 to 10 gives the
    // fraction 0.5.
    line.setRange(0, 10);
    line.setValue(5);
    EXPECT_FALSE(line.isSliding());
    EXPECT_DOUBLE_EQ(line.fraction(), 0.5);
}

TEST(Spinner, TurnsOnlyWhileShown)
{
    Spinner spinner(12);
    // The size comes from the constructor, before any layout or show.
    EXPECT_EQ(spinner.size(), QSize(12, 12));
    EXPECT_FALSE(spinner.isSpinning());
    spinner.show();
    EXPECT_TRUE(spinner.isSpinning());
    spinner.hide();
    EXPECT_FALSE(spinner.isSpinning());
}

TEST(Segmented, ArrowKeysMoveTheSelectionWithinBounds)
{
    Segmented seg;
    for (const char* s : {"Sunburst", "Treemap", "Both"})
        seg.addSegment(QString::fromLatin1(s));
    // The spy is made after the segments are added, so it counts only what the keys cause.
    QSignalSpy spy(&seg, &Segmented::currentChanged);
    EXPECT_EQ(seg.currentIndex(), 0);
    QTest::keyClick(&seg, Qt::Key_Left);  // already first: nothing
    EXPECT_EQ(spy.count(), 0);
    QTest::keyClick(&seg, Qt::Key_Right);
    QTest::keyClick(&seg, Qt::Key_Right);
    QTest::keyClick(&seg, Qt::Key_Right);  // already last
    EXPECT_EQ(seg.currentIndex(), 2);
    // Three presses from index 0 give 1, 2 and 2 again, so two signals. It is an ASSERT because
    // the next line reads the second signal, which must exist.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
    QTest::keyClick(&seg, Qt::Key_Home);
    EXPECT_EQ(seg.currentIndex(), 0);
}

TEST(Segmented, ClicksSelectAndNarrowWidthsAskForAFallback)
{
    Segmented seg;
    seg.addSegment(QStringLiteral("Clean Up"), QString(), QStringLiteral("4.2 GB"));
    seg.addSegment(QStringLiteral("Insights"));
    // No layout sizes the widget here, so it takes its hint itself before segmentRect is used to
    // aim the click.
    seg.resize(seg.sizeHint());
    QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(1).center());
    EXPECT_EQ(seg.currentIndex(), 1);
    // The limit is inclusive: the hinted width just fits, and one pixel less is already too
    // narrow.
    EXPECT_TRUE(seg.fits(seg.sizeHint().width()));
    EXPECT_FALSE(seg.fits(seg.sizeHint().width() - 1));
}

TEST(Segmented, FitContentGivesLongLabelsTheirRoomAndTilesTheTrack)
{
    Segmented seg;
    const QStringList labels{"Copies (3)", "On this computer (120)", "Storage", "Big photos & videos"};
    for (const QString& l : labels)
        seg.addSegment(l);
    // Must be read before setFitContent, while the segments still share one width.
    const int even = seg.sizeHint().width();
    seg.setFitContent(true);
    // The same room as the widest label times four is more than the labels need.
    EXPECT_LT(seg.sizeHint().width(), even);
    // The labels are measured in DemiBold, which usually runs wider than the regular weight, so
    // each segment has to hold its label at that weight too.
    QFont bold = seg.font();
    bold.setWeight(QFont::DemiBold);
    // Once with no room to spare and once with 200 extra pixels, which the segments must share out
    // among themselves without leaving a gap.
    for (int width : {seg.sizeHint().width(), seg.sizeHint().width() + 200}) {
        SCOPED_TRACE(width);
        seg.resize(width, seg.sizeHint().height());
        for (int i = 0; i < seg.count(); ++i) {
            EXPECT_GE(seg.segmentRect(i).width(), QFontMetrics(bold).horizontalAdvance(labels[i])) << i;
            // QRect::right() is the last pixel inside the rectangle (left + width - 1), so the
            // next segment starts at right() + 1. One pixel of tolerance allows for rounding.
            if (i > 0)  // side by side, no gap, no overlap
                EXPECT_NEAR(seg.segmentRect(i).left(), seg.segmentRect(i - 1).right() + 1, 1);
        }
        // Together the segments cover the widget's width less 6 pixels: a widget 406 wide has
        // segments spanning 400, give or take one.
        EXPECT_NEAR(seg.segmentRect(seg.count() - 1).right() + 1 - seg.segmentRect(0).left(), width - 6, 1);
    }
    // The point is only 4 pixels inside the segment's corner, where a hit test working with other
    // bounds than segmentRect, such as equal quarters, could land on the neighbour.
    QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(1).topLeft() + QPoint(4, 4));
    EXPECT_EQ(seg.currentIndex(), 1);
}

TEST(Segmented, ScreenReadersSeePageTabs)
{
    Segmented seg;
    seg.addSegment(QStringLiteral("Sunburst"));
    seg.addSegment(QStringLiteral("Treemap"));
    seg.setCurrentIndex(1);
    // Qt keeps the returned interface in its own cache, so the test must not delete it.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&seg);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::PageTabList);
    ASSERT_EQ(iface->childCount(), 2);
    EXPECT_EQ(iface->child(1)->role(), QAccessible::PageTab);
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), QStringLiteral("Treemap"));
    EXPECT_TRUE(iface->child(1)->state().selected);
    EXPECT_FALSE(iface->child(0)->state().selected);
    // Going from index to child and back must give the same index.
    EXPECT_EQ(iface->indexOfChild(iface->child(0)), 0);
}

TEST(Sheet, PrimaryIsTheDefaultAndEscRejects)
{
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    Sheet sheet(&parent, 480);
    // Adding the label to the layout gives it a parent, which then deletes it.
    sheet.body()->addWidget(new QLabel(QStringLiteral("Move 12 items to the Trash?")));
    QPushButton* show = sheet.addSecondary(QStringLiteral("Show Items"));
    QPushButton* cancel = sheet.addCancel(QStringLiteral("Cancel"));
    QPushButton* primary = sheet.setPrimary(QStringLiteral("Move to Trash"));
    // The primary button is added last and still has to be the default, so the order of the calls
    // doesn't decide what Enter does.
    EXPECT_TRUE(primary->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    // In a QDialog an autoDefault button becomes the default when it gets the focus. With that
    // off, Enter can't trigger this one merely because someone tabbed past it.
    EXPECT_FALSE(show->autoDefault());
    EXPECT_EQ(Style::role(primary), Style::Role::Primary);
    sheet.show();
    EXPECT_EQ(sheet.width(), 480);
    // The sheet leaves at least 80 pixels of the parent's height free: here it may be 520 high at
    // most.
    EXPECT_LE(sheet.height(), parent.height() - 80);
    QSignalSpy rejected(&sheet, &QDialog::rejected);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

// Wrapped text gets the height of its lines at the sheet's width, so the last
// line shows whole.
TEST(Sheet, WrappedTextGetsTheHeightOfItsLinesAtTheSheetsWidth)
{
    QWidget parent;
    parent.resize(1200, 900);
    parent.show();
    Sheet sheet(&parent, 400);
    auto* text = new QLabel(QStringLiteral(
        "The AI found the setting that causes this. \u201CLogging\u201D is on now; Korvane can set it to off. Nothing "
        "else is changed, and you can undo it here or in Korvane's Settings. ").repeated(3));
    text->setWordWrap(true);
    sheet.body()->addWidget(text);
    sheet.setPrimary(QStringLiteral("Done"));
    sheet.show();
    // Lets posted layout requests run, so the height read next is the settled one.
    QCoreApplication::processEvents();
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));

    // Content taller than the room scrolls; none of its lines is squeezed.
    QWidget low;
    // With 80 pixels kept free, this parent leaves the sheet 340, less than six of these
    // paragraphs need. The sheet has to scroll rather than share the shortage among the labels.
    low.resize(800, 420);
    low.show();
    Sheet tall(&low, 500);
    QList<QLabel*> texts;
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(text->text());
        l->setWordWrap(true);
        tall.body()->addWidget(l);
        texts.append(l);
    }
    tall.setPrimary(QStringLiteral("Done"));
    tall.show();
    // One layout pass can post the next, as a new width changes the wrapped heights, so the events
    // are run several times before measuring.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    for (QLabel* l : texts)
        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->width();
}

TEST(Sheet, TallContentIsCappedBelowTheParentHeight)
{
    QWidget parent;
    parent.resize(800, 400);
    parent.show();
    Sheet sheet(&parent, 400);
    // Forty lines need far more than the 320 pixels allowed here, so the height must be exactly
    // the cap and not merely below it.
    for (int i = 0; i < 40; ++i)
        sheet.body()->addWidget(new QLabel(QStringLiteral("Line %1").arg(i)));
    sheet.setPrimary(QStringLiteral("Done"));
    sheet.show();
    EXPECT_EQ(sheet.height(), 400 - 80);
}

TEST(Dialogs, DestructiveConfirmationDefaultsToCancel)
{
    for (bool destructive : {true, false}) {
        // The box has no parent, so the unique_ptr is its only owner.
        std::unique_ptr<QMessageBox> box(Dialogs::makeConfirm(nullptr, QStringLiteral("Delete 3 items forever?"),
                                                              QStringLiteral("They cannot be put back."),
                                                              QStringLiteral("Delete Forever"), destructive));
        QAbstractButton* confirm = nullptr;
        QAbstractButton* cancel = nullptr;
        // The order of buttons() is not relied on: the button with AcceptRole is taken as the
        // confirming one and any other as cancel.
        for (QAbstractButton* b : box->buttons())
            (box->buttonRole(b) == QMessageBox::AcceptRole ? confirm : cancel) = b;
        ASSERT_TRUE(confirm && cancel);
        // One comparison covers both rounds: cancel must be the default when the action is
        // destructive, and must not be when it is harmless.
        EXPECT_EQ(box->defaultButton() == cancel, destructive);
        EXPECT_EQ(Style::role(confirm), destructive ? Style::Role::Destructive : Style::Role::Primary);
        // Esc means cancel in both rounds, whichever button is the default.
        EXPECT_EQ(box->escapeButton(), cancel);
    }
}

TEST(Popover, OpensBelowTheAnchorAndFlipsAtTheScreenEdge)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Popover pop;
    auto* content = new QLabel(QStringLiteral("Safe to delete"));
    // A fixed height makes the second case certain: 120 pixels can't fit in the few left below an
    // anchor at the bottom of the screen.
    content->setFixedHeight(120);
    pop.setContent(content);
    pop.setPopoverWidth(360);

    // The edge passed in is the side of the anchor to open on, while arrowEdge is the popover's
    // own side that faces the anchor. Opening below therefore puts the arrow on top.
    pop.showAt(QRect(screen.center().x() - 20, screen.top() + 100, 40, 24), Qt::BottomEdge);
    EXPECT_EQ(pop.arrowEdge(), Qt::TopEdge);
    EXPECT_GT(pop.y(), screen.top() + 100);
    EXPECT_EQ(pop.width(), 360);
    pop.close();

    pop.showAt(QRect(screen.center().x() - 20, screen.bottom() - 30, 40, 24), Qt::BottomEdge);
    EXPECT_EQ(pop.arrowEdge(), Qt::BottomEdge);  // no room below: it opens above
    // Turning the arrow round isn't enough: the whole popover has to end above the anchor's top,
    // which is at screen.bottom() - 30.
    EXPECT_LT(pop.geometry().bottom(), screen.bottom() - 30);
    pop.close();
}

TEST(Popover, EscapeClosesAndReportsIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Popover pop;
    pop.setContent(new QLabel(QStringLiteral("Tray")));
    QSignalSpy closed(&pop, &Popover::closed);
    pop.showAt(QRect(screen.center(), QSize(30, 20)));
    ASSERT_TRUE(pop.isVisible());
    // The key is sent to the popover itself, so the result doesn't depend on which window the
    // desktop has made active.
    QTest::keyClick(&pop, Qt::Key_Escape);
    EXPECT_FALSE(pop.isVisible());
    // Exactly one signal, so that whoever listens does its closing work once.
    EXPECT_EQ(closed.count(), 1);
}

TEST(PopoverContent, TallContentScrollsPastTheMaximum)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Popover pop;
    auto* content = new QLabel(QStringLiteral("Jobs"));
    content->setMinimumHeight(900);
    pop.setContent(content);
    pop.setPopoverWidth(340);
    // The limit applies to the content alone. Margins and arrow come on top of it, so 900 pixels
    // of content give a popover of 520 plus two margins plus the arrow.
    pop.setMaximumContentHeight(520);
    // The anchor sits near the top of the screen so that nearly the full height is free below it.
    pop.showAt(QRect(screen.center().x(), screen.top() + 10, 20, 20));
    EXPECT_EQ(pop.height(), 520 + 2 * Popover::kMargin + Popover::kArrowHeight);
}

// Content that grows after the popover opened (an answer replacing
// "loading") makes it taller; past the maximum it scrolls, narrowed by the
// scroll bar so no line end hides under it.
TEST(PopoverContent, RefitsWhenItsContentGrows)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Popover pop;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(QStringLiteral("Asking AI what this is…"));
    text->setWordWrap(true);
    column->addWidget(text);
    pop.setContent(content);
    pop.setPopoverWidth(360);
    pop.setMaximumContentHeight(300);
    pop.showAt(QRect(screen.center().x(), screen.top() + 10, 20, 20));
    // Kept as the measure for the growth below: the popover's height with its short first text.
    const int first = pop.height();
    EXPECT_FALSE(pop.scrolls());

    text->setText(QStringLiteral("A log file that grows. ").repeated(12));
    auto* button = new QPushButton(QStringLiteral("Try again"));
    column->addWidget(button);
    // The popover refits while events are processed, not inside setText, so the test waits for the
    // new height instead of reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pop.height() > first; }, 5000));
    QTest::qWait(1);
    EXPECT_FALSE(pop.scrolls());
    // The whole content shows: the button's bottom lies inside the popover.
    const QPoint bottom = button->mapTo(&pop, QPoint(0, button->height()));
    EXPECT_LE(bottom.y(), pop.height() - Popover::kMargin);
    // While nothing scrolls, the content has the full width between the margins, with no strip
    // kept for a scroll bar.
    EXPECT_EQ(content->width(), 360 - 2 * Popover::kMargin);

    // Eighty sentences need more than the 300 pixels allowed, so this time growing isn't enough
    // and the popover must switch to scrolling while it is open.
    text->setText(QStringLiteral("A log file that grows. ").repeated(80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pop.scrolls(); }, 5000));
    EXPECT_EQ(pop.height(), 300 + 2 * Popover::kMargin + Popover::kArrowHeight);
    auto* scroll = pop.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The viewport is what remains beside the scroll bar. Content wider than that would have the
    // ends of its lines covered.
    EXPECT_LE(content->width(), scroll->viewport()->width());
    // A maximum above zero means the rest of the text can really be scrolled to.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// A popover never grows past the screen: beside its anchor it is held to
// the screen's height and scrolls.
TEST(PopoverContent, StaysWithinTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Popover pop;
    auto* content = new QLabel(QStringLiteral("Jobs"));
    // The content is twice the screen's height and the limit below is three times it, so neither
    // can hold the popover back: only the screen is left to do so.
    content->setMinimumHeight(screen.height() * 2);
    pop.setContent(content);
    pop.setPopoverWidth(360);
    pop.setMaximumContentHeight(screen.height() * 3);
    // Beside the anchor the popover may use the screen's whole height; above or below, it would
    // have only the room on that side.
    pop.showAt(QRect(screen.center(), QSize(20, 20)), Qt::LeftEdge);
    EXPECT_TRUE(pop.scrolls());
    EXPECT_LE(pop.height(), screen.height());
    // The height alone doesn't settle it: starting in the middle of the screen, a tall popover
    // must also be moved to lie fully inside.
    EXPECT_TRUE(screen.contains(pop.geometry())) << pop.geometry().y() << " " << pop.height();
}

// A label held to a few lines ends its last line with "…" instead of
// losing words silently; a short text stays whole.
TEST(ClampedLabel, EndsItsLastLineWithAnEllipsis)
{
    // The same font serves the clamp, the probe and, through its text style, the label, so all
    // three wrap alike.
    const QFont font = Theme::font(TextStyle::caption);
    const QString longText = QStringLiteral("The connection failed because the server answered with an error that "
                                            "explains itself at great length and ends with the word goodbye");
    const QString shown = ClampedLabel::clamp(longText, font, 160, 3);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("goodbye")));
    // At most three lines at that width.
    QLabel probe(shown);
    // A plain QLabel wraps the clamped text by itself and so checks the line count independently;
    // 2 pixels are allowed for rounding.
    probe.setFont(font);
    probe.setWordWrap(true);
    EXPECT_LE(probe.heightForWidth(160), 3 * QFontMetrics(font).lineSpacing() + 2);
    EXPECT_EQ(ClampedLabel::clamp(QStringLiteral("✓ Works"), font, 160, 3), QStringLiteral("✓ Works"));

    ClampedLabel label(longText, 3, TextStyle::caption, Token::text2);
    // The same width as in the direct call above, so the label must arrive at the very same text.
    label.resize(160, 200);
    label.show();
    EXPECT_EQ(label.text(), shown);
    EXPECT_EQ(label.fullText(), longText);
    EXPECT_EQ(label.toolTip(), longText);
    // At this width the whole text fits in three lines and must come back. That works only if the
    // label clamps from its full text each time, not from what it last showed.
    label.resize(2000, 200);
    EXPECT_EQ(label.text(), longText);
}

// A wrapping label keeps the heights it has worked out: after any change
// that moves the text, it must answer as a label made afresh does.
TEST(Label, KeptHeightsFollowEveryChangeThatMovesTheText)
{
    // Long enough to wrap differently at the widths used below, so a height kept from before a
    // change would show up as a wrong answer.
    const QString text = QStringLiteral("Once a month Korvane takes a quick look in the background and lets you "
                                        "know if there's clutter. Free, and nothing leaves your computer.");
    // Each change takes a QLabel&, so the same function can be applied to the label under test and
    // to the plain QLabel it is compared with.
    struct Case {
        const char* change;
        std::function<void(QLabel&)> apply;
    } cases[] = {
        {"nothing", [](QLabel&) {}},
        {"text", [](QLabel& l) { l.setText(l.text() + QStringLiteral(" And a little more text to wrap.")); }},
        {"shorter text", [](QLabel& l) { l.setText(QStringLiteral("Short")); }},
        {"font", [](QLabel& l) { l.setFont(Theme::font(TextStyle::largeTitle)); }},
        {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        {"margin", [](QLabel& l) { l.setMargin(9); }},
        {"indent", [](QLabel& l) { l.setIndent(30); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(20, 6, 20, 6); }},
        {"minimum width", [](QLabel& l) { l.setMinimumWidth(340); }},
        {"minimum height", [](QLabel& l) { l.setMinimumHeight(90); }},
        {"frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain), l.setLineWidth(4); }},
        {"rich text", [](QLabel& l) {
             l.setTextFormat(Qt::RichText);
             l.setText(QStringLiteral("<h1>Big</h1><p>") + l.text() + QStringLiteral("</p>"));
         }},
        {"picture", [](QLabel& l) {
             // Setting a pixmap replaces the text, so heights worked out for the text no longer
             // mean anything.
             QPixmap p(40, 90);
             p.fill(Qt::red);
             l.setPixmap(p);
         }},
    };
    for (const Case& c : cases) {
        Label label(text, TextStyle::body);
        label.setWordWrap(true);
        for (int w : {600, 120, 268, 326, 366})  // one more than it keeps: the first is let go
            label.heightForWidth(w);
        c.apply(label);
        QLabel fresh(text);  // made as the label was, changed alike, never asked before
        fresh.setFont(Theme::font(TextStyle::body));
        fresh.setWordWrap(true);
        c.apply(fresh);
        // 600 was asked first above and has been let go, so it comes last here: working it out
        // anew would otherwise push out a kept height before that one was checked.
        for (int w : {120, 268, 326, 366, 600}) {  // the kept ones first
            EXPECT_EQ(label.heightForWidth(w), fresh.heightForWidth(w)) << c.change << " at " << w;
            // The first question may work the height out and the second may get the kept answer;
            // both have to be right.
            EXPECT_EQ(label.heightForWidth(w), fresh.heightForWidth(w)) << c.change << " at " << w << ", asked again";
        }
    }
}

// A label of plain text that doesn't wrap measures its text once: its size
// hints must be QLabel's own, for every text, alignment, indent, margin,
// frame and minimum size, and must follow every change after it answered.
TEST(Label, PlainTextSizeHintsAreQLabels)
{
    // Each text measures in its own way: line breaks, tabs, right-to-left script, outer spaces,
    // markup, and an "&", which QLabel can treat as a shortcut mark.
    const QString texts[] = {
        QStringLiteral("Macintosh HD"),
        QStringLiteral("Two\nlines, the second longer"),
        QStringLiteral("A\ttab and\ttwo"),
        QStringLiteral("\u0645\u0631\u062d\u0628\u0627 right to left"),
        QStringLiteral("  spaces at both ends  "),
        QStringLiteral("Bold <b>looking</b> text"),  // rich text: QLabel's own answer
        QStringLiteral("Tom & Jerry"),
    };
    // Each change is tried with each text. Some alter only the space around the text (margin,
    // indent, frame), others the text, its font or the way QLabel lays it out.
    struct Case {
        const char* change;
        std::function<void(QLabel&)> apply;
    } cases[] = {
        {"nothing", [](QLabel&) {}},
        {"plain format", [](QLabel& l) { l.setTextFormat(Qt::PlainText); }},
        {"right", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"centre", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
        {"top, indent", [](QLabel& l) { l.setAlignment(Qt::AlignLeft | Qt::AlignTop), l.setIndent(11); }},
        {"bottom right, indent", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignBottom), l.setIndent(7); }},
        {"centred indent", [](QLabel& l) { l.setAlignment(Qt::AlignCenter), l.setIndent(9); }},
        {"margin", [](QLabel& l) { l.setMargin(6); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(20, 6, 12, 3); }},
        {"frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain), l.setLineWidth(3); }},
        {"frame and indent", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain), l.setIndent(4); }},
        {"minimum size", [](QLabel& l) { l.setMinimumSize(260, 44); }},
        {"font", [](QLabel& l) { l.setFont(Theme::font(TextStyle::largeTitle)); }},
        {"text", [](QLabel& l) { l.setText(l.text() + QStringLiteral(" and more")); }},
        {"selectable", [](QLabel& l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"wrapping", [](QLabel& l) { l.setWordWrap(true); }},
        {"rich text", [](QLabel& l) { l.setTextFormat(Qt::RichText); }},
        {"buddy", [](QLabel& l) { l.setBuddy(l.parentWidget()); }},
        {"buddy cleared", [](QLabel& l) { l.setBuddy(l.parentWidget()), l.setBuddy(nullptr); }},
        {"focused once", [](QLabel& l) {
             // The event is sent by hand because the label is never shown, and a hidden widget
             // gets no FocusIn from setFocus. The margin set afterwards makes the size hint change
             // once more.
             l.setFocusPolicy(Qt::StrongFocus);
             QFocusEvent in(QEvent::FocusIn);
             QCoreApplication::sendEvent(&l, &in);
             l.setMargin(3);
         }},
    };
    for (const QString& text : texts) {
        for (const Case& c : cases) {
            // The buddy cases use parentWidget(), so the label needs a parent. The parent is
            // declared first so that the label on the stack is destroyed before it and isn't
            // deleted twice.
            QWidget parent;
            Label label(text, TextStyle::body, Token::text, &parent);
            // Answered before the change; but QLabel itself keeps its hints
            // across a new minimum size, so the texts it answers for (rich
            // text, an "&") are asked only after it.
            const bool qlabelAnswers = Qt::mightBeRichText(text) || text.contains(QLatin1Char('&'));
            // So "Macintosh HD" has its hint asked before a new minimum size, while "Tom & Jerry"
            // is asked for the first time after it.
            if (!(QByteArray(c.change) == "minimum size" && qlabelAnswers))
                (void)label.sizeHint();
            c.apply(label);
            // A parent of its own, so the buddy cases act on the plain label just as they do on
            // the other one.
            QWidget freshParent;
            QLabel fresh(text, &freshParent);
            fresh.setFont(Theme::font(TextStyle::body));
            c.apply(fresh);
            EXPECT_EQ(label.sizeHint(), fresh.sizeHint()) << c.change << ": " << text.toStdString();
            EXPECT_EQ(label.minimumSizeHint(), fresh.minimumSizeHint()) << c.change << ": " << text.toStdString();
        }
    }
}

TEST(ColorSchemeWatcher, PortalValuesAreUnwrappedFromNestedVariants)
{
    using Scheme = ColorSchemeWatcher::Scheme;
    // Adds one D-Bus variant layer; applied twice it builds a variant inside a variant.
    auto wrap = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    // The number of layers must not matter: 1 means dark with none, one or two of them. A string
    // or an empty QVariant gives no scheme at all, which is not the same as light.
    struct Case {
        QVariant value;
        std::optional<Scheme> expected;
    } cases[] = {
        {QVariant(uint(1)), Scheme::Dark},
        {wrap(QVariant(uint(1))), Scheme::Dark},
        {wrap(wrap(QVariant(uint(1)))), Scheme::Dark},
        {wrap(wrap(QVariant(uint(2)))), Scheme::Light},
        {wrap(QVariant(uint(0))), Scheme::Light},  // no preference
        {wrap(QVariant(QStringLiteral("dark"))), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorSchemeWatcher::fromPortalValue(c.value), c.expected) << c.value.typeName();
}

TEST(ThemeFollowsDesktop, SystemAppearanceFollowsTheWatcher)
{
    // Keeps a value from the surrounding environment out of the test.
    qunsetenv("KORVANE_APPEARANCE");
    ColorSchemeWatcher& desktop = ColorSchemeWatcher::instance();  // stands in for the desktop
    // A known start: from light, the later step to dark is a real change.
    desktop.setScheme(ColorSchemeWatcher::Scheme::Light);
    Theme::setAppearance(Theme::Appearance::System);
    EXPECT_EQ(Theme::scheme(), Scheme::Light);

    // Made after the set-up, so the single signal expected below belongs to the desktop's change
    // alone.
    QSignalSpy changed(Theme::instance(), &Theme::schemeChanged);
    desktop.setScheme(ColorSchemeWatcher::Scheme::Dark);
    EXPECT_EQ(Theme::scheme(), Scheme::Dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(Token::window, Scheme::Dark));

    // A fixed choice ignores the desktop until the person picks "system" again.
    Theme::setAppearance(Theme::Appearance::Light);
    // The desktop was already dark, so it passes through light to make real changes in both
    // directions while the choice is fixed.
    desktop.setScheme(ColorSchemeWatcher::Scheme::Light);
    desktop.setScheme(ColorSchemeWatcher::Scheme::Dark);
    EXPECT_EQ(Theme::scheme(), Scheme::Light);
    Theme::setAppearance(Theme::Appearance::System);
    // The change made in the meantime isn't lost: going back to System takes up the desktop's
    // present scheme without a new signal from it.
    EXPECT_EQ(Theme::scheme(), Scheme::Dark);
    // The theme is shared by the whole process, so the test ends on a fixed look that the
    // desktop's scheme can't change for later tests.
    Theme::setAppearance(Theme::Appearance::Light);
}

// A click on a segment leaves no focus ring; Tab or the arrow keys bring it.
TEST(Segmented, TheFocusRingFollowsTheKeyboardNotTheMouse)
{
    QWidget window;
    auto* seg = new Segmented(&window);
    seg->addSegment(QStringLiteral("Overview"));
    seg->addSegment(QStringLiteral("Clean Up"));
    seg->resize(seg->sizeHint());
    window.show();
    // Keyboard focus needs a window that is really on screen and active, so both are arranged
    // before the focus is set.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The reason is given because it decides about the ring; a plain setFocus would pass another
    // one than a click does.
    seg->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->segmentRect(1).center());
    EXPECT_TRUE(seg->hasFocus());
    EXPECT_FALSE(seg->showsFocusRing());
    // The focus stays where it was: the key press alone has to bring the ring.
    QTest::keyClick(seg, Qt::Key_Left);
    EXPECT_TRUE(seg->showsFocusRing());
    // A widget that already has the focus gets no new focus event, so it is given up first for the
    // Tab reason to arrive.
    seg->clearFocus();
    seg->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(seg->showsFocusRing());
}

TEST(KorvaneStyle, TheMenuBarsOverflowIconIsReadWhenDrawnAndIsFusions)
{
    // Made without being read (the window's start doesn't wait for Qt's
    // image plugins), it still draws Fusion's own icon, in both directions.
    KorvaneStyle style;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(int(which));
        const QIcon late = style.standardIcon(which);
        const QIcon direct = fusion->standardIcon(which);
        // Without this, two missing icons would compare as equal and the test would pass with
        // nothing drawn.
        ASSERT_FALSE(direct.isNull());
        EXPECT_EQ(late.actualSize(QSize(16, 16)), direct.actualSize(QSize(16, 16)));
        // QIcon has no comparison of its own, so the drawn pixels are compared.
        EXPECT_EQ(late.pixmap(16).toImage(), direct.pixmap(16).toImage());
    }
}

// A label laid inside a filled button (the two-line Shrink, Compress and
// "Free …" buttons) paints in the button's foreground role: its token must
// reach that role, or light mode shows dark text on the green fill.
TEST(Label, OnAFilledButtonItPaintsItsOwnToken)
{
    // Pins the scheme, as the colours depend on it and an earlier test may have left another.
    Theme::setAppearance(Theme::Appearance::Light);
    QPushButton button;
    Style::setRole(&button, Style::Role::Primary, Token::green);
    button.resize(240, 48);
    auto* label = new Label(QStringLiteral("Shrink 3 videos"), TextStyle::headline, Token::onFill, &button);
    label->setGeometry(0, 0, 240, 48);
    // The token's colour is looked up under the role the label really paints with, not under a
    // fixed one such as WindowText.
    EXPECT_EQ(label->palette().color(label->foregroundRole()), Theme::color(Token::onFill));

    QImage image(240, 48, QImage::Format_ARGB32);
    const QColor fill = Theme::color(Token::greenFill);
    image.fill(fill);
    label->render(&image);
    int darker = 0, lighter = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels more than 20 steps of lightness away from the fill count: with a fill at
            // 100, those below 80 are dark and those above 120 light. Faint edges of the smoothed
            // text count as neither.
            const int l = QColor(image.pixel(x, y)).lightness();
            darker += l < fill.lightness() - 20 ? 1 : 0;
            lighter += l > fill.lightness() + 20 ? 1 : 0;
        }
    EXPECT_EQ(darker, 0);  // no dark text on the fill
    EXPECT_GT(lighter, 20);  // the white text is there
}

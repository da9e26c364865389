// Fonts matched ahead: what a start asked fontconfig for is recorded, the
// next start's answers match fontconfig's own exactly, only an identical
// pattern (strings byte for byte, bindings too) takes one, and the record
// file is read and written only as a private file.
#include "platform/FontMatchesAhead.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <dlfcn.h>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

using namespace korvane::platform;

namespace {

// Throws instead of returning null, so on a machine without fontconfig a test stops here with a
// clear message rather than crashing at its first call through the table.
const FontconfigCalls& fc()
{
    const FontconfigCalls* calls = FontconfigCalls::system();
    if (!calls)
        throw std::runtime_error("fontconfig isn't installed");
    return *calls;
}

// The value only borrows the string. The callers below pass literals, which live as long as the
// program, so nothing has to be freed.
FcValue text(const char* s)
{
    FcValue v{};
    v.type = FcTypeString;
    v.u.s = reinterpret_cast<const FcChar8*>(s);
    return v;
}

// The type tag and the union member have to agree, since fontconfig reads the union by the tag.
// The tag also matters to samePattern: 13 stored here isn't the same value as 13 stored by
// integer().
FcValue number(double d)
{
    FcValue v{};
    v.type = FcTypeDouble;
    v.u.d = d;
    return v;
}

FcValue integer(int i)
{
    FcValue v{};
    v.type = FcTypeInteger;
    v.u.i = i;
    return v;
}

// A font as Qt asks for its rendering settings: family and pixel size, strong.
FcPattern* font(const char* family, double px, bool weakFamily = false)
{
    // The caller owns the returned pattern: it is either handed to an Asked or destroyed by hand.
    FcPattern* p = fc().create();
    if (weakFamily)
        fc().addWeak(p, FC_FAMILY, text(family), FcTrue);
    else
        fc().add(p, FC_FAMILY, text(family), FcTrue);
    // FcTrue appends, so a later add of the same object puts its value after this one and leaves
    // this one first.
    fc().add(p, FC_PIXEL_SIZE, number(px), FcTrue);
    return p;
}

// Owns both patterns and destroys them when it goes out of scope, also when an assertion leaves
// the test early. It is passed by reference only, since a copy would destroy the same patterns
// twice.
struct Asked {
    FcPattern* substituted = nullptr;  // after the configuration and the defaults
    FcPattern* match = nullptr;
    FcResult result = FcResultNoMatch;
    ~Asked()
    {
        // Either pointer may still be null, when the test left before the steps ran or when no
        // match came back.
        for (FcPattern* p : {substituted, match})
            if (p)
                fc().destroy(p);
    }
};

// Qt's three steps for `pattern` (taken), through `memo`, or fontconfig
// itself when there is none.
void ask(FontMatchMemo* memo, FcPattern* pattern, Asked& out)
{
    // A null configuration means fontconfig's current one. The call changes the pattern in place,
    // so a pattern can go through these steps only once.
    if (memo)
        memo->substitute(nullptr, pattern, FcMatchPattern);
    else
        fc().configSubstitute(nullptr, pattern, FcMatchPattern);
    // Goes to fontconfig directly even when there is a memo, so the memo sees the pattern again
    // only at the match, with the defaults already filled in.
    fc().defaultSubstitute(pattern);
    out.match = memo ? memo->match(nullptr, pattern, &out.result) : fc().fontMatch(nullptr, pattern, &out.result);
    out.substituted = pattern;
}

// The memo's answers for `make` equal fontconfig's own for the same pattern.
void expectSameAnswers(FontMatchMemo& memo, const std::function<FcPattern*()>& make)
{
    // `make` runs twice because each side changes its own pattern. The substituted patterns are
    // compared as well as the matches: a memo could hand back the right font and still leave the
    // caller's pattern different from what fontconfig would have made of it.
    Asked viaMemo;
    Asked direct;
    ask(&memo, make(), viaMemo);
    ask(nullptr, make(), direct);
    EXPECT_TRUE(samePattern(fc(), viaMemo.substituted, direct.substituted));
    EXPECT_TRUE(samePattern(fc(), viaMemo.match, direct.match));
    EXPECT_EQ(viaMemo.result, direct.result);
}

// Each case changes a copy of one base pattern, families "DejaVu Sans" then "Noto Sans" at pixel
// size 13.0, in a single respect, so a failure points to the one difference that was missed or
// wrongly counted.
TEST(FontMatchesAhead, PatternsAreTheSameOnlyWithTheSameValuesAndBindings)
{
    struct Case {
        const char* what;
        std::function<void(FcPattern*)> changeB;
        bool same;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](FcPattern*) {}, true},
        {"a family in other letter case",
         [](FcPattern* b) {
             // Removing an object drops its whole list of values, so both families are added
             // again, in the order they are to have. The letter case of the first is then the only
             // difference.
             fc().remove(b, FC_FAMILY);
             fc().add(b, FC_FAMILY, text("dejavu sans"), FcTrue);
             fc().add(b, FC_FAMILY, text("Noto Sans"), FcTrue);
         },
         false},
        {"the family bound weakly",
         [](FcPattern* b) {
             // Same strings in the same order. Only the binding differs, and it has to count
             // because fontconfig ranks a weakly bound family differently when it matches.
             fc().remove(b, FC_FAMILY);
             fc().addWeak(b, FC_FAMILY, text("DejaVu Sans"), FcTrue);
             fc().add(b, FC_FAMILY, text("Noto Sans"), FcTrue);
         },
         false},
        {"the families in the other order",
         [](FcPattern* b) {
             fc().remove(b, FC_FAMILY);
             fc().add(b, FC_FAMILY, text("Noto Sans"), FcTrue);
             fc().add(b, FC_FAMILY, text("DejaVu Sans"), FcTrue);
         },
         false},
        {"the second family in other letter case",
         [](FcPattern* b) {
             fc().remove(b, FC_FAMILY);
             fc().add(b, FC_FAMILY, text("DejaVu Sans"), FcTrue);
             fc().add(b, FC_FAMILY, text("noto sans"), FcTrue);
         },
         false},
        {"the second family bound weakly",
         [](FcPattern* b) {
             fc().remove(b, FC_FAMILY);
             fc().add(b, FC_FAMILY, text("DejaVu Sans"), FcTrue);
             fc().addWeak(b, FC_FAMILY, text("Noto Sans"), FcTrue);
         },
         false},
        {"one more family", [](FcPattern* b) { fc().add(b, FC_FAMILY, text("Cantarell"), FcTrue); }, false},
        {"one family fewer",
         [](FcPattern* b) {
             fc().remove(b, FC_FAMILY);
             fc().add(b, FC_FAMILY, text("DejaVu Sans"), FcTrue);
         },
         false},
        {"the size as a whole number",
         [](FcPattern* b) {
             // 13 and 13.0 are equal as numbers but differ in type, which is enough to make the
             // patterns different.
             fc().remove(b, FC_PIXEL_SIZE);
             fc().add(b, FC_PIXEL_SIZE, integer(13), FcTrue);
         },
         false},
        {"another size",
         [](FcPattern* b) {
             fc().remove(b, FC_PIXEL_SIZE);
             fc().add(b, FC_PIXEL_SIZE, number(13.5), FcTrue);
         },
         false},
        {"one more object", [](FcPattern* b) { fc().add(b, FC_INDEX, integer(0), FcTrue); }, false},
    };
    for (const Case& c : cases) {
        FcPattern* a = font("DejaVu Sans", 13);
        fc().add(a, FC_FAMILY, text("Noto Sans"), FcTrue);
        FcPattern* b = fc().duplicate(a);
        c.changeB(b);
        EXPECT_EQ(samePattern(fc(), a, b), c.same) << c.what;
        // Asked both ways because a comparison that walks only the first pattern would miss what
        // only the second has: with "one more family", everything in `a` is also in `b`.
        EXPECT_EQ(samePattern(fc(), b, a), c.same) << c.what << " (the other way)";
        fc().destroy(a);
        fc().destroy(b);
    }
    // Two patterns without any object have nothing to differ in and count as the same.
    FcPattern* empty = fc().create();
    FcPattern* other = fc().create();
    EXPECT_TRUE(samePattern(fc(), empty, other));
    fc().destroy(empty);
    fc().destroy(other);
}

TEST(FontMatchesAhead, WhatOneStartAskedForIsAnsweredAheadAtTheNext)
{
    QByteArray record;
    {
        FontMatchMemo first(fc());
        // An empty record prepares no answers, so the asks below all go to fontconfig, but they
        // are still noted for settle() to return.
        first.matchAhead(QByteArray());  // nothing recorded yet
        expectSameAnswers(first, [] { return font("DejaVu Sans", 13); });
        expectSameAnswers(first, [] { return font("Noto Sans", 30); });
        expectSameAnswers(first, [] { return font("DejaVu Sans", 13); });  // asked twice, recorded once
        EXPECT_EQ(first.answeredAhead(), 0);
        record = first.settle();
    }
    // Three asks, two different patterns, one line each. The lines keep the order of the first
    // ask, so the size 13 pattern leads.
    EXPECT_EQ(record.count('\n'), 2) << record.constData();
    EXPECT_TRUE(record.startsWith("DejaVu Sans:pixelsize=13")) << record.constData();

    FontMatchMemo next(fc());
    next.matchAhead(record);
    // Asked in the reverse of the recorded order. This shows that an answer is found by its
    // pattern and not by its place, and lets the check on the next record tell the new order from
    // the old.
    expectSameAnswers(next, [] { return font("Noto Sans", 30); });
    expectSameAnswers(next, [] { return font("DejaVu Sans", 13); });
    // The two counters are separate: one counts substitutions taken from the prepared answers, the
    // other matches. Here both steps of both patterns were answered ahead.
    EXPECT_EQ(next.substitutedAhead(), 2);
    EXPECT_EQ(next.answeredAhead(), 2);
    // Recorded again, in the order asked this time.
    EXPECT_TRUE(next.settle().startsWith("Noto Sans:pixelsize=30"));

    // Settled: fontconfig answers alone, as before.
    expectSameAnswers(next, [] { return font("Noto Sans", 30); });
    // Still 2, although this very pattern had an answer before settle(): the answers are dropped,
    // and the call above went to fontconfig.
    EXPECT_EQ(next.answeredAhead(), 2);
    EXPECT_EQ(next.settle(), QByteArray());
}

TEST(FontMatchesAhead, OnlyAnIdenticalPatternTakesAnAnswer)
{
    FontMatchMemo memo(fc());
    memo.matchAhead("DejaVu Sans:pixelsize=13\n");
    struct Case {
        const char* what;
        std::function<FcPattern*()> make;
    };
    // Each entry differs from the one recorded pattern, a strong "DejaVu Sans" at 13, in a single
    // respect. The answers must still be right, only not taken from the record.
    const std::vector<Case> cases = {
        {"the family in other letter case", [] { return font("dejavu sans", 13); }},
        {"the family bound weakly", [] { return font("DejaVu Sans", 13, true); }},
        {"another size", [] { return font("DejaVu Sans", 12); }},
        {"one more object",
         [] {
             FcPattern* p = font("DejaVu Sans", 13);
             fc().add(p, FC_INDEX, integer(0), FcTrue);
             return p;
         }},
    };
    for (const Case& c : cases) {
        expectSameAnswers(memo, c.make);
        // The counters add up over the memo's life, so zero here also covers the cases before this
        // one.
        EXPECT_EQ(memo.substitutedAhead(), 0) << c.what;
        EXPECT_EQ(memo.answeredAhead(), 0) << c.what;
    }
    // A pattern changed between the substitution and the match is matched
    // by fontconfig: the answer ahead was for the unchanged one.
    Asked changed;
    // The recorded pattern itself this time. Its prepared answer is still there after the four
    // misses above, which is why the substitution count goes to 1 below.
    FcPattern* p = font("DejaVu Sans", 13);
    memo.substitute(nullptr, p, FcMatchPattern);
    fc().defaultSubstitute(p);
    fc().add(p, FC_EMBOLDEN, FcValue{FcTypeBool, {.b = FcTrue}}, FcTrue);
    // From here `changed` owns the pattern and destroys it together with the match.
    changed.substituted = p;
    changed.match = memo.match(nullptr, p, &changed.result);
    EXPECT_EQ(memo.substitutedAhead(), 1);
    EXPECT_EQ(memo.answeredAhead(), 0);
    Asked direct;
    // Repeats the same steps without the memo, the late change included and in the same place, so
    // that both matches are asked for with equal patterns.
    FcPattern* q = font("DejaVu Sans", 13);
    fc().configSubstitute(nullptr, q, FcMatchPattern);
    fc().defaultSubstitute(q);
    fc().add(q, FC_EMBOLDEN, FcValue{FcTypeBool, {.b = FcTrue}}, FcTrue);
    direct.substituted = q;
    direct.match = fc().fontMatch(nullptr, q, &direct.result);
    EXPECT_TRUE(samePattern(fc(), changed.match, direct.match));
}

TEST(FontMatchesAhead, OnlyASubstitutionForMatchingFollowedByItsMatchIsRecorded)
{
    FontMatchMemo memo(fc());
    memo.matchAhead(QByteArray());
    // Substituted as a font, not as a pattern to match: not recorded.
    FcPattern* asFont = font("DejaVu Sans", 11);
    memo.substitute(nullptr, asFont, FcMatchFont);
    FcResult r;
    if (FcPattern* m = memo.match(nullptr, asFont, &r))
        fc().destroy(m);
    // Substituted, then another pattern matched: not recorded.
    FcPattern* substituted = font("DejaVu Sans", 12);
    // The match on `other` uses up the pending substitution. When `substituted` is matched
    // afterwards it counts as having none, so neither call leaves a record.
    FcPattern* other = font("DejaVu Sans", 14);
    memo.substitute(nullptr, substituted, FcMatchPattern);
    if (FcPattern* m = memo.match(nullptr, other, &r))
        fc().destroy(m);
    // Matched without a substitution: not recorded.
    if (FcPattern* m = memo.match(nullptr, substituted, &r))
        fc().destroy(m);
    // These patterns are used across several calls, so they are destroyed by hand here instead of
    // by an Asked.
    for (FcPattern* p : {asFont, substituted, other})
        fc().destroy(p);
    EXPECT_EQ(memo.settle(), QByteArray());

    // At most kMaxPatterns are recorded.
    FontMatchMemo many(fc());
    many.matchAhead(QByteArray());
    // Asks for kMaxPatterns + 5 different sizes, starting at 8. Each would have a line of its own,
    // so the count below shows the limit and not repeats falling together.
    for (int px = 8; px < 8 + FontMatchMemo::kMaxPatterns + 5; ++px) {
        Asked a;
        ask(&many, font("DejaVu Sans", px), a);
    }
    EXPECT_EQ(many.settle().count('\n'), FontMatchMemo::kMaxPatterns);
}

TEST(FontMatchesAhead, ARecordOfAnythingElseAnswersNothingWrong)
{
    // Empty lines, a line of separators only and bytes that aren't valid text come first: none of
    // them may stop the good line at the end from being read.
    QByteArray junk("\n\n:::\n\x01\x02\xff garbage\nDejaVu Sans:pixelsize=13");
    // The zero byte is appended by itself, because a C string literal given to QByteArray would
    // end at it.
    junk += '\0';
    junk += "trailing\nNoto Sans:pixelsize=21\n";
    FontMatchMemo memo(fc());
    memo.matchAhead(junk);
    expectSameAnswers(memo, [] { return font("DejaVu Sans", 13); });
    EXPECT_EQ(memo.answeredAhead(), 0);  // its line had a zero byte in it
    expectSameAnswers(memo, [] { return font("Noto Sans", 21); });
    EXPECT_EQ(memo.answeredAhead(), 1);
}

TEST(FontMatchesAhead, AtMostTheFirstPatternsOfARecordAreMatchedAhead)
{
    QByteArray record;
    // One line more than the limit: sizes 100 to 100 + kMaxPatterns. The last size still matched
    // ahead is 100 + kMaxPatterns - 1.
    for (int i = 0; i <= FontMatchMemo::kMaxPatterns; ++i)
        record += "Noto Sans:pixelsize=" + QByteArray::number(100 + i) + "\n";
    FontMatchMemo memo(fc());
    memo.matchAhead(record);
    expectSameAnswers(memo, [] { return font("Noto Sans", 100 + FontMatchMemo::kMaxPatterns - 1); });
    EXPECT_EQ(memo.answeredAhead(), 1);
    // The first line past the limit still gets the right answer, from fontconfig, and the count
    // stays at 1.
    expectSameAnswers(memo, [] { return font("Noto Sans", 100 + FontMatchMemo::kMaxPatterns); });
    EXPECT_EQ(memo.answeredAhead(), 1);
}

TEST(FontMatchesAhead, APatternWhoseNameDoesntReadBackIsntRecorded)
{
    FontMatchMemo memo(fc());
    memo.matchAhead(QByteArray());
    // 40/3 is 13.333... and its name says 13.3333, which reads back as another number. A line like
    // that could never equal the pattern asked for at the next start, so it would only waste a
    // place. 13.25 survives the trip exactly.
    expectSameAnswers(memo, [] { return font("DejaVu Sans", 40.0 / 3); });  // written as 13.3333
    expectSameAnswers(memo, [] { return font("DejaVu Sans", 13.25); });
    EXPECT_EQ(memo.settle(), QByteArray("DejaVu Sans:pixelsize=13.25\n"));
}

TEST(FontMatchesAhead, OnlyTheConfigurationItWasMatchedInGetsTheAnswer)
{
    // The two functions for making and destroying a configuration are looked up by name here, as
    // the test needs a configuration other than the current one.
    void* library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto create = reinterpret_cast<FcConfig* (*)()>(dlsym(library, "FcConfigCreate"));
    auto destroy = reinterpret_cast<void (*)(FcConfig*)>(dlsym(library, "FcConfigDestroy"));
    ASSERT_TRUE(create && destroy);
    FontMatchMemo memo(fc());
    memo.matchAhead("DejaVu Sans:pixelsize=13\n");
    FcConfig* empty = create();  // knows no fonts and no substitutions
    // The same three steps as ask(), but in a given configuration instead of the current one.
    const auto askIn = [&](FcConfig* config, Asked& out, bool viaMemo) {
        FcPattern* p = font("DejaVu Sans", 13);
        viaMemo ? memo.substitute(config, p, FcMatchPattern) : fc().configSubstitute(config, p, FcMatchPattern);
        fc().defaultSubstitute(p);
        out.substituted = p;
        out.match = viaMemo ? memo.match(config, p, &out.result) : fc().fontMatch(config, p, &out.result);
    };
    Asked viaMemo;
    Asked direct;
    askIn(empty, viaMemo, true);
    askIn(empty, direct, false);
    // The pattern is the recorded one, yet neither step may take its answer: that was worked out
    // with the current configuration's fonts and rules, and this one has none.
    EXPECT_EQ(memo.substitutedAhead(), 0);
    EXPECT_EQ(memo.answeredAhead(), 0);
    EXPECT_TRUE(samePattern(fc(), viaMemo.substituted, direct.substituted));
    EXPECT_TRUE(samePattern(fc(), viaMemo.match, direct.match));
    EXPECT_EQ(viaMemo.result, direct.result);
    destroy(empty);
}

TEST(FontMatchesAhead, SettledBeforeItsThreadBeganItNeverBegins)
{
    FontMatchMemo memo(fc());
    EXPECT_EQ(memo.settle(), QByteArray());
    // Comes after settle(), so it prepares nothing even though the line is good. The ask that
    // follows is answered by fontconfig alone and isn't recorded either.
    memo.matchAhead("DejaVu Sans:pixelsize=13\n");
    expectSameAnswers(memo, [] { return font("DejaVu Sans", 13); });
    EXPECT_EQ(memo.answeredAhead(), 0);
    EXPECT_EQ(memo.settle(), QByteArray());
}

// Fonts asked for from several threads while the answers are being made and
// while they are dropped: every answer is fontconfig's own.
TEST(FontMatchesAhead, CallsFromSeveralThreadsGetFontconfigsAnswers)
{
    QByteArray record;
    // Sizes 10 to 17, the same eight the threads ask for, so each of their patterns may be
    // answered ahead or not, depending on timing.
    for (int px = 10; px < 18; ++px)
        record += "DejaVu Sans:pixelsize=" + QByteArray::number(px) + "\n";
    FontMatchMemo memo(fc());
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value, because the loop changes it while the threads run. The rest is
        // shared by reference and outlives them, since they are joined below.
        askers.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 15; ++round) {
                // Stays within 10 to 17 and starts each thread at another size: thread 3 in round
                // 6 asks for 10 + 9 % 8 = 11.
                const double px = 10 + (t + round) % 8;
                Asked viaMemo;
                Asked direct;
                ask(&memo, font("DejaVu Sans", px), viaMemo);
                ask(nullptr, font("DejaVu Sans", px), direct);
                if (!samePattern(fc(), viaMemo.substituted, direct.substituted)
                    || !samePattern(fc(), viaMemo.match, direct.match))
                    ++wrong;
            }
        });
    }
    // Set before matchAhead(), so the asks can overlap both the making of the answers and their
    // dropping in settle().
    go = true;
    memo.matchAhead(record);
    const QByteArray recorded = memo.settle();
    // Joined before the count is read, and before the memo the threads use goes away.
    for (std::thread& t : askers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // How many patterns were recorded depends on timing, so only the form of each line is checked.
    // The sizes 10 to 17 all begin with 1, and splitting leaves an empty piece after the last
    // newline.
    for (const QByteArray& line : recorded.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.startsWith("DejaVu Sans:pixelsize=1")) << line.constData();
}

// The window's own memo: the record is read through the checked reader (a
// link at its name is refused), and written as a new private file that
// replaces the entry, never through it. Runs once per process: the window's
// memo settles for good.
TEST(FontMatchesAhead, TheWindowsRecordIsAPrivateFileNeverALink)
{
    // Holds a line that would work as a record. If the link were followed, the ask below would be
    // answered ahead and the counter would show it.
    const QString victim = korvane::test::makeTempDir() + QStringLiteral("/elsewhere");
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DejaVu Sans:pixelsize=13\n");
    f.close();
    // Making the link fails if something already has that name, so no record may have been written
    // before this test.
    ASSERT_TRUE(QFile::link(victim, fontRecordFile()));

    { const FontMatchesAhead ahead; }  // waits for its thread
    FontMatchMemo* memo = sharedFontMatches();
    ASSERT_NE(memo, nullptr);
    Asked a;
    ask(memo, font("DejaVu Sans", 13), a);
    EXPECT_EQ(memo->answeredAhead(), 0);  // the linked file wasn't read

    settleFontMatches(true);
    const QFileInfo record(fontRecordFile());
    // isSymLink() looks at the entry itself, so this shows that the link was replaced by a file.
    // Reading the victim at the end shows that its contents were kept.
    EXPECT_FALSE(record.isSymLink());
    EXPECT_EQ(record.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QFile written(fontRecordFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("DejaVu Sans:pixelsize=13"));
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("DejaVu Sans:pixelsize=13\n"));

    // Settled: nothing more is recorded or written.
    Asked later;
    // A size not asked for before, so its absence from the file can only mean that this ask left
    // no trace.
    ask(memo, font("DejaVu Sans", 19), later);
    settleFontMatches(true);
    QFile again(fontRecordFile());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_FALSE(again.readAll().contains("pixelsize=19"));
}

}  // namespace

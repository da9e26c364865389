// Every text a person reads and every text the AI is told must be true on
// Linux: no Mac, macOS, Finder, Full Disk Access, System Settings, Keychain,
// Mac apps (Mail, Photos), Apple, bundle IDs, a grant's drag-the-icon steps,
// Dock, ⌘, APFS or Time Machine. The test reads the source files at test
// time, joins adjacent string literals (a sentence split over lines is one
// text) and looks for the words in them. Comments and identifiers are not
// texts; data that names a Mac-only place stays, through the allow-list.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Literal {
    int line = 0;
    QString text;  // adjacent literals joined, escapes left as written
};

// The string literals of a C++ source, adjacent ones joined. Skips comments,
// character literals, digit separators and preprocessor lines.
std::vector<Literal> literalsOf(const QString& src)
{
    std::vector<Literal> out;
    std::optional<Literal> open;
    int line = 1;
    const qsizetype n = src.size();
    const auto close = [&] {
        if (open)
            out.push_back(*open);
        open.reset();
    };
    const auto startOrJoin = [&](const QString& piece) {
        if (!open)
            open = Literal{line, QString()};
        open->text += piece;
    };
    const auto countLines = [&](qsizetype from, qsizetype to) { line += int(src.mid(from, to - from).count(u'\n')); };
    const auto atLineStart = [&](qsizetype i) {
        for (qsizetype k = i - 1; k >= 0 && src[k] != u'\n'; --k) {
            if (!src[k].isSpace())
                return false;
        }
        return true;
    };
    static const QRegularExpression raw(QStringLiteral("\\G(?:u8|u|U|L)?R\"([^(\\s]*)\\("));
    qsizetype i = 0;
    while (i < n) {
        const QChar c = src[i];
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c == u'#' && atLineStart(i)) {
            // A preprocessor line (with continuations) holds no text.
            qsizetype j = i;
            while (j < n && !(src[j] == u'\n' && src[j - 1] != u'\\'))
                ++j;
            countLines(i, j);
            i = j;
            continue;
        }
        if (src.mid(i, 2) == QLatin1String("//")) {
            const qsizetype j = src.indexOf(u'\n', i);
            i = j < 0 ? n : j;
            continue;
        }
        if (src.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype j = src.indexOf(QLatin1String("*/"), i + 2);
            countLines(i, j < 0 ? n : j);
            i = j < 0 ? n : j + 2;
            continue;
        }
        const bool wordBefore = i > 0 && (src[i - 1].isLetterOrNumber() || src[i - 1] == u'_');
        if (!wordBefore) {
            const QRegularExpressionMatch m = raw.match(src, i, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const QString end = QLatin1Char(')') + m.captured(1) + QLatin1Char('"');
                const qsizetype body = m.capturedEnd();
                const qsizetype j = src.indexOf(end, body);
                startOrJoin(src.mid(body, (j < 0 ? n : j) - body));
                countLines(i, j < 0 ? n : j);
                i = j < 0 ? n : j + end.size();
                continue;
            }
        }
        if (c == u'"') {
            qsizetype j = i + 1;
            QString piece;
            while (j < n && src[j] != u'"' && src[j] != u'\n') {
                piece += src[j];
                if (src[j] == u'\\' && j + 1 < n)
                    piece += src[++j];
                ++j;
            }
            startOrJoin(piece);
            i = j + 1;
            continue;
        }
        if (c == u'\'') {
            // A digit separator (1'000, 0xFF'FF): the token before it is a number.
            qsizetype k = i;
            while (k > 0 && (src[k - 1].isLetterOrNumber() || src[k - 1] == u'\''))
                --k;
            if (k < i && src[k].isDigit() && i + 1 < n && src[i + 1].isLetterOrNumber()) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && src[j] != u'\'' && src[j] != u'\n')
                j += src[j] == u'\\' ? 2 : 1;
            close();
            i = j + 1;
            continue;
        }
        if (!c.isSpace())
            close();
        ++i;
    }
    close();
    return out;
}

struct Word {
    const char* pattern;
    const char* write;  // what the words-on-Linux table says to write instead
};
const Word kWords[] = {
    {"\\bMac\\b", "computer"},
    {"\\bmacOS\\b", "the system / your computer / Linux"},
    {"\\bFinder\\b", "the file manager; \"Show in Folder\""},
    {"Full Disk Access", "leave it out: the folders are locked"},
    {"System Settings", "Settings"},
    {"\\bKeychain\\b", "keyring"},
    {"\\bDock\\b", "taskbar"},
    {"\u2318", "Ctrl"},
    {"\\bAPFS\\b", "the drive's file system"},
    {"Time Machine", "snapshots"},
    {"Drag it to Applications", "what installing really is here"},
    // Mac apps and Apple's things named as what a person uses here.
    {"\\bMail\\b", "Thunderbird (or \"mail\" as a common word)"},
    {"\\bApple\\b", "the desktop's own apps"},
    {"[Bb]undle (ID|identifier)", "the app's id (Flatpak id or desktop entry)"},
    {"Photos manages|in Photos\\b|let iCloud keep", "the photo app that made it"},
    {"Macintosh HD", "the drive's own name"},
    {"Show in Files", "\"Show in Folder\""},
    // A grant's steps: there is no list in Settings to drag the app into.
    {"Drag (this|the) icon|Drag me into|click \\+ and choose", "the administrator scan's steps"},
};

// Data, not texts: a Mac-only catalogue row speaks of the place it names.
struct Allowed {
    const char* file;  // path below src/
    const char* text;  // a part of the literal
};
const Allowed kAllowed[] = {
    {"model/cleanup/KnownRule.cpp", "Delete old ones in Finder: click your device"},  // ~/Library/…/MobileSync row
    {"model/cleanup/CleanerRefusals.cpp", "~/Library/Mail"},                          // a refused macOS path
    {"model/cleanup/CleanerRefusals.cpp", "/Library/Apple"},
    {"model/cleanup/CleanerRefusals.cpp", "/Library/Application Support/Apple"},
    {"model/cloud/CloudGuide.cpp", "Apple makes no iCloud Drive app for Linux."},  // the service's maker, truly
    // Audio formats and the store that made them known: names, not places.
    {"views/shrink/ShrinkTexts.cpp", "Apple Lossless"},
    {"views/shrink/ShrinkTexts.cpp", "saved the way Apple Music saves songs"},
    {"views/shrink/ShrinkTexts.cpp", "the quality Apple Music sells"},
    {"views/shrink/SettingsCard.cpp", "Apple Lossless"},
};
// Whole literals that are data: a folder name Thunderbird gives its accounts' mail.
const Allowed kAllowedWhole[] = {
    {"model/insights/MailAccounts.cpp", "Mail"},
};

bool allowed(const QString& file, const QString& text)
{
    for (const Allowed& a : kAllowed) {
        if (file == QLatin1String(a.file) && text.contains(QString::fromUtf8(a.text)))
            return true;
    }
    for (const Allowed& a : kAllowedWhole) {
        if (file == QLatin1String(a.file) && text == QString::fromUtf8(a.text))
            return true;
    }
    return false;
}

QString sourceRoot(const char* folder = "src")
{
    return QDir::cleanPath(QStringLiteral(KORVANE_TEST_SOURCE_DIR) + QStringLiteral("/../") + QLatin1String(folder));
}

}  // namespace

TEST(LinuxWords, TheScannerFindsLiteralsAsTheCompilerJoinsThem)
{
    const QString src = QStringLiteral(
        "#include \"Mac.h\"\n"
        "// Finder in a comment\n"
        "/* Full Disk Access\n in a block */\n"
        "auto a = QStringLiteral(\"Turn on Full Disk \"\n"
        "                        \"Access\");\n"
        "int n = 1'000; char c = '\"'; auto b = \"x\\\"y\"; auto w = u'\"';\n"
        "auto r = R\"raw(a \"quoted\" Mac)raw\";\n");
    const auto found = literalsOf(src);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].text, QStringLiteral("Turn on Full Disk Access"));
    EXPECT_EQ(found[0].line, 5);
    EXPECT_EQ(found[1].text, QStringLiteral("x\\\"y"));
    EXPECT_EQ(found[2].text, QStringLiteral("a \"quoted\" Mac"));
    EXPECT_EQ(found[2].line, 8);
}

TEST(LinuxWords, NoMacWordInAnyText)
{
    const QString root = sourceRoot();
    ASSERT_TRUE(QFileInfo(root + QStringLiteral("/model")).isDir()) << root.toStdString();
    std::vector<std::pair<QRegularExpression, const Word*>> words;
    for (const Word& w : kWords)
        words.emplace_back(QRegularExpression(QString::fromUtf8(w.pattern)), &w);
    int files = 0;
    // The gallery's screens show the app's pieces with texts of their own.
    for (const QString& folder : {root, sourceRoot("tools/gallery")}) {
    QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString relative = QDir(root).relativeFilePath(path);
        for (const Literal& l : literalsOf(QString::fromUtf8(f.readAll()))) {
            for (const auto& [re, word] : words) {
                if (re.match(l.text).hasMatch() && !allowed(relative, l.text)) {
                    ADD_FAILURE() << relative.toStdString() << ":" << l.line << ": \"" << l.text.toStdString()
                                  << "\" says " << word->pattern << "; write " << word->write;
                }
            }
        }
    }
    }
    EXPECT_GT(files, 100);
}

#pragma once
// What the glance tab's tip rows list under a tip about the mail folders:
// one line per big Thunderbird account folder that belongs with the tip's
// folder (largest first, at most four): its title, size, last change and
// whether its account is gone. Plain functions; the row widget only paints
// these. Main thread (reads the tree and the accounts cache).
#include <QList>
#include <QLocale>
#include <QString>
#include <cstdint>

namespace korvane {

class FileNode;

struct MailAccountLine {
    const FileNode* folder = nullptr;
    QString symbol;   // "envelope", or "envelope.badge" for a removed account
    QString title;    // the folder's title, else its name (elided in the middle by the row)
    QString details;  // "· 3 GB · last changed March 2023[ · no longer set up]"
    bool removed = false;
};

inline constexpr int64_t kMailLineMinSize = 50'000'000;

// Empty for a folder outside the mail folders (the row then takes no space).
QList<MailAccountLine> mailAccountLines(const FileNode* folder, const QLocale& locale = QLocale());
// The month written out in full and its year, in the locale's words.
QString mailAccountMonth(double seconds, const QLocale& locale = QLocale());

}  // namespace korvane

/*
 * Lays out a sheet from top to bottom around one value, the folder passed in: its path as text,
 * the command for it, and buttons that act on it. The constructor builds everything once and the
 * folder does not change afterwards, so nothing is ever refreshed. The buttons work on m_folder
 * itself, not on the text shown in the label.
 */
#include "views/addons/EditInClaudeCodeSheet.h"

#include "model/scan/Fmt.h"
#include "platform/FileManagerReveal.h"
#include "platform/TerminalLauncher.h"
#include "views/addons/AddonTexts.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

Label* claudeSheetHeading(const QString& text, QWidget* parent)
{
    auto* l = new Label(text, TextStyle::caption, Token::text2, parent);
    l->setTextStyle(TextStyle::caption, QFont::DemiBold);
    return l;
}

// Notes are whole sentences, so unlike the headings they wrap to the sheet's width.
Label* claudeSheetNote(const QString& text, TextStyle style, QWidget* parent)
{
    auto* l = new Label(text, style, Token::text2, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// m_folder is set in the initializer list because command(), called further down while the sheet
// is being built, already reads it.
EditInClaudeCodeSheet::EditInClaudeCodeSheet(const QString& folder, QWidget* parent)
    : Sheet(parent, 520), m_folder(folder)
{
    setWindowTitle(QStringLiteral("Edit in Claude Code"));
    QVBoxLayout* column = body();
    column->setSpacing(Space::s14);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(Space::s8);
    auto* symbol = new QLabel(this);
    Icons::bind(symbol, QStringLiteral("terminal"), 22, Token::text);
    titleRow->addWidget(symbol);
    auto* title = new Label(QStringLiteral("Edit in Claude Code"), TextStyle::title2, Token::text, this);
    title->setTextStyle(TextStyle::title2, QFont::Bold);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    column->addWidget(claudeSheetNote(
        QStringLiteral("The add-on is now a normal folder. Open it in Claude Code (or any editor) and ask for changes. "
                       "Korvane reloads it every time a file is saved, and errors show in the Add-ons window's "
                       "activity log."),
        TextStyle::body, this));

    auto* folderGroup = new QVBoxLayout();
    folderGroup->setSpacing(Space::s4);
    folderGroup->addWidget(claudeSheetHeading(QStringLiteral("Folder"), this));
    // Fmt::tilde shapes the path for reading only. The command and both folder buttons use the
    // full m_folder.
    auto* path = new Label(Fmt::tilde(folder), TextStyle::callout, Token::text, this);
    // The system's fixed-width font comes with its own size, so it is given the pixel size of the
    // callout style to match the text around it.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::font(TextStyle::callout).pixelSize());
    path->setFont(mono);
    // A folder name may contain characters that look like markup; they are shown as they are.
    path->setTextFormat(Qt::PlainText);
    path->setWordWrap(true);
    // Lets the person mark and copy the path with the mouse or the keyboard.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_path = path;
    folderGroup->addWidget(path);
    folderGroup->addWidget(claudeSheetNote(
        QStringLiteral("Contains addon.js (the code), manifest.json (name and permissions) and CLAUDE.md "
                       "(instructions and the full API for Claude)."),
        TextStyle::caption, this));
    column->addLayout(folderGroup);

    auto* runGroup = new QVBoxLayout();
    runGroup->setSpacing(Space::s4);
    runGroup->addWidget(claudeSheetHeading(QStringLiteral("Run in Terminal"), this));
    runGroup->addWidget(new CommandBox(command(), this));
    column->addLayout(runGroup);

    column->addWidget(claudeSheetNote(QStringLiteral("For safety, if the add-on starts asking for new permissions, "
                                                     "Korvane turns it off until you approve it again."),
                                      TextStyle::caption, this));

    m_show = addSecondary(QStringLiteral("Show in Folder"));
    m_terminal = addSecondary(QStringLiteral("Open in Terminal"));
    m_done = setPrimary(QStringLiteral("Done"));
    // The file manager helper takes the path as bytes, and encodeName converts it to the encoding
    // used for file names. The terminal helper takes the QString as it is.
    connect(m_show, &QPushButton::clicked, this, [this] { FileManagerReveal::show(QFile::encodeName(m_folder)); });
    // A terminal opens in the folder; nothing is typed or run for the person.
    connect(m_terminal, &QPushButton::clicked, this, [this] { platform::openTerminalIn(m_folder); });
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
}

// Built from m_folder on each call, so the box in the sheet and a caller get the same text. The
// quoting is left to AddonTexts, which keeps a path with spaces or quotes a single argument.
QString EditInClaudeCodeSheet::command() const
{
    return AddonTexts::claudeCommand(m_folder);
}

}  // namespace korvane

/*
 * Fills a tinted card with one sentence about a large photo library, and a button when a lookup
 * supplies a way to open it. The constructor builds the widgets with an empty label; refresh()
 * then finds the Pictures folder in the scanned tree, lets largeLibrary() pick a size and turns it
 * into text. The owner calls refresh() and uses its result to decide whether the card is worth
 * showing.
 */
#include "views/shrink/PhotosLibraryTip.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/scan/PersonalFiles.h"
#include "model/state/AppState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int64_t kPhotosTipAbove = 5'000'000'000;
}

PhotosLibraryTip::PhotosLibraryTip(AppState& app, QWidget* parent) : Card(parent), m_app(app)
{
    setTinted(Token::accent);
    setContentsMargins(Space::s8, Space::s8, Space::s8, Space::s8);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s6);
    auto* icon = new QLabel(this);
    Icons::bind(icon, QStringLiteral("photo.on.rectangle.angled"), 14, Token::accent);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s6);
    m_text = new Label(QString(), TextStyle::caption, Token::text, this);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    // Both layers are tested, because calling an empty std::function throws: the outer one looks
    // for the app, the inner one starts it. This happens once, so a lookup set after construction
    // adds no button.
    if (const auto open = findPhotosApp() ? findPhotosApp()() : std::function<void()>()) {
        auto* button = new QPushButton(QStringLiteral("Open Photos"), this);
        Style::setRole(button, Style::Role::Secondary);
        Style::setSize(button, Style::Size::Small);
        connect(button, &QPushButton::clicked, this, [open] { open(); });
        column->addWidget(button, 0, Qt::AlignLeft);
        m_open = button;
    }
    row->addLayout(column, 1);
}

// Returns a reference to the static itself, so a caller can assign a lookup through it.
std::function<std::function<void()>()>& PhotosLibraryTip::findPhotosApp()
{
    // Photos is found by its bundle identifier; no Linux desktop lists one.
    static std::function<std::function<void()>()> find;
    return find;
}

std::optional<int64_t> PhotosLibraryTip::largeLibrary(const FileNode* pictures)
{
    if (!pictures)
        return std::nullopt;
    const FileNode* largest = nullptr;
    for (const FileNode* child : pictures->children()) {
        // Only direct children count, and the suffix match is case-sensitive.
        if (child->name().endsWith(QLatin1String(".photoslibrary")) && (!largest || child->size > largest->size))
            largest = child;
    }
    // Exactly 5,000,000,000 bytes gives nothing; one byte more gives the size.
    if (!largest || largest->size <= kPhotosTipAbove)
        return std::nullopt;
    return largest->size;
}

QString PhotosLibraryTip::text(int64_t bytes)
{
    return QStringLiteral("Your photo library is ") + Fmt::bytes(bytes)
           + QStringLiteral(". Korvane leaves it alone because the photo app that made it keeps track of every file "
                            "inside. To shrink it, open it in that app on the computer it came from and keep the "
                            "full-size originals in the cloud.");
}

bool PhotosLibraryTip::refresh()
{
    // Without a scan there is no tree to search. A null folder node is handled by largeLibrary().
    const auto size = m_app.root() ? largeLibrary(m_app.node(PersonalFiles::home() + QStringLiteral("/Pictures")))
                                   : std::nullopt;
    m_text->setText(size ? text(*size) : QString());
    return size.has_value();
}

QString PhotosLibraryTip::text() const
{
    return m_text->text();
}

}  // namespace korvane

/*
 * Builds the settings window by walking a fixed table of tabs and giving each row that yields
 * content one entry in m_tabs, one segment and one scrolling page. The three are filled in the
 * same step, so an index means the same tab in all of them. A click on the tab row switches the
 * page and stores the tag. The constructor and showTab() go through select(), which mutes that
 * signal, so showTab() stores the tag itself.
 */
#include "views/settings/SettingsView.h"

#include "model/state/StateSettings.h"
#include "views/settings/AppearanceSettings.h"
#include "views/settings/GeneralSettings.h"
#include "views/shell/SingleWindow.h"
#include "views/style/Segmented.h"
#include "views/style/Theme.h"

#include <QFrame>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane {

const QString SettingsView::kTabKey = QStringLiteral("settingsTab");

namespace {
const QString kSettingsGeneralTag = QStringLiteral("general");

// The tab table. Rows without a maker here take theirs from the makers
// given to the window. The Rules tab has none of its own yet: it needs rule
// removal and the add-rule sheet of the cleanup advisor, and comes with them.
struct SettingsTabRow {
    const char* tag;
    const char* label;
    const char* symbol;
    QWidget* (*make)(AppState&, AppSettings&, QWidget* parent);
};

QWidget* makeAppearanceTab(AppState&, AppSettings&, QWidget* parent)
{
    return new AppearanceSettings(parent);
}

QWidget* makeAITab(AppState&, AppSettings& settings, QWidget* parent)
{
    return new GeneralSettings(settings, parent);
}

constexpr SettingsTabRow kSettingsTabs[] = {
    {"general", "General", "gearshape", &makeAppearanceTab},
    {"ai", "AI", "sparkles", &makeAITab},
    {"rules", "Rules", "list.bullet.rectangle", nullptr},
    {"checkups", "Check-ups", "calendar.badge.clock", nullptr},
    {"addons", "Add-ons", "puzzlepiece.extension", nullptr},
};

// A tab's content on the window background, scrolling when it is taller
// than the window (a large body text never clips).
QScrollArea* scrollingPage(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Takes ownership of the content, which the constructor has made without a parent.
    scroll->setWidget(content);
    return scroll;
}
}  // namespace

SettingsView::SettingsView(AppState& app, AppSettings& settings, const TabMakers& extensions, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("settings"));
    setMinimumSize(kWidth, kMinHeight);
    resize(kWidth, kMinHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Space::s12, 0, 0);
    column->setSpacing(Space::s4);
    m_tabRow = new Segmented(this);
    column->addWidget(m_tabRow, 0, Qt::AlignHCenter);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    for (const SettingsTabRow& row : kSettingsTabs) {
        const QString tag = QString::fromLatin1(row.tag);
        QWidget* content = nullptr;
        if (row.make) {
            content = row.make(app, settings, nullptr);
        } else if (const auto it = extensions.find(tag); it != extensions.end() && it->second) {
            // Calling an empty std::function throws, so a tag mapped to one counts as having no
            // maker. The window's own makers win: an entry for "ai" is never looked up.
            content = it->second(app, nullptr);
        }
        // Skipped before anything is added, so the indexes have no gap: with a maker for "addons"
        // alone, its tab is 2, after "general" at 0 and "ai" at 1.
        if (!content)
            continue;
        m_tabs.push_back({tag, content});
        m_tabRow->addSegment(QString::fromUtf8(row.label), QString::fromLatin1(row.symbol));
        m_pages->addWidget(scrollingPage(content, m_pages));
    }

    // The stored tab when it is shown, else General; the stored value stays.
    const QString stored = StateSettings::userDefaults()->value(kTabKey, kSettingsGeneralTag).toString();
    // With "rules" stored but no maker for it, indexOf() gives -1 and tab 0 is selected.
    int first = int(tabTags().indexOf(stored));
    select(first < 0 ? 0 : first);
    // Connected after the first select(), so a fallback to General can't be written over the
    // stored tag.
    connect(m_tabRow, &Segmented::currentChanged, this, [this](int index) {
        if (index < 0 || index >= int(m_tabs.size()))
            return;
        m_pages->setCurrentIndex(index);
        // The tag is stored, not the index, because a tab's position shifts with the makers given.
        StateSettings::setValue(kTabKey, m_tabs[size_t(index)].tag);
    });
}

void SettingsView::select(int index)
{
    // The handler doesn't run while the row is muted, so the page is switched here too and the
    // caller decides whether to store the tag.
    const QSignalBlocker quiet(m_tabRow);
    m_tabRow->setCurrentIndex(index);
    m_pages->setCurrentIndex(index);
}

QStringList SettingsView::tabTags() const
{
    QStringList tags;
    for (const Tab& t : m_tabs)
        tags << t.tag;
    return tags;
}

QString SettingsView::currentTag() const
{
    const int i = m_pages->currentIndex();
    return i >= 0 && i < int(m_tabs.size()) ? m_tabs[size_t(i)].tag : QString();
}

// Gives the widget the maker returned, not the scroll area that wraps it in m_pages.
QWidget* SettingsView::tabContent(const QString& tag) const
{
    for (const Tab& t : m_tabs)
        if (t.tag == tag)
            return t.content;
    return nullptr;
}

bool SettingsView::showTab(const QString& tag)
{
    const int index = int(tabTags().indexOf(tag));
    if (index < 0)
        return false;
    select(index);
    StateSettings::setValue(kTabKey, tag);
    return true;
}

void SettingsView::bringForward()
{
    bringWindowForward(this);
}

}  // namespace korvane

/*
 * Hosts the given page in a view that a separately loaded module makes, or a centred sentence
 * where that view would be. The constructor settles which: no page leaves the layout empty, a
 * missing module's message goes to showUnavailable, and otherwise the made view fills the layout.
 * The module's table is looked up once and shared by later widgets.
 */
#include "views/photos/GooglePhotosWeb.h"

#include "platform/Module.h"
#include "views/style/Label.h"
#include "views/style/Theme.h"

#include <QVBoxLayout>

namespace korvane {

namespace {

const GooglePhotosWebTable& googlePhotosWebTable()
{
    using Entry = const GooglePhotosWebTable* (*)();
    // A throw in here leaves the static unset, so the next widget tries again; after a success the
    // pointer is kept.
    static const GooglePhotosWebTable* table = [] {
        auto entry = reinterpret_cast<Entry>(platform::moduleSymbol("web", "korvane_web_views_entry"));
        const GooglePhotosWebTable* t = entry();
        if (!t)
            throw platform::ModuleMissing("Korvane's web part gave no entry.");
        return t;
    }();
    return *table;
}

}  // namespace

GooglePhotosWeb::GooglePhotosWeb(QObject* page, QWidget* parent) : QWidget(parent), m_page(page)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!page)
        return;
    try {
        // The view never owns the page: the session keeps it (and deletes
        // it, then its profile, at quit).
        m_view = googlePhotosWebTable().makeView(page, this);
    } catch (const platform::ModuleMissing& e) {
        showUnavailable(QString::fromUtf8(e.what()));
        return;
    }
    // makeView gives null for an object that is no web page; the layer then stays empty.
    if (m_view)
        layout->addWidget(m_view);
}

GooglePhotosWeb::~GooglePhotosWeb() = default;

void GooglePhotosWeb::showUnavailable(const QString& sentence)
{
    if (!m_unavailable) {
        auto* label = new Label(QString(), TextStyle::body, Token::text2, this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setContentsMargins(Space::s24, Space::s24, Space::s24, Space::s24);
        layout()->addWidget(label);
        m_unavailable = label;
    }
    m_unavailable->setText(sentence);
}

QString GooglePhotosWeb::unavailableText() const
{
    return m_unavailable ? m_unavailable->text() : QString();
}

}  // namespace korvane

/*
 * Builds the list of connection guides and makes all its sections anew when the connected services
 * or the open guide change. A click on a GuideRowHeader goes through the row's toggle to
 * setOpen(), which rebuilds, emits openChanged for the owner to remember, and scrolls to the open
 * row; setConnected() rebuilds without touching the open guide. Height flows the other way: the
 * popover reports its room through setRoom(), GuideScrollArea takes what header and footer leave,
 * and contentChanged lets the owner fit the popover again.
 */
#include "views/cloud/CloudGuideList.h"

#include "model/cloud/CloudGuide.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "platform/OnlineAccounts.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Style.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <functional>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kGuideSideMargin = 2;  // the popover's own 16 make the design's 18
constexpr int kGuideScrollDelayMs = 250;

// Floor for the scroll area's cap, so a very low popover still leaves a strip of guides to scroll
// in.
constexpr int kGuideMinScrollHeight = 80;

// The guides' scroll area: as tall as its content, up to the list's maximum
// and the room the popover leaves it (`room` at a width).
class GuideScrollArea : public QScrollArea {
public:
    GuideScrollArea(std::function<int(int width)> room, QWidget* parent) : QScrollArea(parent), m_room(std::move(room))
    {
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        QWidget* inner = widget();
        if (!inner)
            return 0;
        // Wrapped text has a height only for a given width, so that is asked first; the plain size
        // hint is the fallback.
        const int h = inner->hasHeightForWidth() ? inner->heightForWidth(w) : inner->sizeHint().height();
        // The cap is the smaller of the fixed maximum and the room, but at least 80. Content of
        // 700 with 228 of room gives 228; with -22 of room it gives 80; content of 50 stays 50 in
        // both cases.
        const int cap = std::max(kGuideMinScrollHeight, std::min(CloudGuideList::kMaxScrollHeight, m_room(w)));
        return std::min(h, cap);
    }
    // The height in the hint is worked out for the present width, so a layout that goes by the
    // hint gets the capped height too.
    QSize sizeHint() const override { return QSize(QScrollArea::sizeHint().width(), heightForWidth(width())); }

private:
    std::function<int(int)> m_room;
};

// A guide's header: symbol, name and summary, and a chevron that points down
// while the guide is open. A button, so Tab reaches it and Space opens it.
class GuideRowHeader : public QAbstractButton {
public:
    GuideRowHeader(const CloudGuide& guide, bool expanded, QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(guide.service);
        setAccessibleDescription(guide.summary);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* symbol = new QLabel(this);
        symbol->setFixedWidth(20);
        symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        symbol->setContentsMargins(0, 2, 0, 0);
        Icons::bind(symbol, guide.symbol, 18, Token::accent);
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = new Label(guide.service, TextStyle::callout, Token::text, this);
        name->setTextStyle(TextStyle::callout, QFont::DemiBold);
        texts->addWidget(name);
        auto* summary = new Label(guide.summary, TextStyle::caption, Token::text2, this);
        summary->setWordWrap(true);
        texts->addWidget(summary);
        row->addLayout(texts, 1);
        auto* chevron = new QLabel(this);
        chevron->setContentsMargins(0, 3, 0, 0);
        Icons::bind(chevron, expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                    Theme::pixelSize(TextStyle::caption, Theme::bodyPx()), Token::text2);
        row->addWidget(chevron, 0, Qt::AlignTop);
        // The labels lie over the button; letting the mouse through makes a press on them land on
        // the button itself.
        for (QLabel* l : findChildren<QLabel*>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus() || focusPolicy() == Qt::NoFocus)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::focusRing(&p, QRectF(rect()), Radius::control, false);
    }
    QSize sizeHint() const override { return layout()->totalSizeHint(); }
    QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }
    // The summary wraps, so a narrower header has to be able to ask for more height.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
};

// One guide: its header and, while open, its steps, note and buttons on a
// faint fill.
class GuideRow : public QWidget {
public:
    GuideRow(const CloudGuide& guide, bool expanded, std::function<void()> toggle, QWidget* parent)
        : QWidget(parent), m_expanded(expanded)
    {
        setObjectName(guide.service);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(8);
        auto* header = new GuideRowHeader(guide, expanded, this);
        // The row knows nothing of the list: the toggle it is given decides what a click means.
        // The row is the context, so the connection ends with it.
        connect(header, &QAbstractButton::clicked, this, std::move(toggle));
        column->addWidget(header);
        // A closed row ends here and holds no hidden details; opening a guide means a new row from
        // CloudGuideList::rebuild().
        if (!expanded)
            return;

        auto* details = new QVBoxLayout;
        details->setContentsMargins(30, 0, 0, 0);
        details->setSpacing(6);
        for (qsizetype i = 0; i < guide.steps.size(); ++i) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            auto* number = new Label(QString::number(i + 1), TextStyle::caption, Token::accent, this);
            number->setFont(Theme::digits(TextStyle::caption, QFont::Bold));
            number->setFixedWidth(14);
            number->setAlignment(Qt::AlignRight | Qt::AlignTop);
            line->addWidget(number, 0, Qt::AlignTop);
            auto* text = new Label(guide.steps[i], TextStyle::callout, Token::text, this);
            text->setWordWrap(true);
            text->setObjectName(QStringLiteral("step"));
            line->addWidget(text, 1);
            details->addLayout(line);
        }
        if (guide.note) {
            details->addSpacing(2);
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            auto* symbol = new QLabel(this);
            Icons::bind(symbol, QStringLiteral("exclamationmark.triangle"),
                        Theme::pixelSize(TextStyle::caption, Theme::bodyPx()), Token::text2);
            line->addWidget(symbol, 0, Qt::AlignTop);
            auto* note = new Label(*guide.note, TextStyle::caption, Token::text2, this);
            note->setWordWrap(true);
            note->setObjectName(QStringLiteral("note"));
            line->addWidget(note, 1);
            details->addLayout(line);
        }
        // This service gets a scan button of its own, so its button line appears even when the
        // guide has no links.
        const bool photos = guide.service == QLatin1String("Google Photos");
        if (photos || !guide.links.isEmpty()) {
            details->addSpacing(2);
            auto* buttons = new QHBoxLayout;
            buttons->setSpacing(8);
            const auto button = [&](const QString& title) {
                auto* b = new QPushButton(title, this);
                Style::setRole(b, Style::Role::Secondary);
                Style::setSize(b, Style::Size::Small);
                b->setAutoDefault(false);
                buttons->addWidget(b);
                return b;
            };
            if (photos) {
                connect(button(QStringLiteral("Scan in Korvane (Beta)")), &QPushButton::clicked, this,
                        [] { InAppNotifications::instance().post(InAppEvent::OpenGooglePhotos); });
            }
            for (const CloudGuide::Link& link : guide.links) {
                if (!CloudGuideList::linkShown(link.url))
                    continue;
                // Copied into the click handler, which runs long after this loop's reference to
                // the link is gone.
                const QUrl url = link.url;
                connect(button(link.label), &QPushButton::clicked, this, [url] { CloudGuideList::openLink(url); });
            }
            buttons->addStretch(1);
            details->addLayout(buttons);
        }
        column->addLayout(details);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_expanded)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::roundedRect(&p, QRectF(rect()), Radius::control, Theme::ink(0.05));
    }

private:
    bool m_expanded;
};

}  // namespace

bool CloudGuideList::linkShown(const QUrl& url)
{
    // Any other address passes without the platform being asked; the online-accounts one needs
    // available() to say yes.
    return url != cloudAddress(CloudAddress::OnlineAccounts) || platform::OnlineAccounts::available();
}

void CloudGuideList::openLink(const QUrl& url)
{
    // The online-accounts address stands for a page of the desktop, so it is matched by equality
    // and does not reach QDesktopServices.
    if (url == cloudAddress(CloudAddress::OnlineAccounts))
        platform::OnlineAccounts::open();
    else
        QDesktopServices::openUrl(url);
}

CloudGuideList::CloudGuideList(AppState& app, QSet<QString> connected, std::optional<QString> open, QWidget* parent)
    : QWidget(parent), m_app(app), m_connected(std::move(connected)), m_open(std::move(open))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(kGuideSideMargin, 2, kGuideSideMargin, 10);
    header->setSpacing(6);
    header->addWidget(new Label(QStringLiteral("Connect cloud storage"), TextStyle::headline, Token::text, this));
    auto* intro = new Label(QStringLiteral("Once connected, Korvane scans it like a disk: what fills it, videos to "
                                           "shrink, files stored twice. Your files can stay in the cloud, so they "
                                           "don't fill this computer."),
                            TextStyle::callout, Token::text2, this);
    intro->setWordWrap(true);
    header->addWidget(intro);
    column->addLayout(header);
    column->addWidget(hairline(this));
    m_header = header;

    // What the popover's room leaves the guides once the header, the footer
    // and the two hairlines have theirs.
    m_scroll = new GuideScrollArea([this](int width) {
        // Runs whenever the scroll area is measured, which can be before the constructor has set
        // m_footer. Then, or while no room was reported, the answer is unlimited and the fixed
        // maximum decides.
        if (m_room == QWIDGETSIZE_MAX || !m_header || !m_footer)
            return QWIDGETSIZE_MAX;
        // With a room of 400, a header of 110 and a footer of 60, 400 - 110 - 60 - 2 leaves 228
        // for the guides. The result can fall below zero; GuideScrollArea raises it to its floor.
        return m_room - m_header->totalHeightForWidth(width) - m_footer->totalHeightForWidth(width) - 2;
    }, this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent, because setWidget() below takes ownership. Its layout is set before
    // that call, as QScrollArea needs it to be.
    m_sections = new QWidget;
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(kGuideSideMargin, 14, kGuideSideMargin, 14);
    m_sectionsLayout->setSpacing(14);
    m_scroll->setWidget(m_sections);
    // setWidget() turns background filling on, so this has to come after it for the popover's own
    // surface to show through.
    m_sections->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    column->addWidget(hairline(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(kGuideSideMargin, 12, kGuideSideMargin, 0);
    footer->setSpacing(Space::s12);
    auto* promise = new Label(QStringLiteral("Korvane never asks for your passwords. Each service's own app, or the "
                                             "file manager, connects the storage; Korvane works on what shows up."),
                              TextStyle::caption, Token::text2, this);
    promise->setWordWrap(true);
    footer->addWidget(promise, 1, Qt::AlignTop);
    m_lookAgain = new QPushButton(QStringLiteral("Look Again"), this);
    Style::setRole(m_lookAgain, Style::Role::Secondary);
    m_lookAgain->setAutoDefault(false);
    m_lookAgain->setToolTip(QStringLiteral("Once it's connected, it shows up on the start screen"));
    // Asks the app to reread its volumes and leaves the list alone; the rows change when the owner
    // then calls setConnected().
    connect(m_lookAgain, &QPushButton::clicked, this, [this] { m_app.refreshVolumes(); });
    footer->addWidget(m_lookAgain, 0, Qt::AlignTop);
    column->addLayout(footer);
    m_footer = footer;

    // The first fill happens before the owner can connect to contentChanged, so it notifies
    // nobody; the owner shows the popover itself afterwards.
    rebuild();
    // The delay leaves time for the popover to be shown and laid out. Until then the scroll bar's
    // range is not final, and scrollToOpen() would clamp its target to the wrong end.
    if (m_open)
        QTimer::singleShot(kGuideScrollDelayMs, this, [this] { scrollToOpen(false); });
}

void CloudGuideList::setRoom(int height)
{
    // An unchanged height returns early, so a popover that reports the same room again does not
    // set off another round of layout.
    if (height == m_room)
        return;
    m_room = height;
    m_scroll->updateGeometry();
    updateGeometry();
}

void CloudGuideList::setConnected(const QSet<QString>& connected)
{
    if (connected == m_connected)
        return;
    // m_open stays as it is even when its guide has just left the list. scrollToOpen() then finds
    // no row and does nothing, and the guide is expanded again should it come back.
    m_connected = connected;
    rebuild();
}

void CloudGuideList::setOpen(const std::optional<QString>& open)
{
    // An unchanged value stops here, so the owner can hand back the guide it was told of without a
    // rebuild or a second signal.
    if (open == m_open)
        return;
    m_open = open;
    rebuild();
    // Emitted after the rebuild, so a listener that asks for row() gets one of the new rows.
    Q_EMIT openChanged(m_open);
    if (m_open)
        QTimer::singleShot(kGuideScrollDelayMs, this, [this] { scrollToOpen(true); });
}

QStringList CloudGuideList::listedServices() const
{
    QStringList services;
    // Walks the guides and not m_rows, because a hash keeps no order.
    for (const CloudGuide& g : CloudGuide::all()) {
        if (m_rows.contains(g.service))
            services.append(g.service);
    }
    return services;
}

QStringList CloudGuideList::sectionTitles() const
{
    QStringList titles;
    for (const Label* l : m_sections->findChildren<Label*>(QStringLiteral("sectionTitle")))
        titles.append(l->text());
    return titles;
}

QWidget* CloudGuideList::row(const QString& service) const
{
    return m_rows.value(service);
}

void CloudGuideList::rebuild()
{
    // Cleared before the widgets go, so row() has no deleted row to hand out.
    m_rows.clear();
    // An item taken out of the layout belongs to this loop, so both it and its block are deleted
    // here. A block takes its title and rows along as children; the stretch at the end has no
    // widget and goes alone.
    while (QLayoutItem* item = m_sectionsLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        delete item;
    }
    for (CloudGuide::Section section : allCloudGuideSections()) {
        // Holds pointers into what CloudGuide::all() gives, so those elements must stay put until
        // the rows below are made.
        QList<const CloudGuide*> guides;
        for (const CloudGuide& g : CloudGuide::all()) {
            if (g.section == section && !m_connected.contains(g.service))
                guides.append(&g);
        }
        if (guides.isEmpty())
            continue;
        auto* block = new QWidget(m_sections);
        auto* stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        auto* title = new Label(rawValue(section).toUpper(), TextStyle::caption2, Token::text2, block);
        title->setTextStyle(TextStyle::caption2, QFont::DemiBold);
        title->setObjectName(QStringLiteral("sectionTitle"));
        stack->addWidget(title);
        for (const CloudGuide* g : guides) {
            const QString service = g->service;
            // With nothing open, m_open holds no value and the comparison is false for each
            // service.
            const bool expanded = m_open == service;
            // Later: the click comes from inside the row that rebuild() deletes.
            auto* row = new GuideRow(*g, expanded, [this, service, expanded] {
                // expanded is the state the row was built with, so two clicks waiting here ask for
                // the same result and the second setOpen() returns early. The timer's context is
                // the list, which outlives the row.
                QTimer::singleShot(0, this, [this, service, expanded] {
                    setOpen(expanded ? std::nullopt : std::optional<QString>(service));
                    // The pressed header was rebuilt: keep the keyboard on it.
                    if (QWidget* again = m_rows.value(service)) {
                        if (auto* header = again->findChild<QAbstractButton*>())
                            header->setFocus(Qt::OtherFocusReason);
                    }
                });
            }, block);
            stack->addWidget(row);
            m_rows.insert(service, row);
        }
        m_sectionsLayout->addWidget(block);
    }
    // Takes up spare height, so a few sections stay at the top instead of spreading out.
    m_sectionsLayout->addStretch(1);
    m_scroll->updateGeometry();
    updateGeometry();
    // Comes last, after both size hints are marked stale, so a listener that measures the list
    // gets the new height.
    Q_EMIT contentChanged();
}

void CloudGuideList::scrollToOpen(bool animated)
{
    QWidget* target = m_open ? m_rows.value(*m_open) : nullptr;
    if (!target)
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The row's top within the scrolled widget, held to the bar's range: with a range of 0 to 300,
    // a row at 450 scrolls to 300, the end.
    const int y = std::clamp(target->mapTo(m_sections, QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
    if (!animated) {
        bar->setValue(y);
        return;
    }
    // Starts from where the bar stands now and deletes itself when it stops; as a child of the
    // list it can't outlive it.
    auto* anim = new QPropertyAnimation(bar, "value", this);
    anim->setDuration(Motion::navigateMs);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->setStartValue(bar->value());
    anim->setEndValue(y);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace korvane

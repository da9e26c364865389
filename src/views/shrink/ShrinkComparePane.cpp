/*
 * Compares one file with its smaller version and offers to shrink just that file, or to download
 * it first when it is only in the cloud. The shared state decides which file is shown; follow()
 * reads it on each relevant change, swaps the halves when the file differs and starts a new
 * preview only when the request differs. The preview model reports progress through its own
 * signal, which updates the texts alone. Both signals meet in refreshTexts(), which also picks the
 * visible page of the stack.
 */
#include "views/shrink/ShrinkComparePane.h"

#include "model/cloud/CloudFiles.h"
#include "model/cloud/CloudState.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ComparePreview.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/shell/SmallViews.h"
#include "views/shrink/CompareSides.h"
#include "views/shrink/ShrinkTexts.h"
#include "views/style/Dialogs.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

ShrinkComparePane::ShrinkComparePane(AppState& app, const ShrinkEntry& entry, QWidget* parent)
    : QWidget(parent), m_app(app), m_entry(entry), m_model(new ComparePreview(this))
{
    // The question is asked through a replaceable function; this default opens a dialog over the
    // pane.
    confirm = [this](const QString& title, const QString& text) {
        return Dialogs::confirm(this, title, text, QStringLiteral("Shrink"), false);
    };
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);  // takes the chart's whole place
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    header->setFixedHeight(36);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(Space::s12, 0, Space::s12, 0);
    h->setSpacing(Space::s8);
    m_name = new Label(QString(), TextStyle::callout, Token::text, header);
    m_name->setTextStyle(TextStyle::callout, QFont::Medium);
    m_name->setMinimumWidth(40);
    h->addWidget(m_name, 1);
    m_sample = new Label(QString(), TextStyle::caption, Token::text2, header);
    h->addWidget(m_sample);
    h->addSpacing(Space::s8);
    // A fixed place in the header for the controls, so rebuildHalves() can replace them without
    // disturbing the order of the row.
    m_controlsHost = new QWidget(header);
    auto* controlsRow = new QHBoxLayout(m_controlsHost);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    h->addWidget(m_controlsHost);
    auto* back = new QToolButton(header);
    back->setAutoRaise(true);
    Icons::bind(back, QStringLiteral("chart.pie"), 16, Token::text);
    back->setToolTip(QStringLiteral("Back to the chart"));
    // Only changes the state. The pane learns of it through the changed signal like everyone else,
    // and follow() then drops the preview.
    connect(back, &QToolButton::clicked, this, [this] { m_app.shrink().shrinkCompare.set(false); });
    h->addWidget(back);
    column->addWidget(header);

    auto* stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    column->addWidget(stackHost, 1);

    // The halves and captions.
    m_compare = new QWidget(stackHost);
    // Holds just the captions for now; rebuildHalves() inserts the halves above them at index 0.
    m_compareColumn = new QVBoxLayout(m_compare);
    m_compareColumn->setContentsMargins(0, 0, 0, 0);
    m_compareColumn->setSpacing(0);
    auto* captions = new QWidget(m_compare);
    captions->setFixedHeight(44);
    auto* c = new QHBoxLayout(captions);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(1);
    auto* left = new QWidget(captions);
    auto* lc = new QVBoxLayout(left);
    lc->setContentsMargins(Space::s12, Space::s4, Space::s12, 0);
    lc->setSpacing(1);
    auto* original = new Label(QStringLiteral("Original"), TextStyle::callout, Token::text, left);
    original->setTextStyle(TextStyle::callout, QFont::DemiBold);
    lc->addWidget(original);
    m_originalFacts = new Label(QString(), TextStyle::caption, Token::text2, left);
    lc->addWidget(m_originalFacts);
    lc->addStretch();
    c->addWidget(left, 1);
    auto* right = new QWidget(captions);
    auto* rr = new QHBoxLayout(right);
    rr->setContentsMargins(Space::s12, 0, Space::s12, 0);
    rr->setSpacing(Space::s8);
    auto* rc = new QVBoxLayout;
    rc->setSpacing(1);
    m_presetLabel = new Label(QString(), TextStyle::callout, Token::green, right);
    m_presetLabel->setTextStyle(TextStyle::callout, QFont::DemiBold);
    rc->addWidget(m_presetLabel);
    m_sizeLine = new Label(QString(), TextStyle::caption, Token::text2, right);
    rc->addWidget(m_sizeLine);
    rr->addLayout(rc, 1);
    rr->addSpacing(Space::s4);
    m_shrinkOne = new QPushButton(QStringLiteral("Shrink this one"), right);
    Style::setSize(m_shrinkOne, Style::Size::Small);
    m_shrinkOne->setToolTip(
        QStringLiteral("Try it on just this file. The original goes to the Trash, so you can put it back."));
    // Reads m_entry when clicked, not when connected, so the button acts on the current file after
    // follow() has moved the pane to another one.
    connect(m_shrinkOne, &QPushButton::clicked, this, [this] {
        const QString title = QStringLiteral("Shrink “") + m_entry.node->name() + QStringLiteral("”?");
        const QString text = QStringLiteral("Only this one is saved again, smaller. Nothing is deleted: the original "
                                            "moves to the Trash, so you can compare and put it back.");
        if (confirm(title, text))
            m_app.shrink().shrink({m_entry});
    });
    rr->addWidget(m_shrinkOne);
    c->addWidget(right, 1);
    m_compareColumn->addWidget(captions);
    m_stack->addWidget(m_compare);

    // The download offer for a file only in the cloud.
    m_online = new QWidget(stackHost);
    auto* centred = new QHBoxLayout(m_online);
    centred->setContentsMargins(Space::s24, Space::s24, Space::s24, Space::s24);
    centred->addStretch();
    // Wrapped sentences take the column's whole width: a layout that centres
    // them sizes them by their hint and cuts their first and last lines.
    auto* onlineColumn = new QWidget(m_online);
    onlineColumn->setMaximumWidth(440);
    onlineColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The large stretch gives the column the width first, up to its maximum of 440; the plain
    // stretches on both sides share what remains.
    centred->addWidget(onlineColumn, 100);
    centred->addStretch();
    auto* o = new QVBoxLayout(onlineColumn);
    o->setContentsMargins(0, 0, 0, 0);
    o->setSpacing(Space::s12);
    o->addStretch();
    auto* cloudIcon = new QLabel(m_online);
    Icons::bind(cloudIcon, QStringLiteral("icloud.and.arrow.down"), 40, Token::text2);
    o->addWidget(cloudIcon, 0, Qt::AlignHCenter);
    m_onlineTitle = new Label(QString(), TextStyle::title3, Token::text, m_online);
    m_onlineTitle->setTextStyle(TextStyle::title3, QFont::DemiBold);
    m_onlineTitle->setAlignment(Qt::AlignCenter);
    m_onlineTitle->setWordWrap(true);
    o->addWidget(m_onlineTitle);
    auto* explain = new Label(QStringLiteral("Download it to see the original next to the smaller version, and what "
                                             "shrinking saves. If you don't shrink it, it becomes online-only again "
                                             "when you leave this scan."),
                              TextStyle::callout, Token::text2, m_online);
    explain->setAlignment(Qt::AlignCenter);
    explain->setWordWrap(true);
    o->addWidget(explain);
    // The row with the spinner and the download button below take turns; refreshTexts() shows one
    // or the other.
    m_fetchRow = new QWidget(m_online);
    auto* fr = new QHBoxLayout(m_fetchRow);
    fr->setContentsMargins(0, 0, 0, 0);
    fr->setSpacing(Space::s8);
    fr->addWidget(new Spinner(16, m_fetchRow));
    m_fetchText = new Label(QString(), TextStyle::callout, Token::text2, m_fetchRow);
    fr->addWidget(m_fetchText);
    m_stop = new QPushButton(QStringLiteral("Stop"), m_fetchRow);
    Style::setSize(m_stop, Style::Size::Small);
    connect(m_stop, &QPushButton::clicked, this, [] { CloudFiles::cancelDownloads(); });
    fr->addWidget(m_stop);
    o->addWidget(m_fetchRow, 0, Qt::AlignHCenter);
    m_download = new QPushButton(m_online);
    Style::setRole(m_download, Style::Role::Primary);
    Style::setSize(m_download, Style::Size::Large);
    connect(m_download, &QPushButton::clicked, this, [this] { m_app.shrink().fetchForCompare(m_entry); });
    o->addWidget(m_download, 0, Qt::AlignHCenter);
    m_fetchError = new Label(QString(), TextStyle::callout, Token::orange, m_online);
    m_fetchError->setAlignment(Qt::AlignCenter);
    m_fetchError->setWordWrap(true);
    o->addWidget(m_fetchError);
    o->addStretch();
    m_stack->addWidget(m_online);

    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        ShrinkState& s = m_app.shrink();
        // Lists the values the pane's display depends on, such as the jobs for busy(), the cloud
        // values for the download page and the settings for the preview request. A new value read
        // by follow() or refreshTexts() needs an entry here, or the pane will not notice its
        // changes.
        if (which == &s.shrinkItems || which == &s.shrinkPreviewID || which == &s.shrinkTab ||
            which == &s.videoShrink || which == &s.photoShrink || which == &s.shrinkCompareZoomed ||
            which == &m_app.cloud().cloudFetching || which == &m_app.cloud().cloudFetchErrors ||
            which == &m_app.jobs || which == &s.shrinkCompare || which == &m_app.panelTab)
            follow();
    });
    // Progress of the model changes no part of the request, so the texts are enough and follow()
    // is not needed.
    connect(m_model, &StateNotifier::changed, this, [this] { refreshTexts(); });
    // Must come before follow(), which builds halves only when the file's id changes and would
    // find the same id on this first call.
    rebuildHalves();
    follow();
}

ShrinkComparePane::~ShrinkComparePane()
{
    // Done in the destructor's body, while the labels and other members still exist, in case
    // clearing the model sends a signal that reaches refreshTexts().
    m_model->clear();
}

// The halves and controls are built for either video or stills, so a new file needs new ones.
// Deleting the old widgets directly also takes them out of their layouts before the new ones go
// in.
void ShrinkComparePane::rebuildHalves()
{
    delete m_sides;
    delete m_controls;
    const bool video = m_entry.info.kind == ShrinkInfo::Kind::Video;
    // Both widgets get the same pair of functions over one stored flag, so zooming in one is seen
    // by the other.
    auto zoomed = [this] { return m_app.shrink().shrinkCompareZoomed(); };
    auto setZoomed = [this](bool z) { m_app.shrink().shrinkCompareZoomed.set(z); };
    m_sides = new CompareSides(*m_model, video,
                               video ? QStringLiteral("Shrinking a few seconds…") : QStringLiteral("Shrinking a copy…"),
                               zoomed, setZoomed, m_compare);
    m_compareColumn->insertWidget(0, m_sides, 1);
    m_controls = new CompareControls(*m_model, video, zoomed, setZoomed, m_controlsHost);
    m_controlsHost->layout()->addWidget(m_controls);
}

void ShrinkComparePane::follow()
{
    const auto shown = m_app.shrink().shrinkCompare() ? m_app.shrink().shrinkCompareEntry() : std::nullopt;
    if (!shown) {
        // Going away: the screen puts the chart back.
        m_model->clear();
        // Forgetting the request makes the next showing load again, even for the same file and
        // settings, because the model has just been emptied.
        m_request.reset();
        return;
    }
    if (shown->id != m_entry.id) {
        // Zoom belongs to the file that was being looked at, so another file starts unzoomed.
        m_app.shrink().shrinkCompareZoomed.set(false);
        m_entry = *shown;
        rebuildHalves();
    } else {
        // The id can stay the same while the details change: after a download onlineOnly turns
        // false, and the request below then differs and starts the preview.
        m_entry = *shown;
    }
    // Holds what decides whether the preview is still valid. Zooming or a job's progress leaves it
    // equal, so neither restarts the work. Both settings records are included whatever the kind of
    // file.
    const Request request{m_entry.id, m_app.shrink().videoShrink(), m_app.shrink().photoShrink(),
                          m_entry.info.onlineOnly};
    if (request != m_request) {
        // Stored before loading, so a signal that leads back here during load() finds an equal
        // request and does not load twice.
        m_request = request;
        if (m_entry.info.onlineOnly)
            m_model->clear();
        else
            m_model->load(m_entry, m_app.shrink().shrinkSettings());
    }
    if (m_sides)
        m_sides->refresh();
    if (m_controls)
        m_controls->refresh();
    refreshTexts();
}

// True while a running job works in this kind's area, even on other files, or while this file's
// path is in use. With a video job running, the pane of another video is busy too.
bool ShrinkComparePane::busy() const
{
    for (const Job& j : m_app.jobs()) {
        if (j.running() && j.area == Job::Area::shrink(m_entry.info.kind))
            return true;
    }
    // The tree check comes first because the node may be read only while it is still in the tree;
    // && skips the path otherwise.
    return m_app.isInTree(m_entry.node) && m_app.inUse(m_entry.node->path());
}

QString ShrinkComparePane::sizeLineText() const
{
    return m_sizeLine->text();
}

void ShrinkComparePane::refreshTexts()
{
    // A node that has left the tree must not be read, so the last texts simply stay.
    if (!m_app.isInTree(m_entry.node))
        return;
    const QString name = m_entry.node->name();
    const int64_t size = m_entry.node->size;
    m_name->setText(name);
    m_name->setToolTip(name);
    const bool video = m_entry.info.kind == ShrinkInfo::Kind::Video;
    // Shown for videos once the sample's length is known, rounded to whole seconds: 7.6 gives
    // "8-second sample".
    m_sample->setText(video && m_model->sampleSeconds() > 0
                          ? QString::number(std::llround(m_model->sampleSeconds())) + QStringLiteral("-second sample")
                          : QString());
    m_sample->setVisible(!m_sample->text().isEmpty());
    m_originalFacts->setText(m_entry.info.sourceLabel() + QStringLiteral(" · ") + Fmt::bytes(size));
    const ShrinkState& s = m_app.shrink();
    m_presetLabel->setText(ShrinkTexts::presetLabel(m_entry.info.kind, s.videoShrink(), s.photoShrink()));
    // A video's result is worked out from the estimated saving: 100 MB with an estimate of 60 MB
    // leaves 40 MB, and an estimate above the size stops at 0. Other kinds use the size of the
    // copy really made, or 0 until there is one.
    const int64_t after = video ? std::max<int64_t>(0, size - s.estimate(m_entry)) : m_model->shrunkBytes().value_or(0);
    m_sizeLine->setText(ShrinkTexts::sizeLine(m_entry.info.kind, size, after, m_model->error().has_value()));
    // A failed preview also disables the button, since the same shrinking has just not worked on
    // this file.
    m_shrinkOne->setEnabled(!busy() && !m_model->error());

    const bool online = m_entry.info.onlineOnly;
    m_stack->setCurrentWidget(online ? m_online : m_compare);
    if (online) {
        m_onlineTitle->setText(QStringLiteral("“") + name + QStringLiteral("” is only in the cloud"));
        const bool fetching = m_app.cloud().cloudFetching().contains(m_entry.id);
        m_fetchRow->setVisible(fetching);
        m_fetchText->setText(QStringLiteral("Downloading ") + Fmt::bytes(size) + QStringLiteral("…"));
        m_download->setVisible(!fetching);
        m_download->setText(QStringLiteral("Download to Compare (") + Fmt::bytes(size) + QLatin1Char(')'));
        // Stays disabled while something else is using the file.
        m_download->setEnabled(!m_app.inUse(m_entry.node->path()));
        // An id without an error gives an empty string, which hides the label and clears an
        // earlier message.
        const QString error = m_app.cloud().cloudFetchErrors().value(m_entry.id);
        m_fetchError->setText(error);
        m_fetchError->setVisible(!error.isEmpty());
    }
}

}  // namespace korvane

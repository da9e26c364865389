/*
 * Shows a shrunk file beside its original from the Trash, one pair at a time, and lets the user
 * swap the two back. The constructor builds the fixed frame once; showEntry then fills it for one
 * index, replacing the halves and the controls and handing both paths to the shared preview model.
 * The chevrons and putBack go through showEntry too, so index, captions and loaded pair change
 * together. The preview is cleared before a pair is restored, on closing and on destruction.
 */
#include "views/shrink/ShrunkCompareSheet.h"

#include "model/scan/Fmt.h"
#include "model/shrink/ComparePreview.h"
#include "model/shrink/ShrinkFinder.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "platform/DirReader.h"
#include "views/shrink/CompareSides.h"
#include "views/shrink/ShrinkTexts.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Theme.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kSheetWidth = 920;
constexpr int kSheetHeight = 620;

bool shrunkIsVideo(const HistoryEntry& e)
{
    // Just the part after the last slash is handed on, so a dot in a folder name can't count as an
    // extension. Without a slash lastIndexOf gives -1, and mid(0) keeps the whole string.
    return ShrinkFinder::videoExts().contains(
        ShrinkFinder::extensionOf(e.path.mid(e.path.lastIndexOf(QLatin1Char('/')) + 1)));
}
}  // namespace

QSize ShrunkCompareSheet::sheetSize(const QSize& window)
{
    if (!window.isValid() || window.isEmpty())
        return {kSheetWidth, kSheetHeight};
    // A window of 900 × 600 gives 860 × 520, while 1000 × 700 still gives the full 920 × 620.
    return {std::min(kSheetWidth, window.width() - 40), std::min(kSheetHeight, window.height() - 80)};
}

int64_t ShrunkCompareSheet::bytes(const std::optional<QString>& path)
{
    if (!path)
        return 0;
    // A link is not followed: a name swapped for a link shows no size of what it points at.
    const platform::PathStat st = platform::statPath(QFile::encodeName(*path).toStdString());
    // Zero also stands for a folder or a failed stat, and savingPercent turns a zero on either
    // side into 0%.
    return st.ok && st.regular ? st.length : 0;
}

// The base needs its width before parentWidget() can be asked, so the window is found from the
// parent argument here. The entries are the sheet's own list: putBack shortens this one, not the
// caller's.
ShrunkCompareSheet::ShrunkCompareSheet(AppState& app, const QList<HistoryEntry>& entries, QWidget* parent)
    : Sheet(parent, sheetSize(parent ? outermostWindow(parent)->size() : QSize()).width()),
      m_app(app),
      m_entries(entries),
      m_model(new ComparePreview(this))
{
    m_putBack = addSecondary(QStringLiteral("Put the original back"));
    m_putBack->setToolTip(QStringLiteral("The original comes out of the Trash and the smaller file goes there instead"));
    connect(m_putBack, &QPushButton::clicked, this, [this] { putBack(); });
    QPushButton* doneButton = setPrimary(QStringLiteral("Done"));
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);

    // Header.
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Space::s8);
    m_name = new Label(QString(), TextStyle::headline, Token::text, header);
    m_name->setMinimumWidth(60);
    h->addWidget(m_name, 1);
    m_prev = new QToolButton(header);
    m_prev->setAutoRaise(true);
    Icons::bind(m_prev, QStringLiteral("chevron.left"), 14, Token::text);
    connect(m_prev, &QToolButton::clicked, this, [this] { showEntry(m_index - 1); });
    h->addWidget(m_prev);
    m_position = new Label(QString(), TextStyle::caption, Token::text2, header);
    m_position->setFont(Theme::digits(TextStyle::caption));
    h->addWidget(m_position);
    m_next = new QToolButton(header);
    m_next->setAutoRaise(true);
    Icons::bind(m_next, QStringLiteral("chevron.right"), 14, Token::text);
    connect(m_next, &QToolButton::clicked, this, [this] { showEntry(m_index + 1); });
    h->addWidget(m_next);
    h->addSpacing(Space::s8);
    m_controlsHost = new QWidget(header);
    auto* controlsRow = new QHBoxLayout(m_controlsHost);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    h->addWidget(m_controlsHost);
    body()->addWidget(header);

    m_content = new QWidget(this);
    auto* contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    body()->addWidget(m_content, 1);

    auto* captions = new QWidget(this);
    captions->setFixedHeight(46);
    auto* c = new QHBoxLayout(captions);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(1);
    const auto column = [&](const QString& title, Token token, Label*& line) {
        auto* w = new QWidget(captions);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(Space::s14, 0, Space::s14, 0);
        v->setSpacing(1);
        auto* t = new Label(title, TextStyle::callout, token, w);
        t->setTextStyle(TextStyle::callout, QFont::DemiBold);
        v->addWidget(t);
        line = new Label(QString(), TextStyle::caption, Token::text2, w);
        v->addWidget(line);
        v->addStretch();
        c->addWidget(w, 1);
    };
    column(QStringLiteral("Original"), Token::text, m_before);
    column(QStringLiteral("On your computer now"), Token::green, m_after);
    body()->addWidget(captions);
    showEntry(0);
}

ShrunkCompareSheet::~ShrunkCompareSheet()
{
    // Covers a sheet destroyed without being closed; the model is a child object, so it still
    // exists here.
    m_model->clear();
}

QSize ShrunkCompareSheet::sizeHint() const
{
    const QWidget* host = hostWindow();
    const QSize size = sheetSize(host ? host->size() : QSize());
    // The height follows the main window's size at the time of asking; the width is left to the
    // base, which is given it through setDesignWidth.
    return {Sheet::sizeHint().width(), size.height()};
}

// Opened from the after-cleanup, history or Trash review sheet, its parent
// is that small sheet: the size and place come from the main window.
QWidget* ShrunkCompareSheet::hostWindow() const
{
    return outermostWindow(parentWidget());
}

void ShrunkCompareSheet::showEvent(QShowEvent* event)
{
    // The main window may have been resized (or laid out) since the sheet was made.
    if (const QWidget* host = hostWindow())
        setDesignWidth(sheetSize(host->size()).width());
    Sheet::showEvent(event);
}

QString ShrunkCompareSheet::positionText() const
{
    return m_position->text();
}

void ShrunkCompareSheet::showEntry(int index)
{
    // The chevrons pass m_index ± 1 unchecked, so an index off either end is ignored here and the
    // shown entry stays. An empty list ends here too, before any halves are built.
    if (index < 0 || index >= m_entries.size())
        return;
    m_index = index;
    const HistoryEntry& e = m_entries.at(index);
    const bool video = shrunkIsVideo(e);
    m_name->setText(e.name);
    const bool several = m_entries.size() >= 2;
    m_prev->setVisible(several);
    m_next->setVisible(several);
    m_position->setVisible(several);
    m_prev->setEnabled(index > 0);
    m_next->setEnabled(index < m_entries.size() - 1);
    m_position->setText(QString::number(index + 1) + QStringLiteral(" of ") + QString::number(m_entries.size()));
    // A made-up test pair is for looking only.
    m_putBack->setEnabled(!e.madeUp);

    // New halves for each entry: Fit, centred.
    m_zoomed = false;
    // Deleting a widget also takes it out of its layout, so each host is left with just the new
    // one; on the first entry both pointers are null and nothing happens.
    delete m_sides;
    delete m_controls;
    auto zoomed = [this] { return m_zoomed; };
    // Halves and controls share m_zoomed through these two functions, so a change made from either
    // one refreshes both.
    auto setZoomed = [this](bool z) {
        m_zoomed = z;
        if (m_sides)
            m_sides->refresh();
        if (m_controls)
            m_controls->refresh();
    };
    m_sides = new CompareSides(*m_model, video, QStringLiteral("Opening both…"), zoomed, setZoomed, m_content);
    m_content->layout()->addWidget(m_sides);
    m_controls = new CompareControls(*m_model, video, zoomed, setZoomed, m_controlsHost);
    m_controlsHost->layout()->addWidget(m_controls);

    const int64_t before = bytes(e.trashPath);
    const int64_t after = bytes(e.replacement);
    m_before->setText(QStringLiteral("In the Trash · ") + Fmt::bytes(before));
    m_after->setText(Fmt::bytes(after) + QStringLiteral(" · ") +
                     QString::number(ShrinkTexts::savingPercent(before, after)) + QStringLiteral("% smaller"));
    // Loading comes after the new halves and controls exist. If either path is absent, clearing
    // keeps the previous entry's pair from staying loaded.
    if (e.trashPath && e.replacement)
        m_model->loadPair(*e.trashPath, *e.replacement, video);
    else
        m_model->clear();
}

void ShrunkCompareSheet::putBack()
{
    if (m_index < 0 || m_index >= m_entries.size() || m_entries.at(m_index).madeUp)
        return;
    m_model->clear();
    m_app.trash().restore(m_entries.at(m_index));
    m_entries.removeAt(m_index);
    if (m_entries.isEmpty()) {
        accept();
        return;
    }
    // The following entry slides into the same index; when the last one was removed, the sheet
    // steps back. With three entries, putting back index 2 leaves two, so index 1 is shown.
    showEntry(std::min<int>(m_index, int(m_entries.size()) - 1));
}

void ShrunkCompareSheet::done(int result)
{
    // QDialog's accept and reject both end in done, so the Done button and putting back the last
    // entry clear the preview in the same way.
    m_model->clear();
    Sheet::done(result);
}

}  // namespace korvane

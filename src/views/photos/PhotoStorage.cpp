// The storage tab (where the account's space goes, the service's trash,
// backup quality with its card), the list of pictures that are both on this
// computer and in Google Photos, and the back bar under pages of other
// hosts. Nothing here changes the library or the disk by itself: the
// controls open the service's own pages, raise the window's confirmations,
// start the search on this computer, switch tabs or tick. Every piece
// follows the model's changes and rebuilds only what they touch.
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoHosts.h"
#include "model/photos/PhotoWeb.h"
#include "model/scan/Fmt.h"
#include "platform/FileManagerReveal.h"
#include "views/photos/PhotoParts.h"
#include "views/photos/PhotoStorageThumb.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Segmented.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Sizes in Qt's logical pixels. They depend on one another: a match tile holds two squares and the
// gap between them, 120 + 6 + 120 = 246, which leaves 4 of its 250 spare. Enlarging a square or
// the gap means widening the tile too, or the right square is cut off.
constexpr int kStorageBarHeight = 12;
constexpr int kStorageDot = 10;
constexpr int kMatchTileWidth = 250;
constexpr int kMatchSquare = 120;
constexpr int kMatchSquareGap = 6;
constexpr int kMatchSquareRadius = 8;
constexpr int kMatchBorder = 3;
constexpr int kMatchGridGap = 12;
constexpr int kMatchTickInset = 6;
constexpr int kMacEmptyTextWidth = 460;
// Compressing frees at least this much before the card proposes it.
constexpr int64_t kWorthCompressing = 50'000'000;

// Shared by the page buttons of the storage tab, the quality card and the back bar. A set hook
// wins, so the window can do more than load the address. Without a hook the web session is used,
// and with neither a click does nothing.
void storageOpenPage(const GooglePhotosHooks& hooks, const QUrl& url)
{
    if (hooks.showPage)
        hooks.showPage(url);
    else if (PhotoWeb* session = googlePhotosSession())
        session->show(url);
}

// Text passed here goes through Qt's shortcut parsing, so a literal ampersand has to be doubled by
// the caller. Auto-default is switched off because inside a dialog a push button would otherwise
// answer the Return key even when it isn't the one meant.
QPushButton* storageButton(const QString& text, bool small, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Secondary);
    Style::setSize(b, small ? Style::Size::Small : Style::Size::Regular);
    b->setAutoDefault(false);
    return b;
}

// A wrapping label's height depends on its width. In a column layout that works by itself, but a
// centred one needs an explicit size, as in the empty page further down.
Label* storageWrapping(const QString& text, QWidget* parent)
{
    auto* l = new Label(text, TextStyle::callout, Token::text2, parent);
    l->setWordWrap(true);
    return l;
}

// Takes a piece out of view now and deletes it from the event loop: a
// change of the model can arrive while one of the piece's own controls is
// still handling a click (a button that starts the search, a square whose
// comparison sheet moves pictures to the trash).
void storageDrop(QWidget* piece)
{
    // Null is accepted because the first refresh of the computer tab has no page to drop yet.
    if (!piece)
        return;
    // Clearing the parent takes the piece out of its layout and out of the parent's ownership, so
    // the replacement can be added at once and deleteLater is left as the one thing that frees it.
    // Callers must forget their pointer, and pointers to children of the piece, straight after
    // this call.
    piece->hide();
    piece->setParent(nullptr);
    piece->deleteLater();
}

Label* storageHeadline(const QString& text, QWidget* parent)
{
    return new Label(text, TextStyle::headline, Token::text, parent);
}

// ---- the storage tab ----

// Where the account's space goes, from the quota: photos, everything else
// used, and free; never below zero.
struct StorageFigures {
    // The figures are in bytes and are recomputed from the quota at each use, not stored next to
    // it. The bar and the three text labels both go through `of`, which keeps the picture and the
    // numbers in agreement.
    int64_t photos = 0;
    int64_t other = 0;
    int64_t free = 0;
    static StorageFigures of(const GooglePhotos::Quota& q)
    {
        // With total 100, used 70 and photos 50 this gives 50, 20 and 30. The clamps matter when
        // the numbers don't add up: used 120 of 100 gives free 0 instead of -20, and photos above
        // used gives other 0. The photos figure is passed on as it is.
        return {q.photos, std::max<int64_t>(0, q.used - q.photos), std::max<int64_t>(0, q.total - q.used)};
    }
};

// The capsule bar: photos in blue, the rest of the account in orange, the
// free part faint; segments past the total are cut off by the capsule.
class StorageQuotaBar : public QWidget {
public:
    // The height is fixed and the width is whatever the column gives, so segment widths are worked
    // out at paint time. Colours are read then as well, which is why a scheme change needs nothing
    // more than a repaint.
    explicit StorageQuotaBar(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(kStorageBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(Theme::instance(), &Theme::schemeChanged, this, [this] { update(); });
    }
    void setQuota(const GooglePhotos::Quota& quota)
    {
        m_quota = quota;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        // The clip has to be set before the fills: they are plain rectangles, and the rounded ends
        // come from the clip alone.
        p.setClipPath(capsule);
        p.fillRect(r, Theme::inkProgress());
        const StorageFigures f = StorageFigures::of(m_quota);
        // A total below 1 is replaced by 1 so that a bar painted before it has a usable quota
        // doesn't divide by zero. Example at width 400 with total 100, photos 50 and other 20:
        // blue is 200 wide, orange starts at 200 and is 80 wide, and the remaining 120 show the
        // faint track filled first.
        const double total = m_quota.total < 1 ? 1.0 : double(m_quota.total);
        const double blue = double(f.photos) * r.width() / total;
        const double orange = double(f.other) * r.width() / total;
        p.fillRect(QRectF(0, 0, blue, r.height()), Theme::category(CategoryHue::blue));
        p.fillRect(QRectF(blue, 0, orange, r.height()), Theme::category(CategoryHue::orange));
    }

private:
    GooglePhotos::Quota m_quota;
};

// A legend dot for one row of the breakdown. It holds a function instead of a colour and calls it
// in each paint, so after a scheme change the repaint picks up the new shade; a stored QColor
// would keep the old one.
class StorageDot : public QWidget {
public:
    StorageDot(std::function<QColor()> colour, QWidget* parent) : QWidget(parent), m_colour(std::move(colour))
    {
        setFixedSize(kStorageDot, kStorageDot);
        connect(Theme::instance(), &Theme::schemeChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour());
        p.drawEllipse(QRectF(rect()));
    }

private:
    std::function<QColor()> m_colour;
};

// One row of the breakdown: dot, label, bytes, room, buttons. Returns the bytes label.
Label* storageRow(QVBoxLayout* column, std::function<QColor()> colour, const QString& label,
                  const QList<QPushButton*>& buttons, const QString& bytesName, QWidget* parent)
{
    // The row is a bare layout, so its widgets are made as children of `parent`, and the buttons
    // handed in should already belong to it too. The bytes label starts empty and is returned
    // because the caller's refresh fills it whenever the quota changes.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new StorageDot(std::move(colour), parent), 0, Qt::AlignVCenter);
    row->addWidget(new Label(label, TextStyle::callout, Token::text, parent), 0, Qt::AlignVCenter);
    auto* bytes = new Label(QString(), TextStyle::callout, Token::text, parent);
    bytes->setFont(Theme::digits(TextStyle::callout, QFont::DemiBold));
    bytes->setObjectName(bytesName);
    row->addWidget(bytes, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, which pushes the buttons to the right edge whatever
    // the length of the label and the bytes.
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return bytes;
}

// The storage saver and compression card, on a faint rounded surface.
class BackupQualityCardWidget : public QWidget {
public:
    // Both parts and the divider between them are built once here; afterwards refresh only changes
    // texts and visibility. The upper part speaks about new uploads, the lower one about items
    // already stored, and either can be shown without the other.
    BackupQualityCardWidget(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent)
        : QWidget(parent), m_photos(photos), m_hooks(hooks)
    {
        setObjectName(QStringLiteral("backupQualityCard"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);

        m_offPart = new QWidget(this);
        auto* off = new QVBoxLayout(m_offPart);
        off->setContentsMargins(0, 0, 0, 0);
        off->setSpacing(8);
        auto* offTitle = new Label(QStringLiteral("New uploads are kept in original quality"), TextStyle::callout,
                                   Token::text, m_offPart);
        offTitle->setTextStyle(TextStyle::callout, QFont::DemiBold);
        off->addWidget(offTitle);
        off->addWidget(storageWrapping(
            QStringLiteral("Storage saver keeps photos at up to 16 megapixels and videos at up to 1080p, so they take "
                           "less space and look nearly the same."),
            m_offPart));
        m_saverButton = storageButton(QString(), false, m_offPart);
        // The click asks for the confirmation and changes nothing in the card. The button's text
        // and enabled state follow later from the model's savingSetting, through refresh.
        connect(m_saverButton, &QPushButton::clicked, this, [this] {
            if (m_hooks.confirmSaver)
                m_hooks.confirmSaver();
        });
        off->addWidget(m_saverButton, 0, Qt::AlignLeft);
        column->addWidget(m_offPart);

        m_divider = hairline(this);
        column->addWidget(m_divider);

        m_countPart = new QWidget(this);
        auto* count = new QVBoxLayout(m_countPart);
        count->setContentsMargins(0, 0, 0, 0);
        count->setSpacing(8);
        m_countTitle = new Label(QString(), TextStyle::callout, Token::text, m_countPart);
        m_countTitle->setTextStyle(TextStyle::callout, QFont::DemiBold);
        m_countTitle->setObjectName(QStringLiteral("originalCount"));
        count->addWidget(m_countTitle);
        m_sentence = storageWrapping(QString(), m_countPart);
        m_sentence->setObjectName(QStringLiteral("compressSentence"));
        count->addWidget(m_sentence);
        m_compress = storageButton(QStringLiteral("Compress in Google Photos…"), false, m_countPart);
        m_compress->setToolTip(QStringLiteral("Opens Google Photos' settings here. Google asks you to confirm."));
        // The settings address is looked up at the moment of the click, not when the card is
        // built, so it comes from the hosts current at that time.
        connect(m_compress, &QPushButton::clicked, this,
                [this] { storageOpenPage(m_hooks, PhotoHosts::current().settingsPage()); });
        count->addWidget(m_compress, 0, Qt::AlignLeft);
        column->addWidget(m_countPart);

        // The notifier passes the address of the value that changed, so comparing pointers filters
        // out unrelated changes cheaply. The items are watched because the compression estimate is
        // about the library, while the other two values are read directly in refresh.
        connect(&m_photos, &StateNotifier::changed, this, [this](const StateValueBase* which) {
            if (which == &m_photos.storageSaver || which == &m_photos.savingSetting || which == &m_photos.items)
                refresh();
        });
        connect(Theme::instance(), &Theme::schemeChanged, this, [this] { update(); });
        // Run once by hand, since the connection above reports later changes and not the present
        // state. Without it the texts would be blank until something changed.
        refresh();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::roundedRect(&p, QRectF(rect()), Radius::group, Theme::ink(0.05));
    }
    bool event(QEvent* event) override
    {
        // The base class handles the event first, so by the time visibility is decided the
        // reparenting is complete. This covers a card that was made without a parent and is put
        // into a layout afterwards: it had something to say but couldn't show itself until now.
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::ParentChange)
            applyVisibility();
        return handled;
    }

private:
    void refresh()
    {
        const std::optional<bool> saver = m_photos.storageSaver();
        const GooglePhotos::CompressEstimate e = m_photos.compressEstimate();
        // The setting has three states: on, off and unknown. Comparing the optional with false is
        // true just for a known off; an empty optional compares unequal, so an unread setting
        // doesn't lead to a claim that uploads are kept in original quality.
        const bool offKnown = saver == false;
        // The card is empty when storage saver isn't known to be off and no original items are
        // counted. Saver off with count 0 still shows the upper part, and saver on with count 12
        // still shows the lower one.
        m_empty = !offKnown && e.count <= 0;
        applyVisibility();
        // The parts keep their old texts while the card is hidden. That does no harm, because a
        // refresh that shows the card again rewrites them in the same call, before the event loop
        // gets to paint.
        if (m_empty)
            return;
        m_offPart->setVisible(offKnown);
        // While the setting is being saved the button stays visible but disabled, so the change
        // can't be requested a second time and the user sees that it is under way.
        const bool saving = m_photos.savingSetting();
        m_saverButton->setText(saving ? QStringLiteral("Turning On…") : QStringLiteral("Turn On Storage Saver"));
        m_saverButton->setEnabled(!saving);

        const bool counted = e.count >= 1;
        // The line separates two parts, so it is shown when both are there. With one of them
        // hidden it would hang at the edge of the card.
        m_divider->setVisible(counted && offKnown);
        m_countPart->setVisible(counted);
        m_countTitle->setText(photoNumber(e.count) + QStringLiteral(" items are still in original quality (")
                              + Fmt::bytes(e.takes) + QStringLiteral(")"));
        // The limit itself counts as worth it: an estimate of 50,000,000 bytes shows the button
        // and the sentence with the figure, 49,999,999 shows the other sentence and no button.
        // Text and button depend on the same flag and so can't contradict each other.
        const bool worth = e.frees >= kWorthCompressing;
        m_sentence->setText(
            worth ? QStringLiteral("Google's “Compress photos and videos” would turn them into Storage saver and free "
                                   "roughly ")
                        + Fmt::bytes(e.frees) + QStringLiteral(" or more. It can't be undone.")
                  : QStringLiteral("Most of them are already 1080p or under 16 megapixels, so compressing them would "
                                   "free little. Videos and photos from a Pixel phone may stay as they are."));
        m_compress->setVisible(worth);
    }

    // Hidden while it has nothing to say. Without a parent it is only ever
    // hidden (showing it would open a window of its own); it shows once it
    // has one.
    void applyVisibility()
    {
        // Called from refresh when the content changes and from event when the parent changes,
        // since either can alter the answer. It relies on m_empty being up to date, so refresh
        // sets that first.
        if (parentWidget())
            setVisible(!m_empty);
        else if (m_empty)
            hide();
    }

    // The model is held by reference and must outlive the card. The hooks are a copy, so the
    // struct passed to the constructor may go away, but whatever its functions capture must stay
    // valid. The child widgets belong to their Qt parents and aren't deleted here.
    GooglePhotos& m_photos;
    GooglePhotosHooks m_hooks;
    QWidget* m_offPart;
    QPushButton* m_saverButton;
    QFrame* m_divider;
    QWidget* m_countPart;
    Label* m_countTitle;
    Label* m_sentence;
    QPushButton* m_compress;
    bool m_empty = false;
};

// The storage tab's content. Its sections are built once, in the constructor, and refresh then
// writes the model's current quota, trash and saver state into them; no widget is created or
// destroyed after that. Clicks go out through the hooks or storageOpenPage, and what they cause
// comes back as a model change.
class StorageListWidget : public QWidget {
public:
    StorageListWidget(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent)
        : QWidget(parent), m_photos(photos), m_hooks(hooks)
    {
        setObjectName(QStringLiteral("storageList"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(18);

        // 1. The quota.
        m_quota = new QWidget(this);
        // The headline, the bar and the three rows share one container, so a single setVisible
        // call removes the whole section when there is no quota to show.
        auto* quota = new QVBoxLayout(m_quota);
        quota->setContentsMargins(0, 0, 0, 0);
        quota->setSpacing(10);
        m_quotaLine = storageHeadline(QString(), m_quota);
        m_quotaLine->setObjectName(QStringLiteral("quotaHeadline"));
        quota->addWidget(m_quotaLine);
        m_bar = new StorageQuotaBar(m_quota);
        m_bar->setObjectName(QStringLiteral("quotaBar"));
        quota->addWidget(m_bar);

        // "&&": a single ampersand would mark a shortcut letter.
        auto* big = storageButton(QStringLiteral("Big photos && videos"), true, m_quota);
        // Switching tabs has no fallback: with setTab unset this button does nothing, unlike the
        // page buttons below it, which can fall back on the web session.
        connect(big, &QPushButton::clicked, this, [this] {
            if (m_hooks.setTab)
                m_hooks.setTab(GooglePhotosTab::Big);
        });
        // The blue and orange dots use the same category hues as the bar's segments, so the rows
        // double as its legend. If one side changes colour, the other has to change with it.
        m_photosBytes = storageRow(quota, [] { return Theme::category(CategoryHue::blue); },
                                   QStringLiteral("Google Photos"), {big}, QStringLiteral("photosBytes"), m_quota);
        auto* mails = storageButton(QStringLiteral("Biggest emails"), true, m_quota);
        connect(mails, &QPushButton::clicked, this,
                [this] { storageOpenPage(m_hooks, PhotoHosts::current().gmailBig()); });
        auto* files = storageButton(QStringLiteral("Biggest Drive files"), true, m_quota);
        connect(files, &QPushButton::clicked, this,
                [this] { storageOpenPage(m_hooks, PhotoHosts::current().driveBig()); });
        m_otherBytes = storageRow(quota, [] { return Theme::category(CategoryHue::orange); },
                                  QStringLiteral("Gmail and Google Drive"), {mails, files}, QStringLiteral("otherBytes"),
                                  m_quota);
        auto* manager = storageButton(QStringLiteral("Google storage manager"), true, m_quota);
        connect(manager, &QPushButton::clicked, this,
                [this] { storageOpenPage(m_hooks, PhotoHosts::current().storageManager()); });
        m_freeBytes = storageRow(quota, [] { return Theme::color(Token::text2); }, QStringLiteral("Free"), {manager},
                                 QStringLiteral("freeBytes"), m_quota);
        column->addWidget(m_quota);

        // 2. A divider, also without the quota.
        column->addWidget(hairline(this));

        // 3. The service's trash.
        auto* bin = new QVBoxLayout;
        // The trash section stays visible even when nothing is known about the trash, so it needs
        // no container of its own: its widgets are direct children of the list and the layout
        // merely arranges them.
        bin->setSpacing(8);
        bin->addWidget(storageHeadline(QStringLiteral("Google Photos' trash"), this));
        m_binLine = new Label(QString(), TextStyle::callout, Token::text2, this);
        m_binLine->setWordWrap(true);
        m_binLine->setObjectName(QStringLiteral("binLine"));
        bin->addWidget(m_binLine);
        auto* binButtons = new QHBoxLayout;
        binButtons->setSpacing(8);
        auto* view = storageButton(QStringLiteral("View Trash"), true, this);
        connect(view, &QPushButton::clicked, this, [this] { storageOpenPage(m_hooks, PhotoHosts::current().binPage()); });
        binButtons->addWidget(view);
        m_empty = storageButton(QString(), true, this);
        m_empty->setObjectName(QStringLiteral("emptyBin"));
        // Emptying begins with the window's confirmation, and with that hook unset the click has
        // no effect. Progress shows up when emptyingBin changes and refresh rewrites the button.
        connect(m_empty, &QPushButton::clicked, this, [this] {
            if (m_hooks.confirmEmpty)
                m_hooks.confirmEmpty();
        });
        binButtons->addWidget(m_empty);
        binButtons->addStretch(1);
        bin->addLayout(binButtons);
        column->addLayout(bin);

        // 4.
        column->addWidget(hairline(this));

        // 5. Backup quality.
        auto* quality = new QVBoxLayout;
        quality->setSpacing(8);
        quality->addWidget(storageHeadline(QStringLiteral("Backup quality"), this));
        // Two alternative lines stand for two of the three states: this label for unknown, the row
        // with the check mark for on. When saver is known to be off both are hidden and the card
        // below says so instead.
        m_saverUnknown = new Label(QStringLiteral("Korvane couldn't read it."), TextStyle::callout, Token::text2, this);
        m_saverUnknown->setObjectName(QStringLiteral("saverUnknown"));
        quality->addWidget(m_saverUnknown);
        m_saverOn = new QWidget(this);
        m_saverOn->setObjectName(QStringLiteral("saverOn"));
        auto* on = new QHBoxLayout(m_saverOn);
        on->setContentsMargins(0, 0, 0, 0);
        on->setSpacing(6);
        auto* check = new QLabel(m_saverOn);
        // The icon is made as tall as a line of the text beside it, so it scales with the font
        // instead of staying at a fixed size.
        const int checkPx = QFontMetrics(Theme::font(TextStyle::callout)).height();
        check->setFixedSize(checkPx, checkPx);
        Icons::bind(check, QStringLiteral("checkmark.circle.fill"), checkPx, Token::text);
        on->addWidget(check);
        on->addWidget(new Label(QStringLiteral("Storage saver is on for new uploads."), TextStyle::callout, Token::text,
                                m_saverOn));
        on->addStretch(1);
        quality->addWidget(m_saverOn);
        // The card listens to the model and hides itself, so the list doesn't keep a pointer to
        // it. A hidden widget takes no room in a layout, which closes the gap where it would have
        // been.
        quality->addWidget(makeBackupQualityCard(m_photos, m_hooks, this));
        column->addLayout(quality);
        column->addStretch(1);

        // The four values that refresh reads. Changes to the library items or to a running save of
        // the setting aren't listed, because nothing but the card depends on them here and it has
        // its own connection.
        connect(&m_photos, &StateNotifier::changed, this, [this](const StateValueBase* which) {
            if (which == &m_photos.quota || which == &m_photos.bin || which == &m_photos.emptyingBin
                || which == &m_photos.storageSaver)
                refresh();
        });
        refresh();
    }

private:
    void refresh()
    {
        const std::optional<GooglePhotos::Quota> q = m_photos.quota();
        // A quota that couldn't be read and one with total 0 are treated alike: the section is
        // hidden. The emptiness test comes first because the total may be read only from a filled
        // optional, and the block below relies on it too.
        const bool withQuota = q && q->total > 0;
        m_quota->setVisible(withQuota);
        if (withQuota) {
            m_quotaLine->setText(QStringLiteral("Google storage: ") + Fmt::bytes(q->used) + QStringLiteral(" of ")
                                 + Fmt::bytes(q->total) + QStringLiteral(" used"));
            m_bar->setQuota(*q);
            const StorageFigures f = StorageFigures::of(*q);
            m_photosBytes->setText(Fmt::bytes(f.photos));
            m_otherBytes->setText(Fmt::bytes(f.other));
            m_freeBytes->setText(Fmt::bytes(f.free));
        }

        const std::optional<GooglePhotos::Bin> bin = m_photos.bin();
        // An unread trash and an empty one are told apart on purpose. A missing value means
        // nothing is known, so the line says it couldn't be read; \"Empty.\" appears when a count
        // was read and it is 0.
        if (!bin)
            m_binLine->setText(QStringLiteral("Korvane couldn't read the trash."));
        else if (bin->count != 0)
            m_binLine->setText(photoNumber(bin->count) + QStringLiteral(" items, ") + Fmt::bytes(bin->bytes)
                               + QStringLiteral(". They still count against your storage until the trash is emptied."));
        else
            m_binLine->setText(QStringLiteral("Empty."));
        const bool emptying = m_photos.emptyingBin();
        m_empty->setText(emptying ? QStringLiteral("Emptying…") : QStringLiteral("Empty Trash…"));
        // Enabled when the trash was read, holds something and isn't being emptied already. The
        // optional is tested before its count is touched, so the order of the conditions matters.
        m_empty->setEnabled(bin && bin->count != 0 && !emptying);

        const std::optional<bool> saver = m_photos.storageSaver();
        m_saverUnknown->setVisible(!saver);
        m_saverOn->setVisible(saver == true);
    }

    // The reference must stay valid for as long as the widget lives. The pointers below refer to
    // children owned by the Qt parent chain, and since refresh never replaces them they remain
    // valid as long as the list does.
    GooglePhotos& m_photos;
    GooglePhotosHooks m_hooks;
    QWidget* m_quota;
    Label* m_quotaLine;
    StorageQuotaBar* m_bar;
    Label* m_photosBytes;
    Label* m_otherBytes;
    Label* m_freeBytes;
    Label* m_binLine;
    QPushButton* m_empty;
    Label* m_saverUnknown;
    QWidget* m_saverOn;
};

// ---- the pictures also on this computer ----

// The red line over a square that marks the copy that goes, and the
// square's click and help text.
class MatchSquareOverlay : public QWidget {
public:
    // A widget of its own because a child paints over its parent: a red line drawn by the square
    // itself would lie beneath the picture. Focus is taken by Tab and not by clicking, so the
    // focus ring appears for keyboard users and a mouse click doesn't leave one behind.
    MatchSquareOverlay(std::function<void()> clicked, QWidget* parent) : QWidget(parent), m_clicked(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        connect(Theme::instance(), &Theme::schemeChanged, this, [this] { update(); });
    }
    void setGoes(bool goes)
    {
        // A change of one tick refreshes every built tile, so most calls arrive with the value
        // already set. Returning early spares those squares a repaint.
        if (goes == m_goes)
            return;
        m_goes = goes;
        update();
    }
    bool goes() const { return m_goes; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_goes) {
            // A pen is centred on its path, so the path is moved in by half the pen's width. With
            // a width of 3 it runs from 1.5 to 118.5 in a 120 square and the line covers exactly 0
            // to 3 at the edge. The radius shrinks to 6.5 for the same reason, so the outer corner
            // keeps the 8 of the picture.
            const qreal half = kMatchBorder / 2.0;
            p.setPen(QPen(Theme::color(Token::red), kMatchBorder));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kMatchSquareRadius - half,
                              kMatchSquareRadius - half);
        }
        // The ring is inset by the full line width and its radius reduced to 5, so it sits inside
        // the red line and both can be seen on a focused square that is also marked.
        if (hasFocus())
            Paint::focusRing(&p, QRectF(rect()).adjusted(kMatchBorder, kMatchBorder, -kMatchBorder, -kMatchBorder),
                             kMatchSquareRadius - kMatchBorder, false);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Space, Return and Enter act like a click and are consumed here. Other keys, or these
        // when no action was given, go to the base class, which lets them travel on to the parent.
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && m_clicked) {
            m_clicked();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press makes this widget receive the matching release. The base class
        // ignores a press, which would hand it to the parent, and the click would not be completed
        // here.
        if (event->button() == Qt::LeftButton)
            event->accept();
        else
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The action runs on release and only if the pointer is still inside, so dragging off the
        // square before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
    bool m_goes = false;
};

// A 120 × 120 square with rounded corners holding one copy's picture.
class MatchSquare : public QWidget {
public:
    // Takes ownership of `picture` by reparenting it, which is why the callers create it without a
    // parent. The square does no drawing or input handling of its own: the picture lies below, the
    // overlay above it shows the mark and takes the clicks.
    MatchSquare(QWidget* picture, std::function<void()> clicked, const QString& help, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(kMatchSquare, kMatchSquare);
        picture->setParent(this);
        picture->setFixedSize(kMatchSquare, kMatchSquare);
        picture->move(0, 0);
        QPainterPath round;
        round.addRoundedRect(QRectF(0, 0, kMatchSquare, kMatchSquare), kMatchSquareRadius, kMatchSquareRadius);
        // The mask rounds the corners whatever the picture widget paints, so the picture's own
        // code needs to know nothing about it. The polygon has whole-pixel points, so the cut is
        // not antialiased.
        picture->setMask(QRegion(round.toFillPolygon().toPolygon()));
        m_overlay = new MatchSquareOverlay(std::move(clicked), this);
        // Works because the fixed size was set at the top, so rect() is already 120 × 120. No
        // layout manages these children, so both get their geometry by hand.
        m_overlay->setGeometry(rect());
        m_overlay->setToolTip(help);
        m_overlay->setAccessibleName(help);
        m_overlay->raise();
    }
    // Lets the tile set the mark and the object name on the overlay directly. The pointer is valid
    // as long as the square is.
    MatchSquareOverlay* overlay() const { return m_overlay; }

private:
    MatchSquareOverlay* m_overlay;
};

int matchTileHeight()
{
    return kMatchSquare + 4 + QFontMetrics(Theme::font(TextStyle::caption)).height() + 4
           + 2 * QFontMetrics(Theme::font(TextStyle::caption2)).lineSpacing();
}

// One pair: the copy here on the left, the online one on the right, the
// tick, the file's name and both sizes.
class MatchTileWidget : public QWidget {
public:
    // The tile keeps its own copy of the match, so it doesn't depend on the grid's list staying
    // unchanged. It has no connection to the model: the grid calls refresh on its built tiles, and
    // the constructor calls it once at the end for the first state.
    MatchTileWidget(GooglePhotos& photos, const GooglePhotosHooks& hooks, const MacMatch& match, QWidget* parent)
        : QWidget(parent), m_photos(photos), m_hooks(hooks), m_match(match)
    {
        setObjectName(QStringLiteral("matchTile"));
        setProperty("matchID", match.id);
        setFixedSize(kMatchTileWidth, matchTileHeight());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);

        auto* pictures = new QWidget(this);
        pictures->setFixedHeight(kMatchSquare);
        auto* pair = new QHBoxLayout(pictures);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(kMatchSquareGap);
        // The match's id doubles as the file's path: it feeds the thumbnail, the help text, the
        // file name and the reveal action. The lambdas capture the tile, which is sound since the
        // squares are its descendants and go with it.
        m_macSquare = new MatchSquare(
            new MacThumb(match.id), [this] { reveal(); }, QStringLiteral("This computer: ") + match.id, pictures);
        m_macSquare->overlay()->setObjectName(QStringLiteral("macSquare"));
        m_googleSquare = new MatchSquare(
            makePreviewImage(match.googleID, nullptr), [this] { compare(); }, QStringLiteral("Google Photos"), pictures);
        m_googleSquare->overlay()->setObjectName(QStringLiteral("googleSquare"));
        pair->addWidget(m_macSquare);
        pair->addWidget(m_googleSquare);
        pair->addStretch(1);
        m_tick = new QCheckBox(pictures);
        m_tick->setAccessibleName(QFileInfo(match.id).fileName());
        // The tick box isn't in the layout, because it has to lie over the left square. So it
        // needs its size set by hand, and raise puts it above the squares, or the overlay would
        // take its clicks.
        m_tick->resize(m_tick->sizeHint());
        m_tick->move(kMatchTickInset, kMatchTickInset);
        m_tick->raise();
        // Connected to clicked and not to toggled: clicked comes from the user, while the
        // setChecked call in refresh doesn't emit it. The model's changes can thus be shown in the
        // box without being written back to the model.
        connect(m_tick, &QCheckBox::clicked, this, [this](bool on) {
            m_photos.matchTicked.update([&](QSet<QString>& ticked) {
                if (on)
                    ticked.insert(m_match.id);
                else
                    ticked.remove(m_match.id);
            });
        });
        column->addWidget(pictures);

        auto* name = new Label(QString(), TextStyle::caption, Token::text, this);
        name->setObjectName(QStringLiteral("matchName"));
        // Shortened in the middle so that the start of the name and its extension both stay
        // readable. The label's own font metrics are used, so the label has to exist before its
        // text can be worked out.
        name->setText(name->fontMetrics().elidedText(QFileInfo(match.id).fileName(), Qt::ElideMiddle, kMatchTileWidth));
        column->addWidget(name);
        // Two lines are kept for it: with " (Storage saver)" it may not fit on one.
        m_sizes = new Label(QString(), TextStyle::caption2, Token::text2, this);
        m_sizes->setObjectName(QStringLiteral("matchSizes"));
        m_sizes->setWordWrap(true);
        m_sizes->setFixedWidth(kMatchTileWidth);
        column->addWidget(m_sizes);
        column->addStretch(1);
        refresh();
    }

    // The grid compares this with the current match of the same id to find tiles whose data is out
    // of date.
    const MacMatch& match() const { return m_match; }

    // Follows the ticks, the side that goes and the library item.
    void refresh()
    {
        // The red line needs both a tick and a side. A ticked pair with the side set to Mac marks
        // the left square, with the other side the right one, and an unticked pair marks neither.
        const bool ticked = m_photos.matchTicked().contains(m_match.id);
        const bool macGoes = m_photos.matchSide() == MatchSide::Mac;
        m_tick->setChecked(ticked);
        m_macSquare->overlay()->setGoes(ticked && macGoes);
        m_googleSquare->overlay()->setGoes(ticked && !macGoes);
        // The online item is looked up anew at each refresh and the pointer isn't kept, so a
        // changed library can't leave a stale one behind. If the item isn't found, or has no size,
        // the line counts it as 0 bytes.
        const GPhotoItem* google = m_photos.byID(m_match.googleID);
        QString sizes = QStringLiteral("This computer ") + Fmt::bytes(m_match.macSize) + QStringLiteral(" · Google ")
                        + Fmt::bytes(google ? google->size.value_or(0) : 0);
        if (google && google->isOriginalQuality == false)
            sizes += QStringLiteral(" (Storage saver)");
        m_sizes->setText(sizes);
    }

private:
    void reveal()
    {
        // Follows the pattern of storageOpenPage: the window's hook has precedence and the file
        // manager is the fallback. Here the fallback needs no further check.
        if (m_hooks.reveal)
            m_hooks.reveal(m_match.id);
        else
            FileManagerReveal::show(m_match.id);
    }
    void compare()
    {
        // Looked up at the click, since the item may have left the library after the tile was
        // built. In that case, or without a compare hook, the click does nothing.
        const GPhotoItem* google = m_photos.byID(m_match.googleID);
        if (!google || !m_hooks.compare)
            return;
        // A single picture with no keeper set, which the comparison sheet takes as a plain view
        // and not as a group. The struct gives itself a fresh id, so two clicks on the same
        // picture count as two separate requests.
        ComparedPhotos compared;
        compared.items = {GooglePhotos::photoItem(*google)};
        m_hooks.compare(compared);
    }

    GooglePhotos& m_photos;
    GooglePhotosHooks m_hooks;
    MacMatch m_match;
    MatchSquare* m_macSquare;
    MatchSquare* m_googleSquare;
    QCheckBox* m_tick;
    Label* m_sizes;
};

// The match tiles in adaptive columns at least 250 wide, 12 apart, built
// only for the rows in (or next to) the visible part of the scroll area and
// dropped again once they are far out of it.
class MatchTileGrid : public QWidget {
public:
    // The grid must end up inside the widget of `scroll`, because place maps coordinates from its
    // viewport. It may be constructed before that, as buildList does, since place returns early
    // while the grid is not visible.
    MatchTileGrid(GooglePhotos& photos, const GooglePhotosHooks& hooks, QScrollArea* scroll, QWidget* parent)
        : QWidget(parent), m_photos(photos), m_hooks(hooks), m_scroll(scroll)
    {
        setObjectName(QStringLiteral("matchGrid"));
        // Preferred, not Fixed: a fixed height would be taken from the
        // one-column height of the size hint and leave a tall empty end.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The visible rows can change by scrolling or when the viewport is resized, and the second
        // need not resize the grid itself. Hence both the scroll bar and the viewport are watched.
        connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
        m_scroll->viewport()->installEventFilter(this);
        // Only built tiles need telling, because one made later reads the model in its
        // constructor. The items are included since the size line comes from the library.
        // Iterating over a const view keeps the hash from detaching, which would copy it.
        connect(&m_photos, &StateNotifier::changed, this, [this](const StateValueBase* which) {
            if (which == &m_photos.matchTicked || which == &m_photos.matchSide || which == &m_photos.items)
                for (MatchTileWidget* tile : std::as_const(m_tiles))
                    tile->refresh();
        });
    }

    void setMatches(const QList<MacMatch>& matches)
    {
        // The computer tab calls this on every refresh, including those for a single tick, so an
        // unchanged list has to cost little more than the comparison.
        if (matches == m_matches)
            return;
        m_matches = matches;
        // Tiles are keyed by the match: one that stays keeps its thumbnail.
        QSet<QString> ids;
        for (const MacMatch& m : m_matches)
            ids.insert(m.id);
        for (auto it = m_tiles.begin(); it != m_tiles.end();) {
            // A tile is dropped when its id is gone or when the match behind the id has changed,
            // for example in size. The id check comes first, because matchOf returns a default
            // match for an unknown id.
            if (!ids.contains(it.key()) || it.value()->match() != matchOf(it.key())) {
                storageDrop(it.value());
                // Erasing returns the next valid iterator, so the loop steps forward itself only
                // when it keeps a tile.
                it = m_tiles.erase(it);
            } else {
                ++it;
            }
        }
        // Both calls are needed. The first makes the layout ask for the height again. If the
        // number of rows stays the same there may be no resize event, so the second places the new
        // tiles directly.
        updateGeometry();
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int n = int(m_matches.size());
        if (n == 0)
            return 0;
        // Division rounded up: 7 matches in 3 columns give (7 + 2) / 3 = 3 rows. With a tile
        // height of 169 the result is 3 × 181 - 12 = 531, the last subtraction removing the gap
        // below the final row. Zero matches are handled above, since this formula would give -12.
        const int rows = (n + columns(width) - 1) / columns(width);
        return rows * (matchTileHeight() + kMatchGridGap) - kMatchGridGap;
    }
    QSize sizeHint() const override
    {
        // The height hint is based on the width the grid has at the moment, so it is provisional;
        // once the layout knows the width it uses heightForWidth. The width hint is a single
        // column, which lets the window be made narrow.
        const int w = std::max(width(), kMatchTileWidth);
        return {kMatchTileWidth, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {kMatchTileWidth, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    // While hidden the grid builds nothing, so the first tiles are made here, once it is shown.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is only observed and then passed on, so the viewport still handles its own
        // resize.
        if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }

private:
    // One gap is added to the width because n columns have n - 1 gaps. Two columns need 250 + 12 +
    // 250 = 512: (512 + 12) / 262 is 2, while a width of 511 gives 1. The minimum of 1 keeps later
    // divisions valid in a grid narrower than a tile.
    static int columns(int width) { return std::max(1, (width + kMatchGridGap) / (kMatchTileWidth + kMatchGridGap)); }

    // A linear search, called for the tiles that are built and not for the whole list, so its cost
    // stays bounded by what is near the view. An unknown id gives a default match.
    MacMatch matchOf(const QString& id) const
    {
        for (const MacMatch& m : m_matches)
            if (m.id == id)
                return m;
        return {};
    }

    void place()
    {
        // While the grid is hidden its tiles are left as they are, since its size and position may
        // not be settled; showEvent places them later. An empty list drops the remaining tiles
        // even then.
        if (!isVisible() || m_matches.isEmpty()) {
            if (m_matches.isEmpty()) {
                for (MatchTileWidget* tile : std::as_const(m_tiles))
                    storageDrop(tile);
                m_tiles.clear();
            }
            return;
        }
        // At width 800 there are 3 columns, each (800 - 24) / 3 = 258 wide. A 250 tile is centred
        // in its column by an offset of 4, so the second one starts at 270 + 4 = 274. The tile
        // size stays fixed and the spare width goes around the tiles.
        const int n = columns(width());
        const int columnWidth = (width() - (n - 1) * kMatchGridGap) / n;
        const int rowHeight = matchTileHeight() + kMatchGridGap;
        // The part of the grid in the scroll area's view, one row more on each side.
        QWidget* viewport = m_scroll->viewport();
        // The viewport's top left corner in the grid's coordinates. It is negative while the text
        // above the grid is still in view, which the clamp to row 0 below takes care of.
        const QPoint top = mapFrom(viewport, QPoint(0, 0));
        // With a row height of 181, the view starting at 1000 and 600 high: the first row is 1000
        // / 181 - 1 = 4 and the last 1600 / 181 + 1 = 9. In 3 columns that is index 12 to 29, cut
        // to the end of the list. If the grid is out of view the range can be empty and the loop
        // does nothing.
        const int firstRow = std::max(0, top.y() / rowHeight - 1);
        const int lastRow = (top.y() + viewport->height()) / rowHeight + 1;
        const int first = firstRow * n;
        const int last = std::min(int(m_matches.size()) - 1, (lastRow + 1) * n - 1);

        QSet<QString> wanted;
        for (int i = first; i <= last; ++i) {
            const MacMatch& m = m_matches[i];
            wanted.insert(m.id);
            // A reference to the hash's slot: a missing key is inserted with null and then filled
            // in the next statement. Nothing may insert into m_tiles between here and the last use
            // of `tile`, as that could move the slot. Ids are expected to be distinct, because
            // matches with the same id would share one tile.
            MatchTileWidget*& tile = m_tiles[m.id];
            if (!tile)
                tile = new MatchTileWidget(m_photos, m_hooks, m, this);
            const int row = i / n, col = i % n;
            const int x = col * (columnWidth + kMatchGridGap) + std::max(0, (columnWidth - kMatchTileWidth) / 2);
            // Tiles that already exist are moved as well, because a new width can change the
            // number of columns and with it the place of every tile.
            tile->move(x, row * rowHeight);
            // A child added to a parent that is already on screen stays hidden until it is shown
            // explicitly.
            tile->show();
        }
        // Tiles far out of view go (a later scroll back makes them anew).
        for (auto it = m_tiles.begin(); it != m_tiles.end();) {
            if (!wanted.contains(it.key())) {
                storageDrop(it.value());
                it = m_tiles.erase(it);
            } else {
                ++it;
            }
        }
    }

    GooglePhotos& m_photos;
    GooglePhotosHooks m_hooks;
    QScrollArea* m_scroll;
    QList<MacMatch> m_matches;
    // Built tiles by match id, which is how place and setMatches find the ones to keep. An entry
    // is erased in the same step as its tile is dropped, so the hash holds no pointer to a deleted
    // tile.
    QHash<QString, MatchTileWidget*> m_tiles;
};

// The computer tab shows one page at a time: the list of matches, a search in progress, or the
// invitation to search. A model change leads to refresh, which swaps the page if the mode differs
// and then writes the current values into it. Keeping the page while the mode stays the same
// preserves the scroll position and the built tiles.
class MacListWidget : public QWidget {
public:
    MacListWidget(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent)
        : QWidget(parent), m_photos(photos), m_hooks(hooks)
    {
        setObjectName(QStringLiteral("macList"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // The state is watched because it decides whether a search can be started. Library items
        // are absent from the list, since the grid follows those by itself.
        connect(&m_photos, &StateNotifier::changed, this, [this](const StateValueBase* which) {
            if (which == &m_photos.macMatches || which == &m_photos.matching || which == &m_photos.state
                || which == &m_photos.matchTicked || which == &m_photos.matchSide)
                refresh();
        });
        refresh();
    }

private:
    // None stands for \"no page built yet\". It is the initial value and modeNow doesn't return
    // it, so the first refresh is certain to see a difference and build a page.
    enum class Mode { None, List, Looking, Idle };

    Mode modeNow() const
    {
        // Matches take precedence over a running search: if a list is there while a search goes
        // on, it stays on screen. The progress page appears when there is nothing to list.
        const auto& matches = m_photos.macMatches();
        if (matches && !matches->isEmpty())
            return Mode::List;
        return m_photos.matching() ? Mode::Looking : Mode::Idle;
    }

    void refresh()
    {
        const Mode mode = modeNow();
        if (mode != m_mode) {
            // The pointers below lead into the page being dropped, so they are cleared together
            // with it. The builder then sets those of its own mode, and the branches after this
            // block use just these.
            storageDrop(m_page);
            m_page = nullptr;
            m_grid = nullptr;
            m_side = nullptr;
            m_tickAll = nullptr;
            m_caption = nullptr;
            m_look = nullptr;
            m_headline = nullptr;
            m_matchingLine = nullptr;
            m_mode = mode;
            m_page = mode == Mode::List ? buildList() : buildEmpty(mode);
            m_layout->addWidget(m_page);
        }
        if (mode == Mode::List) {
            // The optional is filled here, because modeNow gives List only for a list that exists
            // and isn't empty.
            const QList<MacMatch>& matches = *m_photos.macMatches();
            const bool mac = m_photos.matchSide() == MatchSide::Mac;
            // Setting the index can emit currentChanged, and its handler would renew the ticks.
            // Without this guard, a refresh caused by one tick could overwrite the user's own
            // selection.
            m_syncing = true;
            m_side->setCurrentIndex(mac ? 0 : 1);
            m_syncing = false;
            // The caption explains why some pairs were left unticked, which applies when the copy
            // on this computer is the one to go.
            m_caption->setVisible(mac);
            m_tickAll->setText(allTicked() ? QStringLiteral("Untick All") : QStringLiteral("Tick All"));
            m_grid->setMatches(matches);
        } else if (mode == Mode::Looking) {
            m_matchingLine->setText(m_photos.matching().value_or(QString()));
        } else {
            // A present but empty result means a search ran and found nothing; a missing one means
            // there is no result yet. Headline and button text differ accordingly.
            const bool looked = m_photos.macMatches().has_value();
            m_headline->setText(looked ? QStringLiteral("None of these photos are on this computer")
                                       : QStringLiteral("Find photos that are both here and in Google Photos"));
            m_look->setText(looked ? QStringLiteral("Look Again") : QStringLiteral("Look on This Computer"));
            // Disabled during a scan of the library. The button comes back through the connection
            // to the model's state.
            m_look->setEnabled(m_photos.state().phase != GooglePhotos::Phase::Scanning);
        }
    }

    // Needs a filled macMatches, which its callers make sure of. Ticked ids outside the list don't
    // affect the answer, and it stops at the first match without a tick.
    bool allTicked() const
    {
        const QSet<QString>& ticked = m_photos.matchTicked();
        for (const MacMatch& m : *m_photos.macMatches())
            if (!ticked.contains(m.id))
                return false;
        return true;
    }

    QWidget* buildList()
    {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("macListScroll"));
        // The content follows the viewport's width, which is what gives the grid its width and
        // from that its columns and height.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(scroll);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(storageWrapping(QStringLiteral("These pictures are in Google Photos and in your Pictures, "
                                                         "Desktop, Downloads or Documents folder. Keep one copy."),
                                          content));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new Label(QStringLiteral("Move to the trash:"), TextStyle::body, Token::text, content), 0,
                       Qt::AlignVCenter);
        m_side = new Segmented(content);
        m_side->setObjectName(QStringLiteral("matchSide"));
        m_side->addSegment(QStringLiteral("The copy on this computer"));
        m_side->addSegment(QStringLiteral("The copy in Google Photos"));
        m_side->setAccessibleName(QStringLiteral("Move to the trash:"));
        // Set before the connection is made, so choosing the initial segment can't trigger the
        // handler and renew the ticks.
        m_side->setCurrentIndex(m_photos.matchSide() == MatchSide::Mac ? 0 : 1);
        m_side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_side, &Segmented::currentChanged, this, [this](int index) {
            if (m_syncing)
                return;
            const MatchSide side = index == 0 ? MatchSide::Mac : MatchSide::Google;
            // The new side is stored before the ticks are renewed, so tickMatches runs with the
            // side the user has just chosen.
            m_photos.matchSide.set(side);
            m_photos.tickMatches();
        });
        row->addWidget(m_side, 0, Qt::AlignVCenter);
        row->addStretch(1);
        m_tickAll = storageButton(QString(), true, content);
        m_tickAll->setObjectName(QStringLiteral("matchTickAll"));
        connect(m_tickAll, &QPushButton::clicked, this, [this] {
            if (!m_photos.macMatches())
                return;
            // Decided once, before the set is changed, so the whole loop goes one way. With 2 of 3
            // matches ticked the click ticks all three, and the next one unticks them. Ids that
            // aren't in the list are left alone.
            const bool all = allTicked();
            m_photos.matchTicked.update([&](QSet<QString>& ticked) {
                for (const MacMatch& m : *m_photos.macMatches()) {
                    if (all)
                        ticked.remove(m.id);
                    else
                        ticked.insert(m.id);
                }
            });
        });
        row->addWidget(m_tickAll, 0, Qt::AlignVCenter);
        column->addLayout(row);
        m_caption = new Label(QStringLiteral("Only pictures Google keeps in original quality are ticked: the others are "
                                             "smaller in Google Photos (Storage saver)."),
                              TextStyle::caption, Token::text2, content);
        m_caption->setObjectName(QStringLiteral("matchCaption"));
        m_caption->setWordWrap(true);
        column->addWidget(m_caption);
        // The grid is given the scroll area it lives in, because it works out from the viewport
        // which tiles to build.
        m_grid = new MatchTileGrid(m_photos, m_hooks, scroll, content);
        column->addWidget(m_grid);
        column->addStretch(1);
        // Done last, after the content has its layout and children: a scroll area expects the
        // layout to be in place when it takes the widget, and it owns the content from here on.
        scroll->setWidget(content);
        return scroll;
    }

    // Serves both modes without a list. The stretches at the top and the bottom centre the page
    // vertically. Each branch sets just the pointers that refresh uses in the same mode, so a
    // split changed here must be changed there too.
    QWidget* buildEmpty(Mode mode)
    {
        auto* page = new QWidget(this);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addStretch(1);
        if (mode == Mode::Looking) {
            column->addWidget(new Spinner(16, page), 0, Qt::AlignHCenter);
            m_matchingLine = new Label(QString(), TextStyle::callout, Token::text2, page);
            m_matchingLine->setObjectName(QStringLiteral("matchingLine"));
            column->addWidget(m_matchingLine, 0, Qt::AlignHCenter);
        } else {
            auto* symbol = new QLabel(page);
            const int px = Theme::pixelSize(TextStyle::largeTitle, Theme::bodyPx());
            symbol->setFixedSize(px, px);
            Icons::bind(symbol, QStringLiteral("photo.on.rectangle.angled"), px, Token::text2);
            column->addWidget(symbol, 0, Qt::AlignHCenter);
            m_headline = storageHeadline(QString(), page);
            m_headline->setObjectName(QStringLiteral("macHeadline"));
            m_headline->setAlignment(Qt::AlignCenter);
            column->addWidget(m_headline, 0, Qt::AlignHCenter);
            auto* text = storageWrapping(QStringLiteral("Korvane compares your Pictures, Desktop, Downloads and Documents "
                                                        "folders with the previews it already has. Nothing is sent "
                                                        "anywhere."),
                                         page);
            text->setAlignment(Qt::AlignCenter);
            // As wide as the text wants, at most 460, and as tall as its lines
            // at that width: a centred wrapping label left to the layout gets
            // its narrow hint and is cut off.
            const int width = std::min(kMacEmptyTextWidth, text->fontMetrics().horizontalAdvance(text->text()) + 1);
            text->setFixedSize(width, text->heightForWidth(width));
            column->addWidget(text, 0, Qt::AlignHCenter);
            m_look = storageButton(QString(), false, page);
            m_look->setObjectName(QStringLiteral("lookOnComputer"));
            // The handler only starts the search. The switch to the progress page comes from the
            // model, when `matching` changes, and may drop this button's page while the click is
            // still being handled; storageDrop defers the deletion for that case.
            connect(m_look, &QPushButton::clicked, this, [this] { m_photos.findOnMac(); });
            column->addWidget(m_look, 0, Qt::AlignHCenter);
        }
        column->addStretch(1);
        return page;
    }

    GooglePhotos& m_photos;
    GooglePhotosHooks m_hooks;
    QVBoxLayout* m_layout;
    // The mode that the current page was built for. It must change together with m_page, because
    // refresh takes an equal mode as proof that the matching pointers below are set.
    Mode m_mode = Mode::None;
    QWidget* m_page = nullptr;
    bool m_syncing = false;
    // The list's parts.
    Segmented* m_side = nullptr;
    QPushButton* m_tickAll = nullptr;
    Label* m_caption = nullptr;
    MatchTileGrid* m_grid = nullptr;
    // The empty and progress states' parts.
    Label* m_headline = nullptr;
    QPushButton* m_look = nullptr;
    Label* m_matchingLine = nullptr;
};

// Shows the host of the current page on the left and the way back on the right. The label follows
// pageHost and becomes blank when there is none; showing or hiding the bar as a whole is left to
// its owner.
class BackBarWidget : public QWidget {
public:
    BackBarWidget(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent)
        : QWidget(parent), m_photos(photos), m_hooks(hooks)
    {
        setObjectName(QStringLiteral("backBar"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_host = new Label(QString(), TextStyle::callout, Token::text2, this);
        m_host->setObjectName(QStringLiteral("pageHost"));
        row->addWidget(m_host, 0, Qt::AlignVCenter);
        row->addStretch(1);
        auto* back = storageButton(QStringLiteral("Back to Google Photos"), false, this);
        // Goes through the same helper as the other page buttons, so it works with the window's
        // hook or, without one, with the web session.
        connect(back, &QPushButton::clicked, this, [this] { storageOpenPage(m_hooks, PhotoHosts::current().home()); });
        row->addWidget(back, 0, Qt::AlignVCenter);
        connect(&m_photos, &StateNotifier::changed, this, [this](const StateValueBase* which) {
            if (which == &m_photos.pageHost)
                m_host->setText(m_photos.pageHost().value_or(QString()));
        });
        m_host->setText(m_photos.pageHost().value_or(QString()));
    }

private:
    GooglePhotos& m_photos;
    GooglePhotosHooks m_hooks;
    Label* m_host;
};

}  // namespace

// The factories return plain QWidget pointers, so the classes above can stay private to this file.
// The result belongs to `parent`; with a null parent the caller has to place or delete it.
QWidget* makeStorageList(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent)
{
    return new StorageListWidget(photos, hooks, parent);
}

// Also used by the storage tab above for its own card. A card made without a parent stays hidden
// until it is given one.
QWidget* makeBackupQualityCard(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent)
{
    return new BackupQualityCardWidget(photos, hooks, parent);
}

QWidget* makeMacList(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent)
{
    return new MacListWidget(photos, hooks, parent);
}

QWidget* makeBackBar(GooglePhotos& photos, QWidget* parent)
{
    // Empty hooks make the back button use the web session directly, as storageOpenPage falls back
    // on it when showPage is unset.
    return makeBackBar(photos, GooglePhotosHooks{}, parent);
}

QWidget* makeBackBar(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent)
{
    return new BackBarWidget(photos, hooks, parent);
}

}  // namespace korvane

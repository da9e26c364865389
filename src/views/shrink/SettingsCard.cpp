/*
 * Shows and edits the shrink settings of one media kind, with the shared state as the only store.
 * A click or drag writes to the state, the state's changed signal leads to refresh(), and
 * refresh() pushes the stored values back into the widgets. Each control row adds a closure to
 * m_refreshers for that way back, while m_refreshing keeps the widgets' own signals from being
 * taken for user input. Switching the kind throws the rows away and builds new ones, which stay
 * blank until the refresh() that follows.
 */
#include "views/shrink/SettingsCard.h"

#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/shrink/ShrinkTexts.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Segmented.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {
using ShrinkTexts::presetDetails;

// Sliders move in 20ths; the value is step / 20.0, so 15 is exactly 0.75.
constexpr double kSliderSteps = 20.0;

// Rounds to the nearest step, since a product just under a whole number would lose a step if cut
// off: 0.55 gives 11. A stored value between steps is only shown rounded: 0.72 gives 14.4, so the
// slider stands at 14.
int sliderStep(double value)
{
    return int(std::lround(value * kSliderSteps));
}

// Works the preset out from the stored record each time, so no separate "current preset" can drift
// away from the settings.
ShrinkPreset presetOfKind(const ShrinkState& s, ShrinkInfo::Kind kind)
{
    switch (kind) {
    case ShrinkInfo::Kind::Video:
        return ShrinkTexts::videoPreset(s.videoShrink());
    case ShrinkInfo::Kind::Photo:
        return ShrinkTexts::photoPreset(s.photoShrink());
    case ShrinkInfo::Kind::Audio:
        return ShrinkTexts::audioPreset(s.audioShrink());
    }
    // Reached only by a value outside the three kinds; it also gives every path a return value.
    return ShrinkPreset::Custom;
}

Label* cardCaption(const QString& text, QWidget* parent)
{
    auto* l = new Label(text, TextStyle::caption, Token::text2, parent);
    l->setWordWrap(true);
    return l;
}
}  // namespace

// The open state of the fold belongs to the caller: `expanded` is asked on each refresh and
// `setExpanded` is told about clicks. The card keeps references to the app's state in its lambdas,
// so that state must outlive the card.
SettingsCard::SettingsCard(AppState& app, ShrinkInfo::Kind kind, std::function<bool()> expanded,
                           std::function<void(bool)> setExpanded, QWidget* parent)
    : QWidget(parent), m_app(app), m_kind(kind), m_expanded(std::move(expanded)), m_setExpanded(std::move(setExpanded))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
    column->setSpacing(Space::s8);
    m_presets = new Segmented(this);
    m_presets->setAccessibleName(QStringLiteral("Preset"));
    connect(m_presets, &Segmented::currentChanged, this, [this](int index) { choosePreset(index); });
    column->addWidget(m_presets);
    m_description = cardCaption(QString(), this);
    column->addWidget(m_description);
    m_fold = new QToolButton(this);
    m_fold->setText(QStringLiteral("Settings"));
    m_fold->setFont(Theme::font(TextStyle::callout));
    m_fold->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fold->setAutoRaise(true);
    m_fold->setCheckable(true);
    // Only reports the click. The arrow and the visibility of the controls change in refresh(),
    // which also sets the checked state and would echo back here without the guard.
    connect(m_fold, &QToolButton::toggled, this, [this](bool open) {
        if (!m_refreshing)
            m_setExpanded(open);
    });
    column->addWidget(m_fold, 0, Qt::AlignLeft);
    m_controls = new QWidget(this);
    m_controlsColumn = new QVBoxLayout(m_controls);
    m_controlsColumn->setContentsMargins(0, Space::s6, 0, 0);
    m_controlsColumn->setSpacing(Space::s10);
    column->addWidget(m_controls);

    // The signal names the changed value by address, so unrelated state changes cost only three
    // comparisons. A change to any of the three records refreshes the card, even when it shows
    // another kind.
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        const ShrinkState& s = m_app.shrink();
        if (which == &s.videoShrink || which == &s.photoShrink || which == &s.audioShrink)
            refresh();
    });
    // The rows must exist before refresh(), which fills them through their refreshers.
    rebuildControls();
    refresh();
}

void SettingsCard::setKind(ShrinkInfo::Kind kind)
{
    // Rebuilding for the same kind would replace the widgets for nothing, and pointers handed out
    // by the accessors would go stale.
    if (kind == m_kind)
        return;
    m_kind = kind;
    rebuildControls();
    refresh();
}

QString SettingsCard::description() const
{
    return m_description->text();
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the frame on pixel centres and keeps it inside the widget's
    // rectangle.
    Paint::roundedRect(&p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::group, Theme::inkFrame());
}

// Turns a segment into settings. It relies on the first three ShrinkPreset values matching the
// segment order Same, Smaller, Smallest, so index 1 is Smaller. The guard also drops index changes
// that refresh() makes itself.
void SettingsCard::choosePreset(int index)
{
    if (m_refreshing || index < 0 || index > 2)
        return;  // "Custom" changes nothing
    const auto preset = ShrinkPreset(index);
    ShrinkState& s = m_app.shrink();
    switch (m_kind) {
    case ShrinkInfo::Kind::Video:
        // The current record is passed in along with the preset, so applied() builds its result
        // from both, and the whole record is then stored in one step.
        s.videoShrink.set(ShrinkTexts::applied(preset, s.videoShrink()));
        break;
    case ShrinkInfo::Kind::Photo:
        s.photoShrink.set(ShrinkTexts::applied(preset, s.photoShrink()));
        break;
    case ShrinkInfo::Kind::Audio:
        s.audioShrink.set(ShrinkTexts::applied(preset, s.audioShrink()));
        break;
    }
}

void SettingsCard::refresh()
{
    // The preset picker and the fold are changed below without blocking their signals, so this
    // flag is what keeps their handlers from writing to the state. It must stay set until the last
    // refresher has run.
    m_refreshing = true;
    const ShrinkState& s = m_app.shrink();
    const ShrinkPreset preset = presetOfKind(s, m_kind);
    QStringList names{ShrinkTexts::presetName(ShrinkPreset::Same), ShrinkTexts::presetName(ShrinkPreset::Smaller),
                      ShrinkTexts::presetName(ShrinkPreset::Smallest)};
    // The fourth segment exists only while the settings match no preset. Its position works as an
    // index only because it is appended last, after the three that keep their places.
    if (preset == ShrinkPreset::Custom)
        names.append(ShrinkTexts::presetName(ShrinkPreset::Custom));
    // The segments are replaced only when their number changes, such as from 4 to 3 when a custom
    // record becomes Smaller. Otherwise just the selection moves, and an unchanged selection is
    // left alone.
    if (m_presets->count() != names.size())
        m_presets->setSegments(names, int(preset));
    else if (m_presets->currentIndex() != int(preset))
        m_presets->setCurrentIndex(int(preset));
    m_description->setText(presetDetails(m_kind, preset, s.photoShrink().asHEIC, s.audioShrink().asM4A));
    // Asked anew each time, so a change the owner made elsewhere shows here as well.
    const bool open = m_expanded();
    m_fold->setChecked(open);
    m_fold->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_controls->setVisible(open);
    // Runs in the order the rows were added, so a closure added last sees the rows before it
    // already updated.
    for (const auto& follow : m_refreshers)
        follow();
    m_refreshing = false;
}

void SettingsCard::rebuildControls()
{
    // takeAt() hands over the layout item but not its widget, so both have to be disposed of. The
    // widget goes through deleteLater(), which lets a signal handler of that widget finish first;
    // the loop ends when takeAt() returns null.
    while (QLayoutItem* item = m_controlsColumn->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old closures hold plain pointers to the widgets just given up, so they must go before
    // the next refresh().
    m_refreshers.clear();
    // Clears the accessors' pointers too. Only the controls of the new kind are set again, so
    // qualitySlider() is null for audio and heicBox() is null for video and audio.
    m_quality = nullptr;
    m_heic = m_keepDetails = m_m4a = nullptr;
    ShrinkState& s = m_app.shrink();
    switch (m_kind) {
    case ShrinkInfo::Kind::Video:
        addVideoControls(s);
        break;
    case ShrinkInfo::Kind::Photo:
        addPhotoControls(s);
        break;
    case ShrinkInfo::Kind::Audio:
        addAudioControls(s);
        break;
    }
}

// A titled slider with its value, "Smaller"/"Better" ends and a hint below.
QSlider* SettingsCard::addSliderRow(const QString& title, double low, double high, std::function<double()> get,
                                   std::function<void(double)> set, std::function<QString()> hint)
{
    auto* row = new QWidget(m_controls);
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(new Label(title, TextStyle::body, Token::text, row));
    top->addStretch();
    auto* value = new Label(QString(), TextStyle::body, Token::text2, row);
    value->setFont(Theme::digits(TextStyle::body));
    top->addWidget(value);
    v->addLayout(top);
    auto* line = new QHBoxLayout;
    line->addWidget(new Label(QStringLiteral("Smaller"), TextStyle::caption2, Token::text2, row));
    auto* slider = new QSlider(Qt::Horizontal, row);
    // The ends are turned into steps as well: 0.3 to 0.9 becomes 6 to 18, and 0.4 to 0.95 becomes
    // 8 to 19.
    slider->setRange(sliderStep(low), sliderStep(high));
    slider->setAccessibleName(title);
    line->addWidget(slider, 1);
    line->addWidget(new Label(QStringLiteral("Better"), TextStyle::caption2, Token::text2, row));
    v->addLayout(line);
    auto* hintLabel = cardCaption(QString(), row);
    v->addWidget(hintLabel);
    // Dividing by the double keeps the fraction: step 11 stores 0.55. The label and hint are not
    // touched here; they follow when the state reports the change.
    connect(slider, &QSlider::valueChanged, this, [this, set](int step) {
        if (!m_refreshing)
            set(step / kSliderSteps);
    });
    // `get` and `hint` are called on each refresh, so a hint can depend on other settings. The
    // percentage comes from the stored value rather than the slider, so 0.72 is not shown as the
    // slider's 0.70.
    m_refreshers.push_back([slider, value, hintLabel, get, hint] {
        const QSignalBlocker block(slider);
        slider->setValue(sliderStep(get()));
        value->setText(ShrinkTexts::percent(get()));
        hintLabel->setText(hint());
    });
    m_controlsColumn->addWidget(row);
    return slider;
}

// A titled drop-down of fixed choices.
QWidget* SettingsCard::addPicker(const QString& title, const QList<std::pair<QString, double>>& choices,
                                 std::function<double()> get, std::function<void(double)> set)
{
    auto* row = new QWidget(m_controls);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new Label(title, TextStyle::body, Token::text, row));
    auto* box = new QComboBox(row);
    box->setAccessibleName(title);
    // Each value is kept as a double in the item's data, which is what findData() compares with
    // below.
    for (const auto& [text, value] : choices)
        box->addItem(text, value);
    h->addWidget(box);
    h->addStretch();
    // The index is -1 when nothing is selected, and there is no item data to store then.
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, set](int i) {
        if (!m_refreshing && i >= 0)
            set(box->itemData(i).toDouble());
    });
    m_refreshers.push_back([box, get] {
        const QSignalBlocker block(box);
        // A stored value that equals no choice gives -1 and leaves the box without a selection;
        // the record itself stays as it is.
        box->setCurrentIndex(box->findData(get()));
    });
    m_controlsColumn->addWidget(row);
    return row;
}

QCheckBox* SettingsCard::addToggle(const QString& title, std::function<bool()> get, std::function<void(bool)> set)
{
    auto* box = new QCheckBox(title, m_controls);
    connect(box, &QCheckBox::toggled, this, [this, set](bool on) {
        if (!m_refreshing)
            set(on);
    });
    // Signals are blocked while the stored value is shown, so ticking the box from here never
    // counts as a user's choice.
    m_refreshers.push_back([box, get] {
        const QSignalBlocker block(box);
        box->setChecked(get());
    });
    m_controlsColumn->addWidget(box);
    return box;
}

// A caption whose text follows the settings.
Label* SettingsCard::addCaption(std::function<QString()> text)
{
    auto* l = cardCaption(QString(), m_controls);
    m_refreshers.push_back([l, text] { l->setText(text()); });
    m_controlsColumn->addWidget(l);
    return l;
}

void SettingsCard::addVideoControls(ShrinkState& s)
{
    m_quality = addSliderRow(
        QStringLiteral("Quality"), 0.3, 0.9, [&s] { return s.videoShrink().quality; },
        [&s](double v) { s.videoShrink.update([&](VideoShrinkSettings& r) { r.quality = v; }); },
        [] {
            return QStringLiteral("How many bits each pixel gets. 75% looks like the original; 55% is close to "
                                  "HandBrake's usual presets.");
        });
    // Resolutions pass through the picker as doubles and are cast back to whole numbers when
    // stored: 2160 becomes 2160.0 and then 2160 again, with no loss. "Keep as is" is stored as 0.
    addPicker(
        QStringLiteral("Max resolution"),
        {{QStringLiteral("Keep as is"), 0}, {QStringLiteral("4K (2160p)"), 2160},
         {QStringLiteral("Full HD (1080p)"), 1080}, {QStringLiteral("HD (720p)"), 720}},
        [&s] { return double(s.videoShrink().maxShortSide); },
        [&s](double v) { s.videoShrink.update([&](VideoShrinkSettings& r) { r.maxShortSide = int64_t(v); }); });
    addCaption([&s] {
        return ShrinkTexts::hevcLine(s.videoShrink()) +
               QStringLiteral(" Each video gets a bitrate that fits its size and frame rate. Videos that would "
                              "shrink by less than 30% are left out. Sound, HDR and recording details (date, "
                              "place) are kept.");
    });
}

void SettingsCard::addPhotoControls(ShrinkState& s)
{
    m_heic = addToggle(QStringLiteral("Save as HEIC"), [&s] { return s.photoShrink().asHEIC; },
                    [&s](bool on) { s.photoShrink.update([&](PhotoShrinkSettings& r) { r.asHEIC = on; }); });
    // Reads the setting when it runs, so ticking the box above swaps the text without a rebuild.
    addCaption([&s] {
        return s.photoShrink().asHEIC
            ? QStringLiteral("HEIC is the format iPhones take photos in: about half the size of a JPEG. Photos get "
                             "the .heic ending, so other apps or folders that point to the old name won't find "
                             "them, and some older PCs can't open HEIC.")
            : QStringLiteral("Off: each photo keeps its own format and name (.jpg stays .jpg). Saves less, but "
                             "nothing changes for other apps.");
    });
    m_quality = addSliderRow(
        QStringLiteral("Quality"), 0.4, 0.95, [&s] { return s.photoShrink().quality; },
        [&s](double v) { s.photoShrink.update([&](PhotoShrinkSettings& r) { r.quality = v; }); },
        [&s] {
            // The hint depends on the HEIC switch as well as on the slider, which is why it is a
            // closure and not a fixed string.
            return s.photoShrink().asHEIC
                ? QStringLiteral("HEIC quality. 90% is visually lossless; below 70% fine textures start to soften.")
                : QStringLiteral("JPEG quality (TIFFs are compressed losslessly, PNGs only by scaling). 90% is "
                                 "visually lossless; below 70% fine textures start to soften.");
        });
    addPicker(
        QStringLiteral("Max size"),
        {{QStringLiteral("Keep as is"), 0}, {QStringLiteral("6000 px (24 MP)"), 6000},
         {QStringLiteral("4000 px (12 MP)"), 4000}, {QStringLiteral("3000 px (8 MP)"), 3000},
         {QStringLiteral("2048 px"), 2048}},
        [&s] { return double(s.photoShrink().maxLongSide); },
        [&s](double v) { s.photoShrink.update([&](PhotoShrinkSettings& r) { r.maxLongSide = int64_t(v); }); });
    m_keepDetails = addToggle(
        QStringLiteral("Keep photo details (date taken, place, camera)"), [&s] { return s.photoShrink().keepDetails; },
        [&s](bool on) { s.photoShrink.update([&](PhotoShrinkSettings& r) { r.keepDetails = on; }); });
}

void SettingsCard::addAudioControls(ShrinkState& s)
{
    m_m4a = addToggle(QStringLiteral("Save as .m4a"), [&s] { return s.audioShrink().asM4A; },
                   [&s](bool on) { s.audioShrink.update([&](AudioShrinkSettings& r) { r.asM4A = on; }); });
    addCaption([&s] {
        return s.audioShrink().asM4A
            ? QStringLiteral("Apple Lossless or AAC: far smaller, but files get the .m4a ending, so apps or "
                             "projects that point to the old name won't find them.")
            : QStringLiteral("Off: each file stays WAV or AIFF with the same name, and only gets a lower bit depth "
                             "or sample rate.");
    });
    using F = AudioShrinkSettings::Format;
    // The enum travels through the picker as a double and is cast back when stored. Small whole
    // numbers survive this exactly, so findData() can match them.
    QWidget* format = addPicker(
        QStringLiteral("Format"),
        {{QStringLiteral("Apple Lossless"), double(int(F::Lossless))},
         {QStringLiteral("AAC 256 kbps"), double(int(F::Aac256))},
         {QStringLiteral("AAC 128 kbps"), double(int(F::Aac128))}},
        [&s] { return double(int(s.audioShrink().format)); },
        [&s](double v) { s.audioShrink.update([&](AudioShrinkSettings& r) { r.format = F(int(v)); }); });
    Label* formatNote = addCaption([&s] {
        return s.audioShrink().format == F::Lossless
            ? QStringLiteral("Bit-for-bit the same sound.")
            : QStringLiteral("Lossy: smaller, but not identical to the original.");
    });
    QWidget* bits = addPicker(
        QStringLiteral("Bit depth"), {{QStringLiteral("24-bit (studio)"), 24}, {QStringLiteral("16-bit (CD)"), 16}},
        [&s] { return double(s.audioShrink().maxBits); },
        [&s](double v) { s.audioShrink.update([&](AudioShrinkSettings& r) { r.maxBits = int64_t(v); }); });
    QWidget* rate = addPicker(
        QStringLiteral("Sample rate"),
        {{QStringLiteral("Up to 48 kHz"), 48000.0}, {QStringLiteral("44.1 kHz (CD)"), 44100.0}},
        [&s] { return s.audioShrink().maxRate; },
        [&s](double v) { s.audioShrink.update([&](AudioShrinkSettings& r) { r.maxRate = v; }); });
    // Two sets of rows take turns: format and its note with .m4a on, bit depth and sample rate
    // with it off. Hiding a row does not reset its value, so switching back brings the earlier
    // choice up again.
    m_refreshers.push_back([&s, format, formatNote, bits, rate] {
        const bool m4a = s.audioShrink().asM4A;
        format->setVisible(m4a);
        formatNote->setVisible(m4a);
        bits->setVisible(!m4a);
        rate->setVisible(!m4a);
    });
}

}  // namespace korvane

#include "views/shrink/ShrinkPanel.h"

#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/duplicates/CompressFoldersView.h"
#include "views/duplicates/DuplicatesPanel.h"
#include "views/duplicates/DuplicatesTexts.h"
#include "views/style/Label.h"
#include "views/style/Segmented.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int64_t kShrinkFigureShown = 1'000'000;

QString shrinkSegmentFigure(int64_t figure)
{
    return figure >= kShrinkFigureShown ? Fmt::bytes(figure) : QString();
}
}  // namespace

ShrinkPanel::ShrinkPanel(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(Space::s16, Space::s16, Space::s16, Space::s10);
    headerColumn->setSpacing(Space::s10);
    auto* title = new Label(QStringLiteral("Shrink"), TextStyle::title3, Token::text, header);
    title->setTextStyle(TextStyle::title3, QFont::Bold);
    headerColumn->addWidget(title);
    m_intro = new Label(QString(), TextStyle::caption, Token::text2, header);
    m_intro->setWordWrap(true);
    headerColumn->addWidget(m_intro);
    m_picker = new Segmented(header);
    m_picker->setAccessibleName(QStringLiteral("Kind"));
    m_picker->addSegment(QStringLiteral("Folders"));
    m_picker->addSegment(QStringLiteral("Duplicates"));
    headerColumn->addWidget(m_picker);
    column->addWidget(header);
    m_parts = new QStackedWidget(this);
    m_parts->addWidget(new CompressFoldersView(state, m_parts));
    m_parts->addWidget(new DuplicatesPanel(state, m_parts));
    column->addWidget(m_parts, 1);

    connect(m_picker, &Segmented::currentChanged, this, [this](int i) {
        ShrinkTab tab;
        tab.part = i == 1 ? ShrinkTab::Part::Duplicates : ShrinkTab::Part::Folders;
        m_state.shrink().shrinkTab.set(tab);
    });
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_state.shrink().shrinkTab || which == &m_state.cloud().cloudDrive
            || which == &m_state.shrink().compressItems || which == &m_state.duplicates().dupGroups)
            follow();
    });
    follow();
}

QString ShrinkPanel::introFor(bool duplicates, bool cloud)
{
    if (!duplicates)
        return DuplicatesTexts::foldersIntro();
    return cloud ? QString() : QStringLiteral("Files stored more than once. Let the copies share their storage, or keep "
                                              "just one.");
}

QString ShrinkPanel::intro() const
{
    return m_intro->text();
}

void ShrinkPanel::follow()
{
    const bool duplicates = m_state.shrink().shrinkTab().part == ShrinkTab::Part::Duplicates;
    const auto drive = m_state.cloud().cloudDrive();
    QString intro = introFor(duplicates, drive.has_value());
    if (duplicates && drive)
        intro = QStringLiteral("Files stored more than once. Keep one of each to free the space in ") + drive->service
                + QStringLiteral(".");
    m_intro->setText(intro);
    m_picker->setSecondLine(0, shrinkSegmentFigure(m_state.shrink().compressPotential()));
    m_picker->setSecondLine(1, shrinkSegmentFigure(m_state.duplicates().dupReclaimable()));
    const int index = duplicates ? 1 : 0;
    QSignalBlocker quiet(m_picker);
    m_picker->setCurrentIndex(index);
    m_parts->setCurrentIndex(index);
}

}  // namespace korvane

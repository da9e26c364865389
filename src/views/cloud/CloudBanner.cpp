/*
 * Builds a tinted strip with a symbol, one or two wrapped lines of text and, where the drive has a
 * bin, a link button. The wording comes from static functions that need no widget. Everything is
 * built once in the constructor and the drive is not kept, so a changed drive needs a new banner.
 */
#include "views/cloud/CloudBanner.h"

#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

// The service name is compared exactly, including case and the space; any other name gets the
// first line alone.
QStringList CloudBanner::lines(const CloudDrive& drive)
{
    QStringList out{drive.service
                    + QStringLiteral(": sizes are what files take in the cloud. What you remove here is removed there too.")};
    if (drive.service == QLatin1String("Google Drive"))
        out.append(QStringLiteral("Google Photos and Gmail use the same storage, but aren't in this folder."));
    else if (drive.service == QLatin1String("iCloud Drive"))
        out.append(QStringLiteral("Photos, backups and messages use the same iCloud storage, but aren't in this folder."));
    return out;
}

QString CloudBanner::binTooltip(const CloudDrive::Bin& bin)
{
    return bin.name
           + QStringLiteral(" keeps deleted files for 30 days, and they count against your storage until it's emptied.");
}

CloudBanner::CloudBanner(const CloudDrive& drive, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    const int px = Theme::pixelSize(TextStyle::caption, Theme::bodyPx());

    auto* symbol = new QLabel(this);
    symbol->setContentsMargins(0, 1, 0, 0);
    Icons::bind(symbol, QStringLiteral("icloud"), px + 2, Token::accent);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QStringList shown = lines(drive);
    // Only the first line uses the main text colour; the one after it is toned down.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        auto* line = new Label(shown[i], TextStyle::caption, i == 0 ? Token::text : Token::text2, this);
        line->setWordWrap(true);
        line->setObjectName(QStringLiteral("line"));
        texts->addWidget(line);
    }
    // The stretch gives the texts all spare width, which leaves the symbol and the button at their
    // own size.
    row->addLayout(texts, 1);

    if (const auto bin = drive.bin()) {
        m_bin = new QPushButton(QStringLiteral("Open its bin"), this);
        Style::setRole(m_bin, Style::Role::Link);
        m_bin->setFont(Theme::font(TextStyle::caption));
        m_bin->setCursor(Qt::PointingHandCursor);
        // Keeps Enter in a surrounding dialog from opening the bin.
        m_bin->setAutoDefault(false);
        m_bin->setToolTip(binTooltip(*bin));
        // Copied because the click comes long after the local `bin` is gone.
        const QUrl url = bin->url;
        connect(m_bin, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
        row->addWidget(m_bin, 0, Qt::AlignTop);
    }
    // The background tint is looked up at each paint, so a repaint is enough to follow a new
    // colour scheme.
    connect(Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

void CloudBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::tint(Token::accent, TintLevel::Weak));
}

}  // namespace korvane

/*
 * Builds the fixed list of connection guides and answers look-ups of the addresses and section
 * titles that go with them. Addresses sit in one constexpr table and the guides name them by
 * CloudAddress, so makeCloudGuides() resolves each link through cloudAddress() while it builds.
 * CloudGuide::all() runs that builder once and hands out the same list from then on. Section
 * titles work in both directions: rawValue() spells them, and cloudGuideSectionFromRaw() finds a
 * section by trying those spellings in turn.
 */
#include "model/cloud/CloudGuide.h"

namespace korvane {

namespace {

// Pairs an enumerator with its address as plain text. A literal pointer lets the whole table be
// constexpr, so it is ready for a look-up at any moment, even during static initialisation; the
// QUrl is made anew on each look-up.
struct CloudAddressRow {
    CloudAddress which;
    const char* url;
};

// Every outside address of the cloud area, in one place.
constexpr CloudAddressRow kCloudAddresses[] = {
    {CloudAddress::GoogleDriveBin, "https://drive.google.com/drive/trash"},
    {CloudAddress::GoogleDriveRclone, "https://rclone.org/drive/"},
    {CloudAddress::DropboxInstall, "https://www.dropbox.com/install-linux"},
    {CloudAddress::OneDriveClient, "https://github.com/abraunegg/onedrive"},
    {CloudAddress::ICloudDriveWeb, "https://www.icloud.com/iclouddrive/"},
    {CloudAddress::BeeStationPortal, "https://bee.synology.com/"},
    {CloudAddress::BeeStationShare, "smb://BeeStation/home"},
    {CloudAddress::GooglePhotosWeb, "https://photos.google.com/"},
    {CloudAddress::OnlineAccounts, "korvane-settings:online-accounts"},
};

// The order written here is the order listed: four guides under Drives, two under Home, one under
// Photos, which matches allCloudGuideSections(). A new guide keeps that only if it is placed
// within its own section's run.
QList<CloudGuide> makeCloudGuides()
{
    using S = CloudGuide::Section;
    // Takes the enumerator, not a URL, so no guide carries a link address of its own. An
    // enumerator without a table row would still compile and give a link with an empty URL.
    const auto link = [](const char* label, CloudAddress which) {
        return CloudGuide::Link{QString::fromUtf8(label), cloudAddress(which)};
    };
    // Values match CloudGuide's fields by position: service, section, symbol, summary, steps,
    // note, links. A nullopt means no note, and {} in last place no links. Where a step quotes a
    // button, as with “Connect to BeeStation”, its wording has to stay equal to the link label
    // further down in the same guide.
    return {
        {QStringLiteral("Google Drive"), S::Drives, QStringLiteral("triangle"),
         QStringLiteral("Your Drive, scanned like a disk."),
         {QStringLiteral("Add your Google account in Settings › Online Accounts, or mount your Drive with rclone."),
          QStringLiteral("Keep “Files” on for that account: your files stay in the cloud and don't fill this "
                         "computer."),
          QStringLiteral("Click Look Again below. Google Drive shows up next to your disks.")},
         std::nullopt,
         {link("Open Online Accounts", CloudAddress::OnlineAccounts),
          link("Get rclone", CloudAddress::GoogleDriveRclone)}},
        {QStringLiteral("iCloud Drive"), S::Drives, QStringLiteral("icloud"),
         QStringLiteral("Apple makes no iCloud Drive app for Linux."),
         {QStringLiteral("iCloud Drive can't show up on this computer: open it in your browser at icloud.com and "
                         "clean it up there.")},
         std::nullopt,
         {link("Open iCloud Drive", CloudAddress::ICloudDriveWeb)}},
        {QStringLiteral("Dropbox"), S::Drives, QStringLiteral("shippingbox"),
         QStringLiteral("Your Dropbox, scanned like a disk."),
         {QStringLiteral("Install the free Dropbox app and sign in."),
          QStringLiteral("Click Look Again below. Dropbox shows up next to your disks.")},
         std::nullopt,
         {link("Get Dropbox", CloudAddress::DropboxInstall)}},
        {QStringLiteral("OneDrive"), S::Drives, QStringLiteral("cloud"),
         QStringLiteral("Your OneDrive, scanned like a disk."),
         {QStringLiteral("Install the free “onedrive” client from your software centre and sign in, or mount "
                         "OneDrive with rclone."),
          QStringLiteral("The client keeps a copy of every file here; an rclone mount leaves them in the cloud, so "
                         "they don't fill this computer."),
          QStringLiteral("Click Look Again below. OneDrive shows up next to your disks.")},
         std::nullopt,
         {link("Get OneDrive", CloudAddress::OneDriveClient)}},
        {QStringLiteral("Synology BeeStation"), S::Home, QStringLiteral("externaldrive.connected.to.line.below"),
         QStringLiteral("BeePhotos and BeeFiles, over your home network."),
         {QStringLiteral("Do this at home: the computer has to be on the same network as the BeeStation."),
          QStringLiteral("Open the BeeStation Portal in your browser and sign in with your Synology Account."),
          QStringLiteral("In the Portal's menu, open its settings, then Advanced Settings › Local Access."),
          QStringLiteral("Turn on “Local Account” and choose a username and password just for this."),
          QStringLiteral("On the same page, turn on “SMB Service”."),
          QStringLiteral("Click “Connect to BeeStation” below and sign in with that local account. The file manager "
                         "asks for the password; Korvane never sees it."),
          QStringLiteral("The BeeStation shows up next to your disks. Your photos are in home › Photos, your files "
                         "in home › Files.")},
         QStringLiteral("Leave home › Cloud Services, Computers and USB backup alone: Synology warns that changing "
                        "them breaks syncing and backups. Away from home it only works through a VPN to your home "
                        "network (a FRITZ!Box can do this with WireGuard), which takes some setting up."),
         {link("Open BeeStation Portal", CloudAddress::BeeStationPortal),
          link("Connect to BeeStation", CloudAddress::BeeStationShare)}},
        {QStringLiteral("Other network drives"), S::Home, QStringLiteral("server.rack"),
         QStringLiteral("Synology, QNAP, a FRITZ!Box with a USB disk…"),
         {QStringLiteral("Make sure file sharing (SMB) is turned on in the drive's own settings."),
          QStringLiteral("In the file manager press Ctrl+L and type smb:// followed by the drive's name or address."),
          QStringLiteral("Sign in with the drive's account. It shows up next to your disks.")},
         std::nullopt,
         {}},
        {QStringLiteral("Google Photos"), S::Photos, QStringLiteral("photo.on.rectangle"),
         QStringLiteral("No app can reach it, but Google's own tool cleans it up."),
         {QStringLiteral("Open Google Photos on your phone, tap your account picture › Manage storage (on some phones: "
                         "Clean up space). On the web, click Storage on the left."),
          QStringLiteral("Under “Review and delete”, go through blurry photos, screenshots and large videos."),
          QStringLiteral("Empty the trash in Google Photos afterwards: deleted items still count for 30 days.")},
         QStringLiteral("Why not in Korvane: Google Photos has no folder on your computer, and since 2025 Google lets "
                        "apps see only photos they uploaded themselves. No app can delete from it."),
         {link("Open Google Photos", CloudAddress::GooglePhotosWeb)}},
    };
}

}  // namespace

// Compares row by row, so the table need not follow the enum's order. The result is not always a
// web page: BeeStationShare gives an smb URL and OnlineAccounts one with the scheme
// korvane-settings, so a caller can't assume https.
QUrl cloudAddress(CloudAddress which)
{
    for (const CloudAddressRow& row : kCloudAddresses) {
        if (row.which == which)
            return QUrl(QString::fromLatin1(row.url));
    }
    // An enumerator with no row ends here at run time, with an empty QUrl whose isValid() is
    // false.
    return {};
}

const QList<CloudGuide>& CloudGuide::all()
{
    // Built on the first call; the language runs this initialisation once even when several
    // threads arrive together. The list is const and lives until the program ends, so the returned
    // reference stays good.
    static const QList<CloudGuide> guides = makeCloudGuides();
    return guides;
}

// The titles double as keys: rewording one makes text saved under the old wording resolve to no
// section.
QString rawValue(CloudGuide::Section section)
{
    // Without a default label, a compiler that checks enum switches can report a section added
    // without a title.
    switch (section) {
    case CloudGuide::Section::Drives: return QStringLiteral("Cloud drives");
    case CloudGuide::Section::Home: return QStringLiteral("Your own cloud at home");
    case CloudGuide::Section::Photos: return QStringLiteral("Photo services");
    }
    return {};
}

// “Photo services” fails against Drives and Home and matches on the third try; “photo services”
// gives nullopt, because the comparison is case-sensitive.
std::optional<CloudGuide::Section> cloudGuideSectionFromRaw(const QString& raw)
{
    for (CloudGuide::Section s : allCloudGuideSections()) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

// Kept by hand beside the enum: a section left out here can't be found by
// cloudGuideSectionFromRaw() either, even if rawValue() has a title for it.
QList<CloudGuide::Section> allCloudGuideSections()
{
    return {CloudGuide::Section::Drives, CloudGuide::Section::Home, CloudGuide::Section::Photos};
}

}  // namespace korvane

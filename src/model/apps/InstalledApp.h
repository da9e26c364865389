#pragma once
// The installed applications and the leftovers of removed ones, as the Apps
// tab lists them (AppScan finds them). Values; their nodes stay readable
// while the value holds its tree's handle.
#include "model/scan/ScanTree.h"

#include <QList>
#include <QString>
#include <optional>

namespace korvane {

// How an application came onto this computer, which decides how it leaves.
enum class AppKind {
    UserFlatpak,    // ~/.local/share/flatpak/app/<id>
    SystemFlatpak,  // /var/lib/flatpak/app/<id>
    AppImage,       // one *.AppImage file
    Package,        // a Debian package's entry in /usr/share/applications
};

// One item an application keeps in the person's folders: a direct child of
// one of the data places, with that place's kind label ("Settings", …).
struct AppFile {
    FileNode* node = nullptr;
    QString kind;
    QString path;  // node's path when found
    bool operator==(const AppFile& o) const { return node == o.node && kind == o.kind; }
};

struct InstalledApp {
    FileNode* node = nullptr;  // the Flatpak folder, AppImage file or package entry
    TreeHandle tree;
    QString path;              // node's path when found (the row's identity)
    QString name;
    QString bundleID;          // the id as the app declares it (case kept)
    AppKind kind = AppKind::UserFlatpak;
    QString packageName;       // Package: the owning package
    int64_t packageBytes = 0;  // Package: Installed-Size × 1024
    QString desktopID;         // the entry's file id without ".desktop", when known
    QString icon;              // the entry's Icon=, when known
    QStringList flatpakRefs;   // Flatpak: "app/<id>/<arch>/<branch>", one per branch
    std::optional<double> lastOpened;  // seconds since 1970
    QList<AppFile> files;      // largest first

    bool isFlatpak() const { return kind == AppKind::UserFlatpak || kind == AppKind::SystemFlatpak; }
    // The app's own size: the package's installed size, else its node's.
    int64_t ownSize() const;
    int64_t filesSize() const;
    int64_t size() const { return ownSize() + filesSize(); }
    // The later of lastOpened and the newest modification time of its files
    // (a time counts only above 0); nothing when neither exists.
    std::optional<double> lastUsed() const;
    bool operator==(const InstalledApp& o) const
    {
        return node == o.node && name == o.name && files == o.files && lastOpened == o.lastOpened;
    }
};

// The data a removed application left, under its lowercased identifier.
struct AppLeftover {
    QString bundleID;
    QList<AppFile> files;  // largest first
    TreeHandle tree;

    int64_t size() const;
    // The display name: the first piece after the first that is no filler
    // word, first letter upper-cased ("com.example.editor" → "Example").
    QString name() const;
    bool operator==(const AppLeftover& o) const { return bundleID == o.bundleID && files == o.files; }
};

}  // namespace korvane

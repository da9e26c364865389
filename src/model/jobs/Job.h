#pragma once
// One background task of the activity tray: merging duplicate copies,
// shrinking media, compressing folders, moving items or freeing downloads.
// A value record found by `id`; running exactly while `result` is absent.
#include "model/jobs/MediaKind.h"
#include "model/state/StateTypes.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace korvane {

struct Job {
    // Which feature runs the job; `shrink` carries the media kind, so a
    // video shrink and a photo shrink are different areas.
    struct Area {
        enum class Kind { Shrink, Duplicates, Compress, Worth };
        Kind kind = Kind::Duplicates;
        MediaKind media = MediaKind::Video;  // Shrink only

        static Area shrink(MediaKind m) { return {Kind::Shrink, m}; }
        static Area duplicates() { return {Kind::Duplicates}; }
        static Area compress() { return {Kind::Compress}; }
        static Area worth() { return {Kind::Worth}; }
        bool operator==(const Area& o) const { return kind == o.kind && (kind != Kind::Shrink || media == o.media); }
    };

    QUuid id = QUuid::createUuid();
    Area area;
    QString title;
    QString status = QStringLiteral("Starting…");
    int done = 0;
    int total = 0;
    QStringList paths;
    bool stopping = false;
    std::optional<CleanResult> result;
    bool seen = false;

    bool running() const { return !result.has_value(); }
    // The activity button's label when exactly one job runs: "Moving…",
    // "Merging 3/12".
    QString shortLabel() const;

    bool operator==(const Job&) const = default;
};

}  // namespace korvane

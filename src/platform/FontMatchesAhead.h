#pragma once
// Each font the window draws with costs fontconfig work on the window's
// thread: Qt asks for the font's rendering settings (hinting, smoothing) by
// running the configuration's substitutions on a pattern that names the
// font's file and size, then matching it against every installed font,
// about 0.4 ms in all, seven times before the start screen's first paint.
// The answers depend only on the pattern and on the font configuration, so
// the patterns a start asked for before its first paint are kept in a small
// cache file, and the next start substitutes and matches them again on a
// thread of its own while the state is being made. A call for exactly such a
// pattern (the same objects and values, strings byte for byte, the same
// bindings, the same configuration) takes a copy of that work; any other
// call goes to fontconfig as before, and from the first paint on every call
// does. The file is only a list of patterns to work on ahead: whatever it
// holds, no answer is ever given for a pattern fontconfig wasn't asked
// about in this process.
//
// Qt reaches these through fontconfig's FcConfigSubstitute and FcFontMatch,
// which the window's library routes here (platform/FontMatchRoute.cpp).
//
// Threads: any; calls may come from several threads at once.
#include "platform/WorkAhead.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvane::platform {

// fontconfig's calls, taken from its library by name: the program's
// background runs never load it, and the routed calls must reach the
// library's own functions, not the routes.
struct FontconfigCalls {
    FcPattern* (*nameParse)(const FcChar8*) = nullptr;
    FcChar8* (*nameUnparse)(FcPattern*) = nullptr;
    void (*strFree)(FcChar8*) = nullptr;
    FcBool (*configSubstitute)(FcConfig*, FcPattern*, FcMatchKind) = nullptr;
    void (*defaultSubstitute)(FcPattern*) = nullptr;
    FcPattern* (*fontMatch)(FcConfig*, FcPattern*, FcResult*) = nullptr;
    FcPattern* (*create)() = nullptr;
    FcPattern* (*duplicate)(const FcPattern*) = nullptr;
    void (*destroy)(FcPattern*) = nullptr;
    FcBool (*add)(FcPattern*, const char*, FcValue, FcBool) = nullptr;
    FcBool (*addWeak)(FcPattern*, const char*, FcValue, FcBool) = nullptr;
    FcBool (*remove)(FcPattern*, const char*) = nullptr;
    int (*objectCount)(const FcPattern*) = nullptr;
    void (*iterStart)(const FcPattern*, FcPatternIter*) = nullptr;
    FcBool (*iterNext)(const FcPattern*, FcPatternIter*) = nullptr;
    const char* (*iterObject)(const FcPattern*, FcPatternIter*) = nullptr;
    int (*iterValueCount)(const FcPattern*, FcPatternIter*) = nullptr;
    FcResult (*iterValue)(const FcPattern*, FcPatternIter*, int, FcValue*, FcValueBinding*) = nullptr;
    FcResult (*valueWithBinding)(const FcPattern*, const char*, int, FcValue*, FcValueBinding*) = nullptr;
    FcBool (*valueEqual)(FcValue, FcValue) = nullptr;
    FcConfig* (*currentConfig)() = nullptr;

    // The calls of the library open at `handle` (from dlopen), or nothing
    // when one of them is missing.
    static std::optional<FontconfigCalls> from(void* handle);
    // The system's fontconfig (libfontconfig.so.1, loaded if it isn't yet),
    // or null when it can't be had.
    static const FontconfigCalls* system();
};

// True when `a` and `b` hold the same objects with the same values in the
// same order and with the same bindings, strings compared byte for byte.
// (fontconfig's FcPatternEqual ignores bindings and the case of strings;
// both can change what a match gives.)
bool samePattern(const FontconfigCalls& fc, const FcPattern* a, const FcPattern* b);

// The answers matched ahead and the record of what was asked.
class FontMatchMemo {
public:
    // At most this many patterns are matched ahead or recorded.
    static constexpr int kMaxPatterns = 32;

    explicit FontMatchMemo(const FontconfigCalls& fc);
    ~FontMatchMemo();
    FontMatchMemo(const FontMatchMemo&) = delete;
    FontMatchMemo& operator=(const FontMatchMemo&) = delete;

    // Starts recording, then matches each pattern of `record` (one per
    // line, as record() gives them; a line fontconfig can't read is
    // skipped) as Qt asks for it: substituted by the configuration and the
    // defaults, then matched. Once only; nothing after settle().
    void matchAhead(const QByteArray& record);

    // The routed calls. A substitution for matching of a pattern matched
    // ahead makes the pattern what the configuration made of it then (when
    // its values can be given back with their bindings; otherwise the
    // configuration substitutes it again); a match of a pattern matched
    // ahead gets a copy of that answer. While recording, a pattern
    // substituted for matching and then matched on the same thread is
    // recorded as it was before the substitution (the first kMaxPatterns,
    // each once).
    FcBool substitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind);
    FcPattern* match(FcConfig* config, FcPattern* pattern, FcResult* result);

    // Ends the answers ahead and the recording: every later call goes
    // straight to fontconfig. Returns the record (empty when matchAhead()
    // never ran).
    QByteArray settle();

    // How many substitutions and matches were answered ahead (for tests).
    int substitutedAhead() const;
    int answeredAhead() const;

private:
    struct Answer {
        FcConfig* config;
        QByteArray name;         // the line it came from
        FcPattern* before;       // as read
        FcPattern* substituted;  // by the configuration; null when it can't be given back
        FcBool substitutedOk;
        FcPattern* pattern;  // with the defaults too, as matched
        FcPattern* match;    // may be null
        FcResult result;
    };
    struct Pending {
        std::thread::id thread;
        FcPattern* pattern;
        QByteArray before;
    };

    FcConfig* configOrCurrent(FcConfig* config) const;
    // Makes `target` hold `source`'s objects and values, with their
    // bindings (only strong and weak ones can be given).
    void copyInto(FcPattern* target, const FcPattern* source) const;
    void destroy(const Answer& a) const;

    enum class Stage { Idle, On, Settled };

    const FontconfigCalls m_fc;
    mutable std::mutex m_mutex;
    Stage m_stage = Stage::Idle;
    // Mirrors m_stage == Stage::On, read without the lock by every call.
    std::atomic<bool> m_on{false};
    std::vector<Answer> m_answers;
    std::vector<Pending> m_pending;
    QList<QByteArray> m_recorded;
    int m_substitutedAhead = 0;
    int m_answeredAhead = 0;
};

// The window's own memo: what the routes use (null when fontconfig lacks a
// call it needs; the routes then go to fontconfig's own functions).
FontMatchMemo* sharedFontMatches();

// Reads the last start's record and matches it ahead on a thread of its own
// (waited for when this goes). Made once, right after the application
// object, by a run that shows the window.
class FontMatchesAhead {
public:
    FontMatchesAhead();

private:
    WorkAhead m_work;
};

// Ends the answers ahead (see FontMatchMemo::settle()), also when the
// thread of FontMatchesAhead hasn't begun them yet (it then begins nothing).
// With `keep`, what was recorded is stored for the next start when it
// differs from the record read.
void settleFontMatches(bool keep);

// The file holding the record: "first-paint-fonts" in the
// application-support folder.
QString fontRecordFile();

// The record file is a few hundred bytes; anything larger isn't ours.
inline constexpr qint64 kFontRecordMaxBytes = 64 * 1024;

}  // namespace korvane::platform

#include "platform/FontMatchesAhead.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/PrivateFiles.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace korvane::platform {

namespace {
template <class F>
bool take(void* handle, const char* name, F& into)
{
    into = reinterpret_cast<F>(dlsym(handle, name));
    return into != nullptr;
}

bool sameValue(const FontconfigCalls& fc, const FcValue& a, const FcValue& b)
{
    if (a.type != b.type)
        return false;
    if (a.type == FcTypeString)
        return std::strcmp(reinterpret_cast<const char*>(a.u.s), reinterpret_cast<const char*>(b.u.s)) == 0;
    return fc.valueEqual(a, b);
}

QByteArray nameOf(const FontconfigCalls& fc, FcPattern* pattern)
{
    FcChar8* name = fc.nameUnparse(pattern);
    if (!name)
        return {};
    QByteArray out(reinterpret_cast<const char*>(name));
    fc.strFree(name);
    return out;
}

// What the window's run read and whether it matched ahead.
struct AheadState {
    std::mutex mutex;
    QByteArray read;
};

AheadState& aheadState()
{
    static AheadState state;
    return state;
}
}  // namespace

std::optional<FontconfigCalls> FontconfigCalls::from(void* handle)
{
    FontconfigCalls c;
    if (!handle)
        return std::nullopt;
    const bool all = take(handle, "FcNameParse", c.nameParse) && take(handle, "FcNameUnparse", c.nameUnparse)
        && take(handle, "FcStrFree", c.strFree) && take(handle, "FcConfigSubstitute", c.configSubstitute)
        && take(handle, "FcDefaultSubstitute", c.defaultSubstitute) && take(handle, "FcFontMatch", c.fontMatch)
        && take(handle, "FcPatternCreate", c.create) && take(handle, "FcPatternDuplicate", c.duplicate)
        && take(handle, "FcPatternDestroy", c.destroy) && take(handle, "FcPatternAdd", c.add)
        && take(handle, "FcPatternAddWeak", c.addWeak) && take(handle, "FcPatternDel", c.remove)
        && take(handle, "FcPatternObjectCount", c.objectCount) && take(handle, "FcPatternIterStart", c.iterStart)
        && take(handle, "FcPatternIterNext", c.iterNext) && take(handle, "FcPatternIterGetObject", c.iterObject)
        && take(handle, "FcPatternIterValueCount", c.iterValueCount)
        && take(handle, "FcPatternIterGetValue", c.iterValue)
        && take(handle, "FcPatternGetWithBinding", c.valueWithBinding) && take(handle, "FcValueEqual", c.valueEqual)
        && take(handle, "FcConfigGetCurrent", c.currentConfig);
    if (!all)
        return std::nullopt;
    return c;
}

const FontconfigCalls* FontconfigCalls::system()
{
    // Looked up in the library itself (and what it brings), so the answer is
    // fontconfig's own function even where another library routes its name.
    static const std::optional<FontconfigCalls> calls = from(dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL));
    return calls ? &*calls : nullptr;
}

namespace {
// Whether value `i` of `object` is the same in both, with its binding, or
// missing from both.
bool sameValueAt(const FontconfigCalls& fc, const FcPattern* a, const FcPattern* b, const char* object, int i)
{
    FcValue va{};
    FcValue vb{};
    FcValueBinding ba{};
    FcValueBinding bb{};
    const FcResult found = fc.valueWithBinding(a, object, i, &va, &ba);
    if (found != fc.valueWithBinding(b, object, i, &vb, &bb))
        return false;
    return found != FcResultMatch || (ba == bb && sameValue(fc, va, vb));
}
}  // namespace

bool samePattern(const FontconfigCalls& fc, const FcPattern* a, const FcPattern* b)
{
    if (a == b)
        return true;
    if (!a || !b || fc.objectCount(a) != fc.objectCount(b))
        return false;
    if (fc.objectCount(a) == 0)
        return true;
    // First what fonts asked for differ in: substituted patterns share a
    // long family list, which the full comparison below walks value by value.
    for (const char* object : {FC_PIXEL_SIZE, FC_FILE, FC_FAMILY})
        if (!sameValueAt(fc, a, b, object, 0))
            return false;
    FcPatternIter it;
    fc.iterStart(a, &it);
    do {
        const char* object = fc.iterObject(a, &it);
        // One past the last value too: `b` must have no more of them.
        for (int i = 0; i <= fc.iterValueCount(a, &it); ++i)
            if (!sameValueAt(fc, a, b, object, i))
                return false;
    } while (fc.iterNext(a, &it));
    return true;
}

FontMatchMemo::FontMatchMemo(const FontconfigCalls& fc) : m_fc(fc) {}

FontMatchMemo::~FontMatchMemo()
{
    settle();
}

FcConfig* FontMatchMemo::configOrCurrent(FcConfig* config) const
{
    return config ? config : m_fc.currentConfig();
}

void FontMatchMemo::copyInto(FcPattern* target, const FcPattern* source) const
{
    std::vector<const char*> objects;
    FcPatternIter it;
    if (m_fc.objectCount(target) > 0) {
        m_fc.iterStart(target, &it);
        do
            objects.push_back(m_fc.iterObject(target, &it));
        while (m_fc.iterNext(target, &it));
    }
    // The object names are fontconfig's own, which outlive the elements.
    for (const char* object : objects)
        m_fc.remove(target, object);
    if (m_fc.objectCount(source) == 0)
        return;
    m_fc.iterStart(source, &it);
    do {
        const char* object = m_fc.iterObject(source, &it);
        const int count = m_fc.iterValueCount(source, &it);
        for (int i = 0; i < count; ++i) {
            FcValue v{};
            FcValueBinding b{};
            if (m_fc.iterValue(source, &it, i, &v, &b) != FcResultMatch)
                continue;
            if (b == FcValueBindingWeak)
                m_fc.addWeak(target, object, v, FcTrue);
            else
                m_fc.add(target, object, v, FcTrue);
        }
    } while (m_fc.iterNext(source, &it));
}

void FontMatchMemo::destroy(const Answer& a) const
{
    for (FcPattern* p : {a.before, a.substituted, a.pattern, a.match})
        if (p)
            m_fc.destroy(p);
}

void FontMatchMemo::matchAhead(const QByteArray& record)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stage != Stage::Idle)
            return;
        m_stage = Stage::On;
        m_on.store(true, std::memory_order_release);
    }
    int taken = 0;
    for (const QByteArray& line : record.split('\n')) {
        if (taken == kMaxPatterns)
            break;
        // A zero byte would end the name early: such a line isn't one of ours.
        if (line.isEmpty() || line.contains('\0'))
            continue;
        FcPattern* before = m_fc.nameParse(reinterpret_cast<const FcChar8*>(line.constData()));
        if (!before)
            continue;
        ++taken;
        // As Qt asks for a font's rendering settings: the configuration's
        // substitutions, the defaults, then the match, against the
        // configuration in use now (an answer is only given for that one).
        Answer a{m_fc.currentConfig(), line, before, m_fc.duplicate(before), FcFalse, nullptr, nullptr, FcResultNoMatch};
        a.substitutedOk = m_fc.configSubstitute(a.config, a.substituted, FcMatchPattern);
        a.pattern = m_fc.duplicate(a.substituted);
        m_fc.defaultSubstitute(a.pattern);
        a.match = m_fc.fontMatch(a.config, a.pattern, &a.result);
        // Only strong and weak bindings can be given back through
        // fontconfig's calls: a pattern holding any other is substituted
        // again when asked.
        FcPattern* copy = m_fc.create();
        copyInto(copy, a.substituted);
        if (!samePattern(m_fc, copy, a.substituted)) {
            m_fc.destroy(a.substituted);
            a.substituted = nullptr;
        }
        m_fc.destroy(copy);
        std::unique_lock lock(m_mutex);
        if (m_stage != Stage::On) {
            lock.unlock();
            destroy(a);
            return;
        }
        m_answers.push_back(a);
    }
}

FcBool FontMatchMemo::substitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind)
{
    if (kind == FcMatchPattern && pattern && m_on.load(std::memory_order_acquire)) {
        const std::thread::id me = std::this_thread::get_id();
        std::unique_lock lock(m_mutex);
        if (m_stage == Stage::On) {
            std::erase_if(m_pending, [me](const Pending& p) { return p.thread == me; });
            FcConfig* asked = configOrCurrent(config);
            bool named = false;
            for (const Answer& a : m_answers) {
                if (a.config != asked || !samePattern(m_fc, a.before, pattern))
                    continue;
                m_pending.push_back({me, pattern, a.name});
                named = true;
                if (!a.substituted)
                    break;
                copyInto(pattern, a.substituted);
                ++m_substitutedAhead;
                return a.substitutedOk;
            }
            if (!named) {
                // Named before the substitution changes it (outside the
                // lock: other threads' fonts needn't wait on it), and only
                // when the name reads back as this very pattern (fontconfig
                // writes numbers with six digits: 13.333333 comes back as
                // 13.3333, which would never be answered).
                lock.unlock();
                const QByteArray before = nameOf(m_fc, pattern);
                FcPattern* back = before.isEmpty()
                    ? nullptr
                    : m_fc.nameParse(reinterpret_cast<const FcChar8*>(before.constData()));
                const bool readsBack = back && samePattern(m_fc, back, pattern);
                if (back)
                    m_fc.destroy(back);
                lock.lock();
                if (m_stage == Stage::On && readsBack)
                    m_pending.push_back({me, pattern, before});
            }
        }
    }
    return m_fc.configSubstitute(config, pattern, kind);
}

FcPattern* FontMatchMemo::match(FcConfig* config, FcPattern* pattern, FcResult* result)
{
    if (pattern && m_on.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_mutex);
        if (m_stage == Stage::On) {
            const std::thread::id me = std::this_thread::get_id();
            const auto pending =
                std::find_if(m_pending.begin(), m_pending.end(), [me](const Pending& p) { return p.thread == me; });
            if (pending != m_pending.end()) {
                if (pending->pattern == pattern && !m_recorded.contains(pending->before)
                    && m_recorded.size() < kMaxPatterns)
                    m_recorded.append(pending->before);
                m_pending.erase(pending);
            }
            FcConfig* asked = configOrCurrent(config);
            for (const Answer& a : m_answers) {
                if (a.config != asked || !samePattern(m_fc, a.pattern, pattern))
                    continue;
                ++m_answeredAhead;
                if (result)
                    *result = a.result;
                return a.match ? m_fc.duplicate(a.match) : nullptr;
            }
        }
    }
    return m_fc.fontMatch(config, pattern, result);
}

QByteArray FontMatchMemo::settle()
{
    std::vector<Answer> answers;
    QList<QByteArray> recorded;
    {
        std::lock_guard lock(m_mutex);
        const bool wasOn = m_stage == Stage::On;
        m_stage = Stage::Settled;
        m_on.store(false, std::memory_order_release);
        if (!wasOn)
            return {};
        answers.swap(m_answers);
        recorded.swap(m_recorded);
        m_pending.clear();
    }
    for (const Answer& a : answers)
        destroy(a);
    if (recorded.isEmpty())
        return {};
    return recorded.join('\n') + '\n';
}

int FontMatchMemo::substitutedAhead() const
{
    std::lock_guard lock(m_mutex);
    return m_substitutedAhead;
}

int FontMatchMemo::answeredAhead() const
{
    std::lock_guard lock(m_mutex);
    return m_answeredAhead;
}

FontMatchMemo* sharedFontMatches()
{
    // Never destroyed: the routes can be called until the process ends.
    static FontMatchMemo* memo = [] {
        const FontconfigCalls* fc = FontconfigCalls::system();
        return fc ? new FontMatchMemo(*fc) : nullptr;
    }();
    return memo;
}

QString fontRecordFile()
{
    return AppPaths::appSupportDir() + QStringLiteral("/first-paint-fonts");
}

FontMatchesAhead::FontMatchesAhead()
    : m_work([] {
          FontMatchMemo* memo = sharedFontMatches();
          if (!memo)
              return;
          // A missing or refused file (a link, a pipe, something huge) is
          // an empty list: this start records what it asks for.
          const CheckedRead read = readCheckedFile(fontRecordFile(), kFontRecordMaxBytes);
          {
              std::lock_guard lock(aheadState().mutex);
              aheadState().read = read.ok() ? read.data : QByteArray();
          }
          memo->matchAhead(read.ok() ? read.data : QByteArray());
      })
{
}

void settleFontMatches(bool keep)
{
    FontMatchMemo* memo = sharedFontMatches();
    if (!memo)
        return;
    // Settled also when the thread hasn't begun: it then begins nothing.
    // A record means it had read the file first.
    const QByteArray record = memo->settle();
    if (!keep || record.isEmpty())
        return;
    QByteArray read;
    {
        std::lock_guard lock(aheadState().mutex);
        read = aheadState().read;
    }
    if (record != read)
        replacePrivateFile(fontRecordFile(), record);
}

}  // namespace korvane::platform

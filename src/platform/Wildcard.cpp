/*
 * Matches names against shell wildcards by two routes that are meant to agree. The free functions
 * hand everything to the system's fnmatch. WildcardPattern sorts its pattern once, when built, and
 * then picks a route per text: a small matcher here for plain ASCII, fnmatch for the rest.
 */
#include "platform/Wildcard.h"

#include <fnmatch.h>
#include <string>

namespace korvane::platform {

bool wildcardMatch(const QString& pattern, const QString& name)
{
    return fnmatch(pattern.toUtf8().constData(), name.toUtf8().constData(), 0) == 0;
}

bool wildcardMatchBytes(const char* pattern, const char* text, bool ignoreCase)
{
    // Any non-zero result, an fnmatch error included, counts as no match.
    return fnmatch(pattern, text, ignoreCase ? FNM_CASEFOLD : 0) == 0;
}

namespace {

char wildcardFoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool wildcardAllAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// "*" and "?" over ASCII bytes, remembering only the last star: a later star
// makes earlier choices final, so one step back is always enough.
bool wildcardDirectMatch(std::string_view pat, std::string_view text, bool fold)
{
    // `pat` must already be folded when `fold` is set, since only the text is folded here. With
    // "*ab" on "aab", the star first takes nothing, "b" fails against the second "a", so the star
    // takes one byte and "ab" then matches.
    size_t p = 0;
    size_t t = 0;
    size_t starP = std::string_view::npos;
    size_t starT = 0;
    while (t < text.size()) {
        if (p < pat.size() && pat[p] == '*') {
            starP = ++p;
            starT = t;
        } else if (p < pat.size() && (pat[p] == '?' || pat[p] == (fold ? wildcardFoldAscii(text[t]) : text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a**" still matches "a".
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

}  // namespace

WildcardPattern::WildcardPattern(QByteArray pattern, bool ignoreCase)
    : m_pattern(std::move(pattern)), m_ignoreCase(ignoreCase)
{
    // fnmatch stops at a NUL, so patterns holding one go there to keep the same answer.
    m_direct = !m_pattern.contains('\0');
    for (const char c : m_pattern)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '[' || c == '\\')
            m_direct = false;
    m_folded = m_pattern;
    if (ignoreCase)
        for (char& c : m_folded)
            c = wildcardFoldAscii(c);
}

bool WildcardPattern::matches(std::string_view text) const
{
    if (m_direct && wildcardAllAscii(text) && text.find('\0') == std::string_view::npos)
        return wildcardDirectMatch(std::string_view(m_folded.constData(), size_t(m_folded.size())), text,
                                   m_ignoreCase);
    const std::string terminated(text);
    return wildcardMatchBytes(m_pattern.constData(), terminated.c_str(), m_ignoreCase);
}

}  // namespace korvane::platform

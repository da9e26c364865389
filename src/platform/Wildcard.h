#pragma once
// The system's shell-wildcard matching of one name: "*", "?", bracket sets
// and backslash escapes, case-sensitive, "*" also matching a leading ".".
#include <QByteArray>
#include <QString>
#include <string_view>

namespace korvane::platform {

bool wildcardMatch(const QString& pattern, const QString& name);

// The same on NUL-terminated bytes; `ignoreCase` folds letter case. With no
// special treatment of "/", so "*" also matches across folder levels.
bool wildcardMatchBytes(const char* pattern, const char* text, bool ignoreCase);

// One pattern matched against many texts (a walk over a whole tree), with the
// same answers as wildcardMatchBytes. Patterns made only of ASCII letters,
// "*" and "?" are matched here directly on ASCII texts; anything else (bracket
// sets, escapes, non-ASCII bytes in either) goes to the system's matcher, so
// multibyte characters and locale case folding keep their meaning.
class WildcardPattern {
public:
    WildcardPattern(QByteArray pattern, bool ignoreCase);
    bool matches(std::string_view text) const;

private:
    QByteArray m_pattern;
    QByteArray m_folded;  // lower-cased when ignoring case, for the direct path
    bool m_ignoreCase = false;
    bool m_direct = false;
};

}  // namespace korvane::platform

/*
 * Maps each failure kind to its sentence, passing the given text through for a failed export.
 */
#include "model/shrink/ShrinkFailure.h"

namespace korvane::Shrinker {

Failure::Failure(Kind k, const QString& text) : m_kind(k), m_text(text)
{
    // Stored because what() returns a raw pointer, which must stay valid as long as this object.
    // message() reads m_kind and m_text, so both must be set first.
    m_what = message().toUtf8();
}

QString Failure::message() const
{
    switch (m_kind) {
    case Kind::ExportFailed:
        return m_text;
    case Kind::CantRead:
        return QStringLiteral("Korvane couldn't open it.");
    case Kind::NoGain:
        return QStringLiteral("It's already about as small as it gets, so it was left as it was.");
    case Kind::Mismatch:
        return QStringLiteral("The new copy didn't match the original, so the original was kept.");
    case Kind::OnlineOnly:
        return QStringLiteral("It's online-only now, so it takes no space on this computer.");
    }
    return m_text;
}

const char* Failure::what() const noexcept
{
    return m_what.constData();
}

}  // namespace korvane::Shrinker

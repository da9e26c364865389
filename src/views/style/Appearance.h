#pragma once
// The person's choice between the desktop's light or dark setting and a
// fixed light or dark look for the whole application, stored in the user
// defaults under "appearance" and applied to the application at once.
// The application applies the stored choice when it has finished launching;
// from then on only a write of current() changes the look.
//
// Main thread only; apply() needs the application object.
#include "platform/ColorSchemeWatcher.h"

#include <QString>
#include <functional>
#include <optional>

namespace korvane {

class Appearance {
public:
    enum class Choice { System, Light, Dark };
    using Scheme = ColorSchemeWatcher::Scheme;

    static QString rawValue(Choice c);
    static std::optional<Choice> fromRaw(const QString& raw);

    // The stored choice; System when nothing or an unknown string is stored.
    static Choice current();
    // Stores the choice (every time, also the same one) and applies it.
    static void setCurrent(Choice c);
    // System follows the desktop (and its later changes); Light and Dark fix the look.
    static void apply(Choice c);

    // The look a choice gives with the desktop's current preference.
    static Scheme schemeFor(Choice c);
    // The look applied last (none before the first apply()).
    static std::optional<Scheme> applied();

    // How a look reaches the widgets. The default sets a light or dark
    // application palette; the style layer installs its own.
    static void setApplier(std::function<void(Scheme)> applier);
};

}  // namespace korvane

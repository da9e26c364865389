/*
 * Fetches the table registered as "player" through the platform's module loader.
 */
#include "views/shrink/PlayerModule.h"

#include "platform/Module.h"

namespace korvane {

const PlayerTable& playerModule()
{
    return platform::moduleTable<PlayerTable>("player");
}

}  // namespace korvane

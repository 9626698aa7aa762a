// The game's six particle effects, as glowgen writes them into the data set, with the way the
// game shows each one (speed, place, scale) and how long it may take to end.
#pragma once

#include "glow_writer.h"

#include <string>
#include <vector>

namespace GlowTools {

struct GameEffect {
    std::string fileName;     // in the root of data.zip
    std::string templateName; // template 0
    File file;
    float speed;              // effect seconds per game update
    float x, y, scale;        // where the game places it (scale applies to positions too)
    int maxUpdates;           // updates until it ends; 0 = never ends
};

std::vector<GameEffect> GameEffects();

} // namespace GlowTools

// The game's three songs, composed from synthesised instruments: "menu.xm" (calm), "normal.xm"
// (each level) and "paranoy.xm" (once the score passes 50). Each loops forever.
#pragma once

#include "xm_writer.h"

namespace xmw {

Module MenuSong();
Module NormalSong();
Module ParanoySong();

}  // namespace xmw

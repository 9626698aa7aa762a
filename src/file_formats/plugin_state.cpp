/*
 * A function-local static built on first call and shared by every caller.
 */
#include "plugin_state.h"

FileFormatsState& PluginState() {
  static FileFormatsState state;
  return state;
}

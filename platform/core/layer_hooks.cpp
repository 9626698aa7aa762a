#include "layer_hooks.h"

#include <dlfcn.h>

void* FindLayerFunction(const char* name) {
  if (void* function = dlsym(RTLD_DEFAULT, name)) return function;
  // Plugins are loaded RTLD_LOCAL, and so are the layers they bring in; ask the layer itself.
  void* layer = dlopen("libkvr_d3d9.so", RTLD_NOW | RTLD_NOLOAD);
  if (!layer) return nullptr;
  void* function = dlsym(layer, name);
  dlclose(layer);  // drops only the reference NOLOAD added
  return function;
}

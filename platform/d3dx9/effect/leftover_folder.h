// Earlier builds of this layer kept compiled shaders in the user's cache folder, in
// $XDG_CACHE_HOME/kvr_d3dx9/ (else ~/.cache/kvr_d3dx9/), one folder per build. Nothing reads
// them any more, so the first effect creation of a process removes that folder.
#pragma once

namespace kvr::dx {

// Removes the kvr_d3dx9 folder of the cache folder and everything in it, once per process (later
// calls do nothing). Only folders are opened, never following a link: a link, a pipe or any other
// entry is unlinked, not opened (a link at the folder's name goes, not its target). Only folders
// on the mount of the kvr_d3dx9 folder are entered: a mount point in it (a bind mount of a folder
// of the same file system included) keeps all it holds. Errors are ignored; a line on stderr
// names the folder and counts the entries that went.
void RemoveLeftoverFolder();

}  // namespace kvr::dx

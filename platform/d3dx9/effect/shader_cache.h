// The compiled shader objects kept on disk between processes, so that a program that creates
// the same effects again skips glslang and SPIRV-Cross (most of an effect's creation time, and
// glslang's built-in tables on the first one). Entries live in
// $XDG_CACHE_HOME/kvr_d3dx9/<build>/ (else ~/.cache/...), where <build> names this library's file
// and SPIRV-Cross's (size and modification time), so a rebuilt or upgraded compiler never reads
// another's output; when a new build's folder is made, those of builds that have stored nothing
// for a week are removed. An entry holds
// its whole key and a checksum and is read as hostile input: anything that does not match exactly
// is ignored and the shader compiled again, so results never depend on the cache.
// KVR_D3DX9_NO_SHADER_CACHE=1 turns it off.
#pragma once

#include "effect/hlsl_compiler.h"

#include <string>

namespace kvr::dx {

// The shader stored under `key`, when a sound entry exists.
bool LoadCachedShader(const std::string& key, CompiledShader* out);
// Stores `shader` under `key`; a failure to write leaves no entry behind and is not reported.
void StoreCachedShader(const std::string& key, const CompiledShader& shader);

// An entry's bytes and their reading (the parts that touch no file, for tests).
std::string EncodeCachedShader(const std::string& key, const CompiledShader& shader);
bool DecodeCachedShader(const std::string& bytes, const std::string& key, CompiledShader* out);

}  // namespace kvr::dx

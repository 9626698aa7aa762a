#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a bounded time on its seed corpus:
# the file formats plugin's samples that ff_fixtures writes; for the D3DX layer's images the small
# files of fuzz_seeds and the data set's pictures (flat variant), for its effect front end the
# renderer's effect sources, for the XM loader the songs and test corpus of xmgen, for the WAV
# reader the game's sound effects; then the glow library's effect target on the effects that
# glowgen writes and its image target on fuzz_image_seeds' images, and the KSC loader's on
# kscgen's scenes. A finding stops the script with the crashing
# input under $FUZZ_BUILD_DIR/findings/<target>/. Environment: FUZZ_SECONDS (per target, default 30),
# FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (build jobs, default nproc).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
# Debian's interpreter: python3-pil is installed for it (.ci/deps).
python=/usr/bin/python3
[ -x "$python" ] || python=python3

CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target ff_fixtures ff_fuzz_zip ff_fuzz_kmd ff_fuzz_kft ff_fuzz_kvg \
  d3dx9_fuzz_image d3dx9_fuzz_effect xm_fuzz_loader winmm_fuzz_wav fuzz_seeds xmgen

rm -rf "$build/seeds" "$build/work"
"$build/ff_fixtures/ff_fixtures" "$build/seeds"
mkdir -p "$build/seeds/image" "$build/seeds/effect" "$build/seeds/xm" "$build/seeds/wav"
"$build/fuzz_seeds" "$build/seeds/image"
"$python" "$root/tools/images/gen_images.py" --flat --out "$build/seeds/image" >/dev/null
rm -f "$build/seeds/image/flat_colours.txt"
cp "$root"/src/RenderSystemPlugin/effects/*.fx "$root"/src/RenderSystemPlugin/effects/*.fxh "$build/seeds/effect/"
"$build/xmgen" --corpus "$build/seeds/xm"
"$build/xmgen" "$build/seeds/xm"
"$python" "$root/tools/wavgen/wavgen.py" --out "$build/seeds/wav" >/dev/null

fuzz() {  # fuzz <name> <program> <seed folder>
  mkdir -p "$build/work/$1" "$build/findings/$1"
  echo "fuzzing $1 for ${seconds}s"
  "$2" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$1/" "$build/work/$1" "$3"
}
for target in zip kmd kft kvg; do
  fuzz "$target" "$build/ff_fuzz_$target" "$build/seeds/$target"
done
fuzz image "$build/d3dx9_fuzz_image" "$build/seeds/image"
fuzz effect "$build/d3dx9_fuzz_effect" "$build/seeds/effect"
fuzz xm "$build/xm_fuzz_loader" "$build/seeds/xm"
SDL_AUDIODRIVER=dummy fuzz wav "$build/winmm_fuzz_wav" "$build/seeds/wav"

# The glow library's targets live in the main tree behind KVR_GLOW_FUZZ; only they are built.
glow_build="$build/glow"
CC=clang CXX=clang++ cmake -S "$root" -B "$glow_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_GLOW_FUZZ=ON \
  -DKVR_KSC_FUZZ=ON >/dev/null
cmake --build "$glow_build" -j"${FUZZ_JOBS:-$(nproc)}" --target glowgen fuzz_glow fuzz_images fuzz_image_seeds
"$glow_build/bin/glowgen" --out "$build/seeds/glow"
"$glow_build/tests/fuzz_image_seeds" "$build/seeds/glow_images"
fuzz fuzz_glow "$glow_build/tests/fuzz_glow" "$build/seeds/glow"
fuzz fuzz_images "$glow_build/tests/fuzz_images" "$build/seeds/glow_images"

# The KSC loader's target, in the same tree behind KVR_KSC_FUZZ, seeded with kscgen's scenes.
cmake --build "$glow_build" -j"${FUZZ_JOBS:-$(nproc)}" --target kscgen fuzz_ksc
mkdir -p "$build/seeds/ksc"
for damage in none old-version bare-lf short-count bad-number long-line; do
  args=()
  [ "$damage" = none ] || args=(--damage "$damage")
  "$glow_build/bin/kscgen" --out "$build/seeds/ksc_$damage" "${args[@]}"
  cp "$build/seeds/ksc_$damage/scene.ksc" "$build/seeds/ksc/$damage.ksc"
done
fuzz fuzz_ksc "$glow_build/tests/fuzz_ksc" "$build/seeds/ksc"

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a bounded time on the seed corpus
# that ff_fixtures writes, then the glow library's targets on the effects that glowgen writes and the KSC loader's on
# kscgen's scenes. A finding stops the script with the crashing input under
# $FUZZ_BUILD_DIR/findings/<target>/. Environment: FUZZ_SECONDS (per target, default 30),
# FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (build jobs, default nproc).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}

CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target ff_fixtures ff_fuzz_zip ff_fuzz_kmd ff_fuzz_kft ff_fuzz_kvg

rm -rf "$build/seeds" "$build/work"
"$build/ff_fixtures/ff_fixtures" "$build/seeds"
for target in zip kmd kft kvg; do
  mkdir -p "$build/work/$target" "$build/findings/$target"
  echo "fuzzing $target for ${seconds}s"
  "$build/ff_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" "$build/work/$target" "$build/seeds/$target"
done

# The glow library's targets live in the main tree behind KVR_GLOW_FUZZ; only they are built.
glow_build="$build/glow"
CC=clang CXX=clang++ cmake -S "$root" -B "$glow_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_GLOW_FUZZ=ON \
  -DKVR_KSC_FUZZ=ON >/dev/null
cmake --build "$glow_build" -j"${FUZZ_JOBS:-$(nproc)}" --target glowgen fuzz_glow fuzz_images
mkdir -p "$build/seeds/glow"
"$glow_build/bin/glowgen" --out "$build/seeds/glow"
for target in fuzz_glow fuzz_images; do
  mkdir -p "$build/work/$target" "$build/findings/$target"
  echo "fuzzing $target for ${seconds}s"
  "$glow_build/tests/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" "$build/work/$target" "$build/seeds/glow"
done

# The KSC loader's target, in the same tree behind KVR_KSC_FUZZ, seeded with kscgen's scenes.
cmake --build "$glow_build" -j"${FUZZ_JOBS:-$(nproc)}" --target kscgen fuzz_ksc
mkdir -p "$build/seeds/ksc" "$build/work/fuzz_ksc" "$build/findings/fuzz_ksc"
for damage in none old-version bare-lf short-count bad-number long-line; do
  args=()
  [ "$damage" = none ] || args=(--damage "$damage")
  "$glow_build/bin/kscgen" --out "$build/seeds/ksc_$damage" "${args[@]}"
  cp "$build/seeds/ksc_$damage/scene.ksc" "$build/seeds/ksc/$damage.ksc"
done
echo "fuzzing fuzz_ksc for ${seconds}s"
"$glow_build/tests/fuzz_ksc" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$build/findings/fuzz_ksc/" "$build/work/fuzz_ksc" "$build/seeds/ksc"

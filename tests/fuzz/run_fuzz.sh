#!/usr/bin/env bash
# Builds the profile fuzz target with clang in a build directory of its own
# and runs it for a bounded time, keeping its corpus between runs.
#   run_fuzz.sh SOURCE_DIR BUILD_DIR CLANGXX SECONDS
# Exits 77 (skipped) when the compiler cannot build libFuzzer targets.
set -euo pipefail
src=$1 build=$2 cxx=$3 seconds=$4

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/p.cpp"
if ! "$cxx" -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "$cxx cannot build libFuzzer targets: fuzzing skipped"
  exit 77
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
fi
cmake --build "$build" --target profile_fuzz
mkdir -p "$build/corpus"
"$build/tests/fuzz/profile_fuzz" "$build/corpus" -dict="$src/tests/fuzz/profile.dict" \
  -max_total_time="$seconds" -max_len=8192 -timeout=10 -artifact_prefix="$build/" -print_final_stats=1

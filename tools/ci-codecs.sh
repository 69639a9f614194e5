#!/usr/bin/env bash
# Codec checks for CI: the codec test classes in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), then the codec fuzzer built with clang
# (build-fuzz) for a minute on a small seed corpus. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
ASAN_DIR=${FILOMAT_ASAN_DIR:-$ROOT/build-asan}
FUZZ_DIR=${FILOMAT_FUZZ_DIR:-$ROOT/build-fuzz}
FUZZ_SECONDS=${FILOMAT_FUZZ_SECONDS:-60}
JOBS=$(nproc)
((JOBS > 4)) && JOBS=4
TESTDATA=${FILOMAT_TESTDATA:-$ROOT/../shared/testdata}

echo "== codec tests under ASan+UBSan"
cmake -S "$ROOT" -B "$ASAN_DIR" -G Ninja -DFILOMAT_SANITIZE=ON >/dev/null
cmake --build "$ASAN_DIR" -j "$JOBS" --target test_image filomat-magick
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
# Qt and the system libraries it loads keep some allocations until exit; leaks are not checked.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for class in TestCodecs TestCodecWrite TestTiffDepths TestTiffSamples TestDamagedPages TestDrawnFormats TestCorpus; do
    "$ASAN_DIR/bin/test_image" -class "$class"
done

echo "== fuzzing PCX, DCX, TGA, GEM IMG and TIFF for ${FUZZ_SECONDS} s"
cmake -S "$ROOT" -B "$FUZZ_DIR" -G Ninja -DFILOMAT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$FUZZ_DIR" -j "$JOBS" --target fuzz_codecs
CORPUS=$FUZZ_DIR/corpus
mkdir -p "$CORPUS" "$FUZZ_DIR/artifacts"
cp "$ROOT"/tools/fuzz/seeds/* "$CORPUS"/
# The shared fixtures of these formats join the seeds when they are at hand.
for dir in pcx dcx tga tiff; do
    [ -d "$TESTDATA/$dir" ] || continue
    find "$TESTDATA/$dir" -type f -size -64k -exec cp {} "$CORPUS"/ \;
done
"$FUZZ_DIR/bin/fuzz_codecs" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$FUZZ_DIR/artifacts/" -print_final_stats=1 "$CORPUS"
echo "== codec checks passed"

#!/usr/bin/env bash
# Sets up, builds and runs Quibador 24600 on Debian 12.
#   ./run.sh demo   install dependencies, build Release, install the VST3 and LV2 bundles, render a demo song
#   ./run.sh test   install dependencies, build, run every test
#   ./run.sh fuzz [SECONDS] build the fuzz targets (clang 19, libFuzzer) and run each for SECONDS (300)
#   ./run.sh package        build Release and the Debian package quibador-24600_<version>_amd64.deb
#   ./run.sh package-test   the package, then install, use and remove it on a clean Debian 12 root
#   ./run.sh soak   the day of play in full: 24 hours of host time at 48 and 96 kHz (over half an hour)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${QUIBADOR_BUILD_DIR:-$ROOT/build}

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libxrender-dev libxcomposite-dev libgl-dev
    libpng-dev libjpeg-dev zlib1g-dev libjack-jackd2-dev
    libgtest-dev fontconfig-config fonts-dejavu-core
    python3
    ableton-link-dev # the Standalone joins Link sessions (header-only, with standalone asio)
)
# What the tests drive the plug-in with: an LV2 host library, LV2 tools, JACK and jalv, a virtual display;
# what remakes the face layers and the intro clip, to check that they regenerate alike; Ardour, the Linux
# DAW, headless, with numpy to analyse what it recorded; Qtractor, a sequencer with LV2 instruments, under
# the virtual display, to play the LV2 following JACK's transport; clang 19 with its RealtimeSanitizer runtime for the
# real-time test, and its libFuzzer for the fuzz targets; Mesa's software OpenGL, to check the editor under a virtual display; and midicsv and
# fluidsynth with a small General MIDI SoundFont, to read back and play the MIDI files the plug-in exports;
# clang-format, which checks that our sources keep the house style (.clang-format); appstream, which
# validates the package's AppStream description; LinkHut, a real Link peer for the Standalone's Link check
# (in a network namespace of its own, set up with iproute2's `ip`).
TEST_PACKAGES=(
    liblilv-dev lv2-dev serdi sordi lilv-utils jackd2 jalv xvfb xauth xdotool x11-apps sox
    librsvg2-bin espeak-ng libsox-fmt-base libgl1-mesa-dri
    ardour python3-numpy qtractor
    clang-19 libclang-rt-19-dev
    midicsv fluidsynth timgm6mb-soundfont
    clang-format
    appstream
    ableton-link-utils iproute2
)

# What makes the Debian package: dpkg-shlibdeps computes its dependencies (CPack needs `file` to find the
# binaries), help2man writes the tools' manual pages, rsvg-convert draws the icon.
PACKAGE_PACKAGES=(dpkg-dev file help2man librsvg2-bin)
# What checks it: lintian, and debootstrap for the clean root it is installed on.
PACKAGE_TEST_PACKAGES=(lintian debootstrap)

install_dependencies() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "== installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

export CCACHE_BASEDIR=$ROOT CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime

configure() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

# The fuzz targets' build (clang 19, libFuzzer, ASan + UBSan); only they are built there.
fuzz_build() {
    configure "$BUILD-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBADOR_TESTS=OFF -DQUIBADOR_FUZZ=ON -DQUIBADOR_WERROR=ON \
        -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
        ${QUIBADOR_FUZZ_SEGUNDOS:+-DQUIBADOR_FUZZ_SEGUNDOS=$QUIBADOR_FUZZ_SEGUNDOS}
    cmake --build "$BUILD-fuzz" -j2 --target quibador_fuzz
}

case "${1:-}" in
demo)
    install_dependencies "${PACKAGES[@]}"
    configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUIBADOR_TESTS=OFF
    cmake --build "$BUILD" -j2 --target Quibador_VST3 Quibador_LV2 Quibador_Standalone quibador-render
    artefacts=$BUILD/Quibador_artefacts/Release
    mkdir -p "$HOME/.vst3" "$HOME/.lv2"
    rm -rf "$HOME/.vst3/Quibador 24600.vst3" "$HOME/.lv2/Quibador 24600.lv2"
    cp -r "$artefacts/VST3/Quibador 24600.vst3" "$HOME/.vst3/"
    cp -r "$artefacts/LV2/Quibador 24600.lv2" "$HOME/.lv2/"
    echo "== installed VST3: $HOME/.vst3/Quibador 24600.vst3"
    echo "== installed LV2:  $HOME/.lv2/Quibador 24600.lv2"
    echo "== standalone:     $artefacts/Standalone/Quibador 24600"
    "$BUILD/quibador-render" --program 1 --pull --arrangement song --out "$ROOT/quibador-demo.wav"
    echo "== demo song: $ROOT/quibador-demo.wav"
    ;;
test)
    install_dependencies "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    echo "== house style (clang-format)"
    find source tests bench tools -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run --Werror
    configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUIBADOR_TESTS=ON -DQUIBADOR_BENCH=ON -DQUIBADOR_WERROR=ON
    cmake --build "$BUILD" -j2
    ctest --test-dir "$BUILD" --output-on-failure -j2
    # The unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer, then ThreadSanitizer.
    for san in address,undefined thread; do
        dir=$BUILD-${san%%,*}
        echo "== tests under -fsanitize=$san ($dir)"
        configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBADOR_TESTS=ON -DQUIBADOR_SANITIZE=$san -DQUIBADOR_WERROR=ON
        cmake --build "$dir" -j2 --target quibador_core_tests quibador_plugin_tests
        # ThreadSanitizer has nothing to find in the long renders that run on one thread only (every rate and
        # block cut, sample by sample against runs); they take minutes under it and run in the other stages.
        excluir=()
        [ "$san" = thread ] && excluir=(-E 'LeftHand\.ChordTakesOverAtTheExpectedSampleAtEveryRateAndBlockCut|FastMath\.RunsGiveTheBitsOfSampleBySample|FastMath\.EverySongSoundsLikeTheExactOneAndDecidesTheSame|NoteList\.TheSequencerAloneReportsTheSameNotesAsThePlayingEngine|Robustness\.EveryRateBlockSizeAndBus|RenderTool\.AutomaticTailEndsOnTheStoppedMachinesFloor')
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1 \
            ctest --test-dir "$dir" --output-on-failure -j2 "${excluir[@]}"
    done
    # The real-time test again, built with clang 19 and run under its RealtimeSanitizer (only that test).
    dir=$BUILD-rtsan
    echo "== real-time test under RealtimeSanitizer ($dir)"
    configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBADOR_TESTS=ON -DQUIBADOR_RTSAN=ON -DQUIBADOR_WERROR=ON \
        -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19
    cmake --build "$dir" -j2 --target quibador_realtime_tests
    ctest --test-dir "$dir" --output-on-failure -j2
    # Every fuzz target for a short while (tests/fuzz: libFuzzer with ASan + UBSan, a build of its own).
    fuzz_build
    echo "== fuzz targets, ${QUIBADOR_FUZZ_SEGUNDOS:-25} s each ($BUILD-fuzz)"
    ctest --test-dir "$BUILD-fuzz" --output-on-failure -j2
    ;;
fuzz)
    install_dependencies "${PACKAGES[@]}" clang-19 libclang-rt-19-dev
    fuzz_build
    segundos=${2:-300}
    falhas=0
    for bin in "$BUILD-fuzz"/tests/fuzz/quibador_fuzz_*; do
        bash "$ROOT/tests/fuzz/fuzz.sh" "$bin" "${bin##*/quibador_fuzz_}" "$segundos" "$BUILD-fuzz/tests/fuzz/trabalho" || falhas=$((falhas + 1))
    done
    [ "$falhas" -eq 0 ] || { echo "== $falhas fuzz target(s) found a fault" >&2; exit 1; }
    ;;
soak)
    install_dependencies "${PACKAGES[@]}"
    configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUIBADOR_TESTS=ON -DQUIBADOR_BENCH=ON -DQUIBADOR_WERROR=ON
    cmake --build "$BUILD" -j2 --target quibador_plugin_tests
    QUIBADOR_HORAS=${QUIBADOR_HORAS:-24} "$BUILD/tests/quibador_plugin_tests" --gtest_filter='DayOfPlay.*'
    ;;
package | package-test)
    if [ "$1" = package ]; then
        install_dependencies "${PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
        configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUIBADOR_TESTS=OFF
    else
        install_dependencies "${PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${PACKAGE_TEST_PACKAGES[@]}"
        configure "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUIBADOR_TESTS=ON
    fi
    cmake --build "$BUILD" -j2 --target Quibador_VST3 Quibador_LV2 Quibador_Standalone quibador-render \
        quibador-snapshot quibador_pacote
    rm -f "$BUILD"/quibador-24600_*.deb "$ROOT"/quibador-24600_*.deb
    (cd "$BUILD" && cpack -G DEB > cpack.log 2>&1) || { cat "$BUILD/cpack.log"; exit 1; }
    mv "$BUILD"/quibador-24600_*_amd64.deb "$ROOT/"
    deb=$(ls "$ROOT"/quibador-24600_*_amd64.deb)
    echo "== package: $deb"
    dpkg-deb -f "$deb" Version Depends | sed 's/^/   /'
    if [ "$1" = package-test ]; then
        cmake --build "$BUILD" -j2 --target quibador_hosting_tests
        bash "$ROOT/tests/scripts/package_check.sh" "$deb" \
            "$BUILD/tests/quibador_hosting_tests_artefacts/Release/quibador_hosting_tests" "$(cat "$BUILD/pacote/lv2uri")"
    fi
    ;;
*)
    echo "usage: $0 demo|test|fuzz [SECONDS]|soak|package|package-test" >&2
    exit 2
    ;;
esac

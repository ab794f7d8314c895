#!/usr/bin/env bash
# Sets up, builds and runs Quibador 24600 on Debian 12.
#   ./run.sh demo   install dependencies, build Release, install the VST3 and LV2 bundles, render a demo song
#   ./run.sh test   install dependencies, build, run every test
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${QUIBADOR_BUILD_DIR:-$ROOT/build}

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libxrender-dev libxcomposite-dev libgl-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev fontconfig-config fonts-dejavu-core
)

install_dependencies() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "== installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

configure() {
    export CCACHE_BASEDIR=$ROOT CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

build() {
    cmake --build "$BUILD" -j2 --target "$@"
}

case "${1:-}" in
demo)
    install_dependencies
    configure -DQUIBADOR_TESTS=OFF
    build Quibador_VST3 Quibador_LV2 Quibador_Standalone quibador-render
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
    install_dependencies
    configure -DQUIBADOR_TESTS=ON
    build all
    ctest --test-dir "$BUILD" --output-on-failure -j2
    ;;
*)
    echo "usage: $0 demo|test" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# The Debian package on a clean Debian 12 system: lintian finds no errors or warnings; on a minimal
# Debian 12 root (debootstrap minbase, kept as a tarball in ~/.cache/quibador so that later runs start in
# seconds) `apt-get install ./<package>.deb` installs it with its dependencies; every program and plug-in
# finds its libraries; the tools run and report the package's version; lv2ls lists the plug-in; the VST3
# and LV2 bundles in /usr/lib load in the framework's hosting test; the Standalone starts under Xvfb from
# the desktop entry's command; and `apt-get remove` leaves none of the package's files behind.
#   usage (as root): package_check.sh PACKAGE.deb HOSTING_TESTS LV2_URI
set -euo pipefail
deb=$(realpath "$1")
hospedagem=$(realpath "$2")
uri=$3
aqui=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "package_check.sh: run as root (it builds a chroot)"; exit 1; }

echo "== lintian"
lintian --fail-on error,warning "$deb"
echo "lintian: no errors or warnings"

trabalho=$(mktemp -d)
raiz=$trabalho/raiz
# The root's /proc and /dev/shm are unmounted before anything is removed, and nothing is removed while
# they are still mounted.
limpar() {
    umount -l "$raiz/dev/shm" 2>/dev/null || true
    umount -l "$raiz/proc" 2>/dev/null || true
    if mountpoint -q "$raiz/proc" 2>/dev/null || mountpoint -q "$raiz/dev/shm" 2>/dev/null; then
        echo "package_check.sh: $raiz is still mounted; left in place"
    else
        rm -rf "$trabalho"
    fi
}
trap limpar EXIT
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quibador
base=$cache/bookworm-minbase.tar
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1=="deb"{print $2; exit}' /etc/apt/sources.list)
if [ ! -f "$base" ]; then
    echo "== a minimal Debian 12 root (debootstrap, once; kept in $base)"
    mkdir -p "$cache"
    debootstrap --variant=minbase bookworm "$raiz" "$mirror" > "$trabalho/debootstrap.log" 2>&1 \
        || { tail -5 "$trabalho/debootstrap.log"; exit 1; }
    tar -C "$raiz" -cf "$base.tmp" . && mv "$base.tmp" "$base"
else
    mkdir "$raiz"
    tar -C "$raiz" -xf "$base"
fi
cp /etc/resolv.conf "$raiz/etc/resolv.conf"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$raiz/etc/apt/sources.list.d/"
    rm -f "$raiz/etc/apt/sources.list"
fi
mkdir -p "$raiz/tmp/pacote"
cp "$deb" "$hospedagem" "$aqui/standalone_check.sh" "$aqui/shm_proprio.sh" "$aqui/tela_propria.sh" "$raiz/tmp/pacote/"

cat > "$raiz/tmp/pacote/dentro.sh" <<'DENTRO'
set -euo pipefail
cd /tmp/pacote
deb=$(ls ./quibador-24600_*.deb)
echo "== apt-get install $deb (on a minimal root)"
apt-get update -qq
apt-get install -y -qq "$deb" > apt.log 2>&1 || { cat apt.log; exit 1; }
versao=$(dpkg-query -W -f '${Version}' quibador-24600)
dpkg -L quibador-24600 > arquivos
echo "installed quibador-24600 $versao: $(grep -c . arquivos) paths"

echo "== every program and plug-in finds its libraries"
while IFS= read -r f; do
    [ -f "$f" ] && head -c 4 "$f" | grep -q 'ELF' || continue
    if ldd "$f" | grep 'not found'; then echo "missing libraries: $f"; exit 1; fi
    echo "ok: $f"
done < arquivos

echo "== the tools, from /usr/bin"
for ferramenta in quibador-render quibador-snapshot; do
    [ "$($ferramenta --version)" = "$ferramenta $versao" ] || { echo "$ferramenta --version: $($ferramenta --version)"; exit 1; }
done
quibador-render --bars 2 --tail 3 -o x.wav
# 2 bars at 120 BPM and the 3-second tail, 48 kHz, 24-bit stereo: 6 bytes a frame after a 44-byte header
[ "$(head -c 4 x.wav)" = "RIFF" ] && [ "$(stat -c %s x.wav)" -ge $(( (4 * 48000 + 3 * 48000) * 6 )) ] \
    || { echo "x.wav is not the render"; ls -l x.wav; exit 1; }
quibador-snapshot --bars 1 --time 1 -o editor.png
[ "$(head -c 4 editor.png | tail -c 3)" = "PNG" ] || { echo "editor.png is not a PNG"; exit 1; }
echo "rendered x.wav ($(stat -c %s x.wav) bytes) and editor.png"

echo "== what the remaining checks use: lilv-utils, Xvfb, xdotool"
apt-get install -y -qq --no-install-recommends lilv-utils xvfb xauth xdotool > apt-ferramentas.log 2>&1 \
    || { cat apt-ferramentas.log; exit 1; }

echo "== lv2ls"
lv2ls | tee lv2ls.txt
grep -Fxq "$URI" lv2ls.txt || { echo "lv2ls does not list $URI"; exit 1; }

grep -Fq "doap:revision \"$versao\"" "/usr/lib/lv2/Quibador 24600.lv2/dsp.ttl" \
    || { echo "the LV2 plug-in's doap:revision is not $versao"; exit 1; }

echo "== the installed bundles in the framework's hosting test"
QUIBADOR_VST3_BUNDLE="/usr/lib/vst3/Quibador 24600.vst3" QUIBADOR_LV2_BUNDLE="/usr/lib/lv2/Quibador 24600.lv2" \
    ./quibador_hosting_tests --gtest_brief=1

echo "== the Standalone from the desktop entry"
comando=$(sed -n 's/^Exec=//p' /usr/share/applications/quibador-24600.desktop)
[ "$(command -v "$comando")" = /usr/bin/quibador-24600 ] || { echo "Exec=$comando is not the installed Standalone"; exit 1; }
bash ./standalone_check.sh "$comando" "$versao"

echo "== apt-get remove"
apt-get remove -y -qq quibador-24600 > remove.log 2>&1 || { cat remove.log; exit 1; }
sobras=0
while IFS= read -r f; do
    [ "$f" = "/." ] && continue
    [ -e "$f" ] || [ -L "$f" ] || continue
    # a folder that another package also owns (/usr/bin, /usr/share/icons/hicolor/...) stays, as it should
    if [ -d "$f" ] && [ ! -L "$f" ] && dpkg -S "$f" > /dev/null 2>&1; then continue; fi
    echo "left behind: $f"
    sobras=1
done < arquivos
[ $sobras -eq 0 ] || exit 1
for pasta in "/usr/lib/vst3/Quibador 24600.vst3" "/usr/lib/lv2/Quibador 24600.lv2" /usr/share/doc/quibador-24600; do
    [ ! -e "$pasta" ] || { echo "left behind: $pasta"; exit 1; }
done
echo "removed: none of the package's $(grep -c . arquivos) paths is left"
DENTRO

# A process namespace of its own: whatever the checks leave running ends with it. (Not a mount namespace:
# inside a chroot, as on the fresh-machine check, its root cannot be made private.)
unshare --pid --fork bash -c '
    raiz=$1 uri=$2
    mount -t proc proc "$raiz/proc"
    mkdir -p "$raiz/dev/shm" && mount -t tmpfs tmpfs "$raiz/dev/shm"
    exec chroot "$raiz" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive URI="$uri" /bin/bash /tmp/pacote/dentro.sh' _ "$raiz" "$uri"
echo "package check passed"

#!/usr/bin/env bash
# The editor's window checks (covered, hidden, uncovered) on a virtual display of their own, at :300 or
# above, away from :0 and from the displays other checks start.
set -euo pipefail
programa=$1
TELA_PRIMEIRA=300 TELA_TAMANHO=1920x1200x24
. "$(dirname "$0")/tela_propria.sh"
trap 'kill $xvfb 2>/dev/null || true' EXIT
"$programa"

# Sourced by the checks that start JACK servers or virtual displays: JACK keeps its servers' registry in
# /dev/shm, and servers that were killed leave stale entries behind until "Too many servers already
# active". As root, the calling script runs again with a private /dev/shm of its own.
if [ -z "${QUIBADOR_SHM_PROPRIO:-}" ] && [ "$(id -u)" -eq 0 ] \
    && unshare --mount --propagation private sh -c 'mount -t tmpfs tmpfs /dev/shm' 2>/dev/null; then
    export QUIBADOR_SHM_PROPRIO=1
    exec unshare --mount --propagation private bash -c 'mount -t tmpfs tmpfs /dev/shm && exec bash "$0" "$@"' "$0" "$@"
fi

# Sourced by the benches that run korvane itself: a throw-away home under
# the build folder and the way to run in it. Korvane refuses to run as
# root, so as root the commands run as `nobody`.
# Usage: bench_home NAME   sets WORK (removed on exit), RUNAS and ENV
# (`env -i` with HOME, the XDG folders inside it, no session bus).
bench_home() {
  WORK=$(mktemp -d "$(realpath "$BUILD")/$1.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/home/Downloads" "$WORK/run" "$WORK/work"
  chmod 700 "$WORK/run"
  RUNAS=""
  if [ "$(id -u)" = 0 ]; then
    chown -R nobody:nogroup "$WORK"
    RUNAS="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
  fi
  ENV="env -i HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share"
  ENV+=" XDG_CACHE_HOME=$WORK/home/.cache XDG_STATE_HOME=$WORK/home/.local/state XDG_RUNTIME_DIR=$WORK/run"
  ENV+=" PATH=/usr/bin:/bin LANG=C.UTF-8"
}

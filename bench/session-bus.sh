# Sourced by the benches that start korvane with a session bus of its own.
# Usage: bench_session_bus DIR [RUN_AS…]   starts dbus-daemon (as RUN_AS, e.g.
# setpriv … when run as root) with its socket and its address file in DIR,
# waits for its address, and sets BUS (the address) and BUS_PID (the caller
# stops it in its cleanup). Exits when the bus doesn't start.
bench_session_bus() {
  local dir=$1
  shift
  "$@" dbus-daemon --session --nofork --print-address=1 --address="unix:path=$dir/bus" >"$dir/bus-address" &
  BUS_PID=$!
  for _ in $(seq 100); do [ -s "$dir/bus-address" ] && break; sleep 0.1; done
  BUS=$(head -n1 "$dir/bus-address")
  [ -n "$BUS" ] || { echo "the session bus did not start" >&2; exit 1; }
}

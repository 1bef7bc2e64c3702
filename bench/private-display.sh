# Sourced by the benchmark scripts: private_display WORLD starts Xvfb on a
# display number it picks itself, exports DISPLAY and leaves its pid in $xvfb.
private_display() {
  exec 3>"$1/display"
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$1/display")
}

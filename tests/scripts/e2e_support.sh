# Shared by the end-to-end tests of the real window; sourced, not run.
# Expects $pid to hold the running tool's process id where a function looks
# for its windows.

# Runs the calling script again under a virtual display of its own, once:
#   run_on_own_display "$0" "$@"
run_on_own_display() {
  [[ -n "${SANDREL_E2E_DISPLAY:-}" ]] && return 0
  export SANDREL_E2E_DISPLAY=1
  local script=$1
  shift
  # A display number of its own: xvfb-run -a alone starts every search at 99,
  # and two tests starting together could pick the same display.
  exec timeout 600 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24" bash "$script" "$@"
}

# A user of its own below $1: home, configuration and data folders, and the
# registry file; Qt on X11.
use_scratch_user() {
  export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_DATA_HOME="$1/home/.local/share"
  export SANDREL_REGISTRY_FILE="$1/registry.reg" QT_QPA_PLATFORM=xcb
  mkdir -p "$HOME"
}

# A scratch folder ($work) with a user of its own (use_scratch_user). When
# the script exits, the tool ($pid), the window manager ($wm_pid) and the drag
# source ($drag_pid) are ended where they still run, and the folder removed.
start_scratch_run() {
  work="$(mktemp -d)"
  pid="" wm_pid="" drag_pid=""
  trap end_scratch_run EXIT
  use_scratch_user "$work"
}

end_scratch_run() {
  local process
  for process in "$pid" "$wm_pid" "$drag_pid"; do
    [[ -n "$process" ]] && kill "$process" 2>/dev/null || true
  done
  rm -rf "$work"
}

# Every xdotool call is bounded, so that a window that went away cannot
# hold the test.
xdo() {
  timeout 10 xdotool "$@"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs "$@" until it succeeds, at most $1 seconds.
wait_until() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# Starts openbox and waits until it manages the display; its process id is
# left in wm_pid.
start_openbox() {
  local log
  log="$(mktemp)"
  openbox --sm-disable >"$log" 2>&1 &
  wm_pid=$!
  # A loaded machine can take seconds to start it; a dead openbox is told at once.
  wait_until 30 window_manager_running_or_dead ||
    fail "openbox did not start within 30 s: $(cat "$log")"
  window_manager_running || fail "openbox ended at its start: $(cat "$log")"
}

window_manager_running_or_dead() {
  window_manager_running || ! kill -0 "$wm_pid" 2>/dev/null
}

window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Waits, at most $1 seconds (30 by default), for the tool ($pid) to end with
# status 0.
wait_tool_exit() {
  local end=$((SECONDS + ${1:-30}))
  while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < end)) || fail "the tool did not end"
    sleep 0.1
  done
  wait "$pid" || fail "the tool ended with status $?"
  pid=""
}

# The visible windows of the running tool whose title is exactly $1.
windows_named() {
  xdo search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null || true
}

# The main window: titled "Sandrel" like the tool's message boxes, told
# apart by its size (its client area is 288 x 180).
main_window_of_tool() {
  for w in $(windows_named Sandrel); do
    if xdo getwindowgeometry "$w" | grep -q 'Geometry: 288x180'; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

# A one-page PDF at $1, written by pikepdf.
make_pdf() {
  "$python" - "$1" <<'PY'
import pikepdf, sys
pdf = pikepdf.new()
pdf.add_blank_page()
pdf.save(sys.argv[1], static_id=True, qdf=False, object_stream_mode=pikepdf.ObjectStreamMode.disable)
PY
}

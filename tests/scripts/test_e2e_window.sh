#!/usr/bin/env bash
# The real tool under a virtual display, driven as a user would with xdotool:
#   0. Qt-looking arguments are file paths: not PDFs, so the tool says so;
#   1. a first start without files: choose the three values, move the window,
#      close it; the settings file and the registry file are written;
#   2. a start with one PDF path: the values and the placement come back, the
#      save dialog proposes the file itself, the overwrite prompt is
#      confirmed, the file is converted in place and its ".bak" kept;
#   3. a start without files, two PDFs dragged onto the window and an output
#      folder picked: both are converted there.
# Needs xvfb, xdotool and python3-pikepdf (scripts/install-deps.sh --tests).
set -euo pipefail

# shellcheck source=tests/scripts/e2e_support.sh
source "$(dirname "$0")/e2e_support.sh"
run_on_own_display "$0" "$@"

build_dir="${SANDREL_BUILD_DIR:?SANDREL_BUILD_DIR must name the build folder}"
sandrel="$build_dir/app/sandrel"
drag_source="$build_dir/tests/drop_tools/drag_source"
python=/usr/bin/python3

start_scratch_run
# Qt's own texts (the save dialog's title "Save As") follow the user's
# language: the steps below expect Qt's built-in English ones.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE
mkdir -p "$HOME/Documents"
settings="$XDG_CONFIG_HOME/OrvikSoftware/Sandrel/sandrel_setting.json"

# Waits for a window titled $1 other than the windows listed after it.
wait_window() {
  local title=$1
  shift
  local found=""
  local end=$((SECONDS + 20))
  while ((SECONDS < end)); do
    for w in $(windows_named "$title"); do
      [[ " $* " == *" $w "* ]] && continue
      found=$w
      break
    done
    [[ -n "$found" ]] && break
    sleep 0.1
  done
  [[ -n "$found" ]] || fail "no window \"$title\" appeared"
  echo "$found"
}

start_tool() {
  "$sandrel" "$@" &
  pid=$!
  wait_until 20 main_window_of_tool >/dev/null || fail "the main window did not appear"
  main_window="$(main_window_of_tool)"
  sleep 0.5  # the window's start-up work runs right after it is shown
}

# The close button, 188,140 77x32 in the window.
click_close() {
  xdo mousemove --window "$main_window" 226 156 click 1
}

window_position() {
  xdo getwindowgeometry "$main_window" | sed -n 's/ *Position: \([0-9-]*,[0-9-]*\).*/\1/p'
}

# Conditions for wait_until, looked at anew at every try.
window_at() {
  [[ "$(window_position)" == "$1" ]]
}

has_window() {
  [[ -n "$(windows_named "$1")" ]]
}

only_main_window() {
  [[ "$(windows_named Sandrel)" == "$main_window" ]]
}

# Page mode, page layout and direction of a PDF, as their PDF names.
view_settings() {
  "$python" - "$1" <<'EOF'
import pikepdf, sys
root = pikepdf.open(sys.argv[1]).Root
prefs = root.get("/ViewerPreferences", {})
print(root.get("/PageMode", "-"), root.get("/PageLayout", "-"), prefs.get("/Direction", "-"))
EOF
}

expected_settings() {
  printf '\xef\xbb\xbf{\r\n  "mode": "page_outlines",\r\n  "layout": "page_two",\r\n  "direction": "right_to_left"\r\n}\r\n'
}

check_settings_file() {
  cmp -s "$settings" <(expected_settings) || fail "settings file: $(od -c "$settings" | head -5)"
}

echo "== 0: arguments that Qt would take for its own are file paths too"
start_tool -platform offscreen
message_box="$(wait_window Sandrel "$main_window")"
xdo windowfocus --sync "$message_box"
xdo key Return
wait_until 10 only_main_window || fail "the message box stayed"
click_close
wait_tool_exit

echo "== 1: choose the values, move the window, close"
start_tool
xdo windowfocus --sync "$main_window"
# Focus starts on the page-mode list; the lists step with the arrow keys.
xdo key --delay 50 Down Tab Down Down Down Tab Down Down
xdo windowmove --sync "$main_window" 150 100
click_close
wait_tool_exit
check_settings_file
for name in wp_flags wp_show_cmd wp_norm_pos_left wp_norm_pos_top wp_norm_pos_right wp_norm_pos_bottom; do
  grep -q "$name" "$SANDREL_REGISTRY_FILE" || fail "registry file lacks $name"
done

echo "== 2: one PDF on the command line, converted in place"
mkdir -p "$work/docs"
make_pdf "$work/docs/one.pdf"
cp "$work/docs/one.pdf" "$work/original.pdf"
start_tool "$work/docs/one.pdf"
wait_until 10 window_at 150,100 || fail "placement not restored: $(window_position)"
save_dialog="$(wait_window "Save As")"
xdo windowfocus --sync "$save_dialog"
xdo key Return  # the proposed name: the file itself
overwrite_box="$(wait_window "Save As" "$save_dialog")"
xdo windowfocus --sync "$overwrite_box"
xdo key y
wait_until 20 test -f "$work/docs/one.bak" || fail "no backup was made"
cmp -s "$work/docs/one.bak" "$work/original.pdf" || fail "the backup is not the original"
[[ "$(view_settings "$work/docs/one.pdf")" == "/UseOutlines /TwoPageLeft /R2L" ]] ||
  fail "converted file: $(view_settings "$work/docs/one.pdf")"
click_close
wait_tool_exit
check_settings_file

echo "== 3: two PDFs dropped, an output folder picked"
[[ -x "$drag_source" ]] || fail "no drag source program at $drag_source"
mkdir -p "$work/in" "$work/out"
make_pdf "$work/in/first.pdf"
make_pdf "$work/in/second.pdf"
start_tool
wait_until 10 window_at 150,100 || fail "placement not restored: $(window_position)"
xdo windowmove --sync "$main_window" 400 300
"$drag_source" "$work/in/first.pdf" "$work/in/second.pdf" >/dev/null &
drag_pid=$!
source_window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Sandrel drag source$' | head -n 1)"
eval "$(xdo getwindowgeometry --shell "$source_window")"
from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
eval "$(xdo getwindowgeometry --shell "$main_window")"
to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT / 2))
picker=""
# A drag that the display loses is tried again; one that lands opens the picker.
for attempt in 1 2 3; do
  xdo mousemove "$from_x" "$from_y"
  sleep 0.3
  xdo mousedown 1
  for step in $(seq 1 20); do
    xdo mousemove $((from_x + (to_x - from_x) * step / 20)) $((from_y + (to_y - from_y) * step / 20))
    sleep 0.05
  done
  xdo mousemove $((to_x + 3)) $((to_y + 3))
  sleep 0.5
  xdo mouseup 1
  if wait_until 5 has_window "保存フォルダーの指定"; then
    picker="$(windows_named "保存フォルダーの指定" | head -n 1)"
    break
  fi
  echo "attempt $attempt: nothing dropped yet" >&2
done
[[ -n "$picker" ]] || fail "the drop did not open the folder picker"
xdo windowfocus --sync "$picker"
xdo key ctrl+a
xdo type --delay 20 "$work/out"
# The first Return may only close the name completer's list.
for _ in 1 2 3; do
  has_window "保存フォルダーの指定" || break
  xdo key Return
  sleep 0.5
done
for name in first second; do
  wait_until 20 test -f "$work/out/$name.pdf" || fail "$name.pdf was not written"
  [[ "$(view_settings "$work/out/$name.pdf")" == "/UseOutlines /TwoPageLeft /R2L" ]] ||
    fail "$name.pdf: $(view_settings "$work/out/$name.pdf")"
done
kill "$drag_pid" 2>/dev/null || true
click_close
wait_tool_exit
echo "end to end: all steps passed"

#!/usr/bin/env bash
# The real tool on a virtual display, first without a window manager, then
# under openbox, which frames windows (a title bar and borders around them):
#   1. start and close, then three more starts with no move: the registry's
#      ten placement values are the same after every close and the window's
#      frame comes back to the same place every time;
#   2. (openbox) the title bar dragged elsewhere, closed, started again: the
#      window comes back there, and the values stay the same once more; a
#      top edited to lie above the screen brings the title bar back onto it;
#   3. (openbox) the window manager is asked for a close button only: no
#      maximising, no resizing (openbox itself offers minimising for every
#      window that the taskbar lists);
#   4. (openbox) the placement functions' own tests, among them a
#      resizable window, under a real window manager;
#   5. under a Japanese locale, the save dialog and its overwrite question
#      come up with Qt's Japanese texts.
# Needs xvfb, xdotool, x11-utils, openbox, qt6-translations-l10n,
# python3-pikepdf and the ja_JP.UTF-8 locale (scripts/install-deps.sh
# --tests).
set -euo pipefail

# shellcheck source=tests/scripts/e2e_support.sh
source "$(dirname "$0")/e2e_support.sh"
run_on_own_display "$0" "$@"

build_dir="${SANDREL_BUILD_DIR:?SANDREL_BUILD_DIR must name the build folder}"
sandrel="$build_dir/app/sandrel"
python=/usr/bin/python3

start_scratch_run
export LANG=C.UTF-8 LC_ALL=C.UTF-8  # until the Japanese user's start
unset LANGUAGE

# The titles of the tool's visible windows, for messages.
window_titles() {
  for w in $(xdo search --all --onlyvisible --pid "$pid" --name . 2>/dev/null); do
    printf '"%s" ' "$(xdo getwindowname "$w")"
  done
}

# Frame extents "left right top bottom" of a window; "0 0 0 0" without a
# window manager.
frame_extents() {
  local extents
  extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = \(.*\)/\1/p' | tr -d ,)"
  echo "${extents:-0 0 0 0}"
}

is_framed() {
  [[ "$(frame_extents "$main_window")" != "0 0 0 0" ]]
}

# The frame's top-left corner "x,y" on the screen: the client area's corner
# less the frame's left and top extents.
frame_position() {
  local x y left right top bottom
  x="$(xwininfo -id "$main_window" | sed -n 's/ *Absolute upper-left X: *//p')"
  y="$(xwininfo -id "$main_window" | sed -n 's/ *Absolute upper-left Y: *//p')"
  read -r left right top bottom <<<"$(frame_extents "$main_window")"
  echo "$((x - left)),$((y - top))"
}

frame_at() {
  [[ "$(frame_position)" == "$1" ]]
}

start_tool() {
  "$sandrel" "$@" &
  pid=$!
  wait_until 20 main_window_of_tool >/dev/null || fail "the main window did not appear"
  main_window="$(main_window_of_tool)"
  if [[ -n "$wm_pid" ]]; then
    wait_until 10 is_framed || fail "the window manager did not frame the window"
  fi
  sleep 0.5  # the window's start-up work runs right after it is shown
}

close_tool() {
  xdo mousemove --window "$main_window" 226 156 click 1  # the close button
  wait_tool_exit
}

# The ten placement values as the registry file holds them, one a line.
placement_values() {
  grep '^"wp_' "$SANDREL_REGISTRY_FILE" | sort
}

value_of() {
  placement_values | sed -n "s/^\"$1\"=dword://p"
}

# Start, close, and three more starts and closes with no move: the values
# and the frame's place stay as the first close left them. The place is left
# in first_position.
check_starts_keep_the_placement() {
  local first_values
  start_tool
  first_position="$(frame_position)"
  close_tool
  first_values="$(placement_values)"
  [[ "$(wc -l <<<"$first_values")" -eq 10 ]] || fail "not ten values: $first_values"
  for start in 2 3 4; do
    start_tool
    wait_until 5 frame_at "$first_position" ||
      fail "start $start: the window is at $(frame_position), it was at $first_position"
    close_tool
    [[ "$(placement_values)" == "$first_values" ]] ||
      fail "start $start changed the values: $(diff <(echo "$first_values") <(placement_values) | tr '\n' ' ')"
  done
}

echo "== 1: without a window manager, starts keep the placement"
check_starts_keep_the_placement

echo "== 1: under openbox, starts keep the placement"
rm -f "$SANDREL_REGISTRY_FILE"
start_openbox
check_starts_keep_the_placement
position="$first_position"

echo "== 1: the values are the frame's rectangle"
start_tool
read -r left right top bottom <<<"$(frame_extents "$main_window")"
((left + right + top + bottom > 0)) || fail "openbox gave the window no frame"
frame_width=$((288 + left + right)) frame_height=$((180 + top + bottom))
close_tool
saved_left=$((0x$(value_of wp_norm_pos_left))) saved_top=$((0x$(value_of wp_norm_pos_top)))
saved_right=$((0x$(value_of wp_norm_pos_right))) saved_bottom=$((0x$(value_of wp_norm_pos_bottom)))
[[ "$saved_left,$saved_top" == "$position" ]] ||
  fail "saved corner is not the frame's ($position): $(placement_values | tr '\n' ' ')"
((saved_right - saved_left == frame_width)) || fail "saved width is not the frame's ($frame_width)"
((saved_bottom - saved_top == frame_height)) || fail "saved height is not the frame's ($frame_height)"

echo "== 2: the title bar dragged elsewhere: the window comes back there"
start_tool
IFS=, read -r fx fy <<<"$(frame_position)"
grab_x=$((fx + 100)) grab_y=$((fy + top / 2))
xdo mousemove "$grab_x" "$grab_y"
xdo mousedown 1
for step in $(seq 1 10); do
  xdo mousemove $((grab_x - 13 * step)) $((grab_y + 7 * step))
  sleep 0.03
done
xdo mouseup 1
moved="$((fx - 130)),$((fy + 70))"
wait_until 5 frame_at "$moved" || fail "the drag did not move the window to $moved: $(frame_position)"
close_tool
moved_values="$(placement_values)"
start_tool
wait_until 5 frame_at "$moved" || fail "the window did not come back to $moved: $(frame_position)"
close_tool
[[ "$(placement_values)" == "$moved_values" ]] || fail "the values changed after the move"

echo "== 2: a saved top above the screen (the file is the user's to edit): the title bar comes back onto it"
set_value() {
  sed -i "s/^\"$1\"=dword:.*/\"$1\"=dword:$(printf '%08x' $(($2 & 0xffffffff)))/" "$SANDREL_REGISTRY_FILE"
}
set_value wp_norm_pos_top -50
set_value wp_norm_pos_bottom $((-50 + frame_height))
start_tool
wait_until 5 frame_at "$((fx - 130)),0" || fail "the title bar is not at the top of the screen: $(frame_position)"
close_tool

echo "== 3: a close button only"
start_tool
actions="$(xprop -id "$main_window" _NET_WM_ALLOWED_ACTIONS)"
for wanted in CLOSE MOVE; do
  [[ "$actions" == *"_NET_WM_ACTION_$wanted"* ]] || fail "not allowed: $wanted ($actions)"
done
for unwanted in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
  [[ "$actions" != *"_NET_WM_ACTION_$unwanted"* ]] || fail "allowed: $unwanted ($actions)"
done
# The Motif hints: flags, functions, decorations. Functions and decorations
# ask for neither minimising (8, 32) nor maximising (16, 64).
read -r _ functions decorations _ <<<"$(xprop -id "$main_window" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | tr -d ,)"
((functions & 0x18)) && fail "the Motif functions offer minimising or maximising: $functions"
((decorations & 0x60)) && fail "the Motif decorations have a minimise or maximise button: $decorations"
[[ "$(xprop -id "$main_window" _NET_WM_WINDOW_TYPE)" == *_NET_WM_WINDOW_TYPE_NORMAL* ]] ||
  fail "not a normal window, which taskbars would list"
xprop -id "$main_window" WM_TRANSIENT_FOR | grep -q "not found" || fail "transient for another window"
close_tool

echo "== 4: the placement functions' own tests under openbox"
"$build_dir/tests/window_placement_cases" >"$work/unit.log" 2>&1 ||
  fail "placement tests under openbox: $(grep -E 'Failure|Which is|FAILED' "$work/unit.log" | head -20)"

echo "== 5: Qt's dialogs in Japanese under a Japanese locale"
locale -a | grep -qix 'ja_JP\.utf-\?8' || fail "no ja_JP.UTF-8 locale (scripts/install-deps.sh --tests makes it)"
mkdir -p "$work/docs"
make_pdf "$work/docs/one.pdf"
# Qt's title of a save dialog; its overwrite question carries the same.
save_title="名前を付けて保存"
# The number of the tool's windows titled $1, at least $2 of them.
at_least_windows() {
  (($(windows_named "$1" | grep -c .) >= $2))
}
no_window() {
  ! at_least_windows "$1" 1
}
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 LANGUAGE= start_tool "$work/docs/one.pdf"
wait_until 20 at_least_windows "$save_title" 1 || fail "no save dialog titled $save_title: $(window_titles)"
save_dialog="$(windows_named "$save_title" | head -n 1)"
xdo windowfocus --sync "$save_dialog"
xdo key Return  # the proposed file exists: Qt asks whether to replace it
wait_until 10 at_least_windows "$save_title" 2 || fail "no overwrite question titled $save_title"
question="$(windows_named "$save_title" | grep -v "^$save_dialog\$" | head -n 1)"
xdo windowfocus --sync "$question"
xdo key Escape  # no
wait_until 10 eval '! at_least_windows "$save_title" 2' || fail "the question stayed"
xdo windowfocus --sync "$save_dialog"
xdo key Escape
wait_until 10 no_window "$save_title" || fail "the save dialog stayed"
[[ ! -e "$work/docs/one.bak" ]] || fail "the file was converted though nothing was confirmed"
close_tool
echo "window manager: all steps passed"

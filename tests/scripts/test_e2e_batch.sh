#!/usr/bin/env bash
# The real tool under openbox on a virtual display, as a desktop user meets
# a batch:
#   1. the window carries the program's own icon (_NET_WM_ICON);
#   2. files of one name from two folders into a folder that already holds a
#      file of that name: one question first, the first of the name
#      converted, the user's file kept as .bak, the second refused with a
#      message (its line on standard error names both sources); after the
#      batch the focus is on a list again, so Space does not close the
#      window;
#   3. with fsync and fdatasync made slow under the files' folder and the
#      configuration folder (an LD_PRELOAD shim of the tests), the window
#      answers the window manager's ping right after the save dialog closes
#      and while a save waits on the disk: its own thread syncs no file
#      while it is in use (Qt's file dialogs store their state, with a sync,
#      only when the window goes);
#   4. the window answers right after the folder picker closes; closing
#      the window while the first file of a batch is being saved: that save
#      ends whole, the rest is skipped, nothing else is left in the folder,
#      and the process ends by itself.
# Needs xvfb, xdotool, x11-utils, openbox and python3-pikepdf
# (scripts/install-deps.sh --tests).
set -euo pipefail

# shellcheck source=tests/scripts/e2e_support.sh
source "$(dirname "$0")/e2e_support.sh"
run_on_own_display "$0" "$@"

build_dir="${SANDREL_BUILD_DIR:?SANDREL_BUILD_DIR must name the build folder}"
sandrel="$build_dir/app/sandrel"
wm_ping="$build_dir/tests/e2e_tools/wm_ping"
slow_fsync="$build_dir/tests/e2e_tools/libslow_fsync.so"
python=/usr/bin/python3

start_scratch_run
export LANG=C.UTF-8 LC_ALL=C.UTF-8  # Qt's own dialogs in English ("Save As")
unset LANGUAGE
for tool in "$wm_ping" "$slow_fsync"; do
  [[ -e "$tool" ]] || fail "no test tool at $tool"
done

start_openbox

# Starts the tool with the arguments, standard error into $work/stderr.log.
start_tool() {
  "$sandrel" "$@" 2>>"$work/stderr.log" &
  pid=$!
  wait_until 20 main_window_of_tool >/dev/null || fail "the main window did not appear"
  main_window="$(main_window_of_tool)"
}

# The first visible window of the tool titled $1 other than the main window.
other_window() {
  windows_named "$1" | grep -v "^$main_window\$" | head -n 1
}

has_other_window() {
  [[ -n "$(other_window "$1")" ]]
}

# Waits for a window titled $1 (not the main window) and presses keys in it.
answer_window() {
  local title=$1
  shift
  wait_until 20 has_other_window "$title" || fail "no window \"$title\" appeared"
  local window
  window="$(other_window "$title")"
  xdo windowfocus --sync "$window"
  xdo key "$@"
  wait_until 10 eval '[[ "$(other_window "$title")" != "$window" ]]' || fail "the window \"$title\" stayed"
}

# Types a folder into the folder picker and confirms it.
pick_folder() {
  wait_until 20 has_other_window "保存フォルダーの指定" || fail "the folder picker did not open"
  xdo windowfocus --sync "$(other_window "保存フォルダーの指定")"
  xdo key ctrl+a
  xdo type --delay 20 "$1"
  # The first Return may only close the name completer's list.
  for _ in 1 2 3; do
    has_other_window "保存フォルダーの指定" || break
    xdo key Return
    sleep 0.5
  done
  has_other_window "保存フォルダーの指定" && fail "the folder picker stayed"
  return 0
}

# Closes the tool and waits for its end, at most $1 seconds (30 by default).
close_tool() {
  xdo mousemove --window "$main_window" 226 156 click 1  # the close button
  wait_tool_exit "${1:-30}"
}

# A one-page PDF at $1 whose /Title is $2.
make_titled_pdf() {
  "$python" - "$1" "$2" <<'PY'
import pikepdf, sys
pdf = pikepdf.new()
pdf.add_blank_page()
pdf.docinfo["/Title"] = sys.argv[2]
pdf.save(sys.argv[1], static_id=True, object_stream_mode=pikepdf.ObjectStreamMode.disable)
PY
}

# "title page-mode" of a PDF.
title_and_mode() {
  "$python" - "$1" <<'PY'
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
print(pdf.docinfo.get("/Title", "-"), pdf.Root.get("/PageMode", "-"))
PY
}

echo "== 1: the window carries the program's icon"
start_tool
icon="$(xprop -id "$main_window" -notype 32c _NET_WM_ICON)"
[[ "$icon" == "_NET_WM_ICON = "* ]] || fail "no _NET_WM_ICON: $icon"
# Width, height and ARGB pixels, one image after the other: a 64 x 64 one
# among them, and the icon's blue (#2f5d8a, opaque) in its pixels.
values=" $(sed 's/^[^=]*= //; s/,//g' <<<"$icon") "
[[ "$values" == *" 64 64 "* ]] || fail "no 64 x 64 image in _NET_WM_ICON"
[[ "$values" == *" $((0xff2f5d8a)) "* ]] || fail "the icon's images are not the program's icon"
close_tool
# The first close made the program's key: the next starts read the values.
printf '{"mode": "page_outlines", "layout": "page_two", "direction": "right_to_left"}' \
  >"$XDG_CONFIG_HOME/OrvikSoftware/Sandrel/sandrel_setting.json"

echo "== 2: one name from two folders into a folder that has a file of that name"
mkdir -p "$work/2023" "$work/2024" "$work/out"
make_titled_pdf "$work/2023/report.pdf" 2023
make_titled_pdf "$work/2024/report.pdf" 2024
make_titled_pdf "$work/2024/other.pdf" other
printf "the user's own report" >"$work/out/report.pdf"
start_tool "$work/2023/report.pdf" "$work/2024/report.pdf" "$work/2024/other.pdf"
pick_folder "$work/out"
answer_window Sandrel Return  # the one question: out/report.pdf would be replaced
answer_window Sandrel Return  # 2024/report.pdf refused: the name is 2023's
wait_until 20 test -f "$work/out/other.pdf" || fail "other.pdf was not converted"
[[ "$(title_and_mode "$work/out/other.pdf")" == "other /UseOutlines" ]] || fail "out/other.pdf is not converted"
[[ "$(title_and_mode "$work/out/report.pdf")" == "2023 /UseOutlines" ]] ||
  fail "out/report.pdf is not 2023's: $(title_and_mode "$work/out/report.pdf")"
[[ "$(cat "$work/out/report.bak")" == "the user's own report" ]] || fail "the user's report is not the backup"
grep -qF "$work/2024/report.pdf: not converted: $work/2023/report.pdf takes the name $work/out/report.pdf" \
  "$work/stderr.log" || fail "no refusal naming both sources: $(cat "$work/stderr.log")"
# The batch disabled the lists while it ran; the focus is back on the list
# it was on, so that Space opens that list rather than pressing 閉じる.
sleep 1
xdo windowfocus --sync "$main_window"
xdo key space
sleep 1
kill -0 "$pid" 2>/dev/null || fail "Space after the batch closed the window"
xdo key Escape
sleep 0.5
close_tool

# A sync under $work/slow or the configuration folder waits 4 s; each wait
# leaves a line in $work/mark. The settings and the file dialogs' state are
# saved as the tool ends, each with its syncs: such a tool gets a minute to
# end.
slow_env=(env LD_PRELOAD="$slow_fsync" SANDREL_SLOW_FSYNC_UNDER="$work/slow:$XDG_CONFIG_HOME"
  SANDREL_SLOW_FSYNC_MS=4000 SANDREL_SLOW_FSYNC_MARK="$work/mark")
saving() {
  [[ -s "$work/mark" ]]
}

echo "== 3: the window answers the window manager's ping after the save dialog and during the save"
mkdir -p "$work/slow"
make_titled_pdf "$work/slow/one.pdf" one
start_tool_slow() {
  "${slow_env[@]}" "$build_dir/app/sandrel" "$@" 2>>"$work/stderr.log" &
  pid=$!
  wait_until 20 main_window_of_tool >/dev/null || fail "the main window did not appear"
  main_window="$(main_window_of_tool)"
}
start_tool_slow "$work/slow/one.pdf"
"$wm_ping" "$main_window" 3000 >/dev/null || fail "no answer to a ping before any save"
wait_until 20 has_other_window "Save As" || fail "no save dialog"
save_dialog="$(other_window "Save As")"
xdo windowfocus --sync "$save_dialog"
xdo key Return  # the proposed name: the file itself
replace_question() {
  windows_named "Save As" | grep -v -e "^$main_window\$" -e "^$save_dialog\$" | head -n 1
}
wait_until 10 eval '[[ -n "$(replace_question)" ]]' || fail "Qt did not ask before replacing the file"
xdo windowfocus --sync "$(replace_question)"
xdo key y
save_dialog_closed() {
  [[ -z "$(windows_named "Save As")" ]]
}
wait_until 10 save_dialog_closed || fail "the save dialog stayed"
answer="$("$wm_ping" "$main_window" 3000)" || fail "the window did not answer a ping after the save dialog: $answer"
echo "ping after the save dialog: $answer"
wait_until 20 saving || fail "the save did not reach fsync"
answer="$("$wm_ping" "$main_window" 3000)" || fail "the window did not answer a ping during the save: $answer"
echo "ping during the save: $answer"
[[ ! -e "$work/slow/one.bak" ]] || fail "the save ended before the ping: the check proves nothing"
wait_until 30 test -f "$work/slow/one.bak" || fail "the save did not end"
[[ "$(title_and_mode "$work/slow/one.pdf")" == "one /UseOutlines" ]] ||
  fail "one.pdf: $(title_and_mode "$work/slow/one.pdf")"
close_tool 60

echo "== 4: the window answers after the folder picker; closing during a batch finishes the file being saved and skips the rest"
rm -f "$work/mark"
mkdir -p "$work/slow/in" "$work/slow/batch"
make_titled_pdf "$work/slow/in/a.pdf" a
make_titled_pdf "$work/slow/in/b.pdf" b
start_tool_slow "$work/slow/in/a.pdf" "$work/slow/in/b.pdf"
pick_folder "$work/slow/batch"
answer="$("$wm_ping" "$main_window" 3000)" || fail "the window did not answer a ping after the folder picker: $answer"
echo "ping after the folder picker: $answer"
wait_until 20 saving || fail "the first save did not reach fsync"
xdo mousemove --window "$main_window" 226 156 click 1  # the close button
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the tool ended before its save"
wait_tool_exit 60
[[ "$(ls -A "$work/slow/batch")" == "a.pdf" ]] || fail "the folder holds more than a.pdf: $(ls -A "$work/slow/batch")"
[[ "$(title_and_mode "$work/slow/batch/a.pdf")" == "a /UseOutlines" ]] || fail "a.pdf is not whole and converted"
[[ -f "$XDG_CONFIG_HOME/OrvikSoftware/Sandrel/sandrel_setting.json" ]] || fail "the settings were not saved"
echo "batch: all steps passed"

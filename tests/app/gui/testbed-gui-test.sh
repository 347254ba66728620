#!/usr/bin/env bash
# End-to-end test of pendra-testbed in a private X server, driven from outside as a person
# would: it clicks, drags, types and turns the wheel, and reads the screen back as pixels.
#
#   testbed-gui-test.sh --testbed=PATH --layout=PATH --artifacts=DIR [--docs=DIR]
#                       [--scenes-only] [--contact-sheet=FILE] [--scene-seconds=S]
#
# --layout is pendra-panel-layout, which prints where the panel puts its controls.
# Screenshots go to the artifacts folder, one of every registered scene under scenes/; with
# --docs, the documentation screenshots are written there as well, and with --contact-sheet
# the scene screenshots are put together into one picture. --scenes-only runs only the tour
# of the scenes. Exits 77 (skipped) when a tool is missing, except in CI, where the tools are
# installed and a missing one is a failure.

set -u

testbed=""
layout_tool=""
artifacts=""
docs=""
scenes_only=0
contact_sheet=""
scene_seconds=2.5
for arg in "$@"; do
    case "$arg" in
    --scenes-only) scenes_only=1 ;;
    --contact-sheet=*) contact_sheet=${arg#*=} ;;
    --scene-seconds=*) scene_seconds=${arg#*=} ;;
    --testbed=*) testbed=${arg#*=} ;;
    --layout=*) layout_tool=${arg#*=} ;;
    --artifacts=*) artifacts=${arg#*=} ;;
    --docs=*) docs=${arg#*=} ;;
    *)
        echo "unknown argument: $arg" >&2
        exit 2
        ;;
    esac
done

missing() {
    if [ "${CI:-}" = "true" ]; then
        echo "FAIL: $1 (required in CI)" >&2
        exit 1
    fi
    echo "SKIP: $1" >&2
    exit 77
}

for tool in Xvfb xdotool xwininfo import convert compare; do
    command -v "$tool" >/dev/null 2>&1 || missing "$tool is not installed"
done
[ -n "$testbed" ] && [ -x "$testbed" ] || missing "pendra-testbed was not built (freeglut, GL or GLU missing)"
[ -x "$layout_tool" ] || missing "pendra-panel-layout was not built"
[ -n "$artifacts" ] || {
    echo "--artifacts is required" >&2
    exit 2
}
if [ -n "$contact_sheet" ]; then
    command -v montage >/dev/null 2>&1 || missing "montage is not installed"
fi

rm -rf "$artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "$artifacts/failure.png"
    [ -f "$work/app.log" ] && { echo "--- program output:" >&2; cat "$work/app.log" >&2; }
    exit 1
}

step() {
    echo "== $*"
}

# ---------------------------------------------------------------------------------------------
# The X server and the program.

exec 3>"$work/display"
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# The graphics driver is unloaded at exit with some of its memory still held, which a leak
# checker cannot attribute; the program's own code is leak-checked by the window-free tests.
start_testbed() {
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$testbed" >"$work/app.log" 2>&1 &
    app_pid=$!
}

geometry() { # window -> "x y width height" on the root window
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# Reads where the window, its panel and the view are, and the panel's layout at its height.
measure_window() { # [wheel clicks the panel is scrolled by]
    read -r WX WY WW WH <<<"$(geometry "$win")"
    panel_id=$(xwininfo -children -id "$win" | awk '/^ +0x[0-9a-f]+/ { print $1; exit }')
    [ -n "$panel_id" ] || fail "the window has no panel sub-window"
    read -r PX PY PW PH <<<"$(geometry "$panel_id")"
    VW=$((WW - PW)) # the view the panel leaves free
    VH=$WH
    "$layout_tool" "$PH" 0 "${1:-0}" >"$work/layout" || fail "pendra-panel-layout failed"
}

# The panel must fill the window's right edge from top to bottom.
panel_docked() {
    [ "$PW" -gt 0 ] && [ "$((PX + PW))" = "$((WX + WW))" ] && [ "$PY" = "$WY" ] && [ "$PH" = "$WH" ]
}

# Starts the program and waits for its window, parked in the top-left corner.
open_window() {
    start_testbed
    win=$(timeout 10 xdotool search --sync --name '^Pendra Version' | head -n 1)
    [ -n "$win" ] || fail "no window titled 'Pendra Version ...' appeared"
    # Without a window manager the window lands where X puts it.
    timeout 3 xdotool windowmove --sync "$win" 0 0 2>/dev/null || xdotool windowmove "$win" 0 0
    sleep 0.1
    measure_window
}

# Resizes the window and waits until both windows have their new size.
resize_window() { # width height [wheel clicks]
    timeout 3 xdotool windowsize --sync "$win" "$1" "$2" 2>/dev/null || xdotool windowsize "$win" "$1" "$2"
    for _ in $(seq 50); do
        measure_window "${3:-0}"
        [ "$WW" = "$1" ] && [ "$WH" = "$2" ] && panel_docked && return 0
        sleep 0.1
    done
    fail "after a resize to ${1}x${2} the window is ${WW}x${WH} and the panel ${PW}x${PH}+${PX}+${PY}"
}

# ---------------------------------------------------------------------------------------------
# Reading the screen.

shoot() { # [name]: a screenshot of the root window to $work/shot.png, kept as an artifact
    import -window root "$work/shot.png" 2>/dev/null || return 1
    if [ $# -gt 0 ]; then
        convert "$work/shot.png" -crop "${WW}x${WH}+${WX}+${WY}" +repage "$artifacts/$1.png"
    fi
}

# Pixels of the last screenshot in a root rectangle, one "x y r g b" line each.
pixels() { # x y w h
    convert "$work/shot.png" -crop "${3}x${4}+${1}+${2}" +repage -depth 8 txt:- |
        awk -F'[(),: ]+' -v ox="$1" -v oy="$2" 'NR > 1 { print $1 + ox, $2 + oy, $3, $4, $5 }'
}

# How many pixels of a rectangle are within 3 of the colour in every channel.
count_colour() { # x y w h r g b
    pixels "$1" "$2" "$3" "$4" | awk -v r="$5" -v g="$6" -v b="$7" '
        function near(a, c) { return a - c <= 3 && c - a <= 3 }
        near($3, r) && near($4, g) && near($5, b) { n++ } END { print n + 0 }'
}

# Leftmost and rightmost column of the colour in a rectangle, or "-1 -1".
colour_extent() { # x y w h r g b
    pixels "$1" "$2" "$3" "$4" | awk -v r="$5" -v g="$6" -v b="$7" '
        function near(a, c) { return a - c <= 3 && c - a <= 3 }
        near($3, r) && near($4, g) && near($5, b) {
            if (lo == "" || $1 < lo) lo = $1; if (hi == "" || $1 > hi) hi = $1 }
        END { if (lo == "") print -1, -1; else print lo, hi }'
}

has_colour() { # x y w h r g b [least]
    [ "$(count_colour "$1" "$2" "$3" "$4" "$5" "$6" "$7")" -ge "${8:-1}" ]
}

# Polls fresh screenshots until a check passes; the first frames may still be stale.
wait_until() { # seconds check...
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        shoot && "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Colours the program draws with (0..255): the debug renderer's outline colours as given, fills
# at half the colour with alpha one half over the black background, text in its two colours.
GROUND="127 229 127"     # static bodies (0.5, 0.9, 0.5)
AWAKE_FILL="57 45 45"    # awake dynamic bodies (0.9, 0.7, 0.7) as a fill
ASLEEP_FILL="38 38 38"   # sleeping bodies (0.6, 0.6, 0.6) as a fill
TEXT="229 153 153"       # screen text (0.9, 0.6, 0.6)
DRAG="0 255 0"           # the drag's end points
PANEL_GREY="212 212 212" # the panel's background
FIELD_GREY="232 232 232" # a button's face
WHITE="255 255 255"
BLACK="0 0 0"

# ---------------------------------------------------------------------------------------------
# The camera: the view shows 50 m of height at zoom 1 around the centre (0, 20).

ZOOM=1
to_root() { # world x, world y -> root pixel "x y" under the camera (0, 20) and ZOOM
    awk -v wx="$1" -v wy="$2" -v z="$ZOOM" -v tw="$VW" -v th="$VH" -v ox="$WX" -v oy="$WY" '
        BEGIN { hh = 25 * z; hw = hh * tw / th
                printf "%d %d\n", ox + (wx + hw) / (2 * hw) * tw, oy + (20 + hh - wy) / (2 * hh) * th }'
}

# Ground edge at y = 0 under column x: the one-pixel line may fall on either row beside the
# exact boundary.
ground_at() { # world x
    local gx gy
    read -r gx gy <<<"$(to_root "$1" 0)"
    has_colour "$gx" $((gy - 2)) 1 5 $GROUND
}

body_at() { # world x, world y: a dynamic body's fill, awake or asleep
    local bx by
    read -r bx by <<<"$(to_root "$1" "$2")"
    has_colour $((bx - 2)) $((by - 2)) 5 5 $AWAKE_FILL 3 || has_colour $((bx - 2)) $((by - 2)) 5 5 $ASLEEP_FILL 3
}

# ---------------------------------------------------------------------------------------------
# The panel, placed by the same layout code the program uses.

control() { # label -> root "x y" of the centre of its face
    awk -v label="$1" -v ox="$PX" -v oy="$PY" '
        $1 == "control" { name = $0; sub(/^control [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+ ?/, "", name)
            if (name == label) { printf "%d %d\n", ox + $3 + $5 / 2, oy + $4 + $6 / 2; exit } }' \
        "$work/layout"
}
scene_index() { # title -> registry index
    awk -v title="$1" '$1 == "item" { t = $0; sub(/^item [0-9]+ /, "", t); if (t == title) { print $2; exit } }' \
        "$work/layout"
}
scene_title() { # index -> title
    awk -v i="$1" '$1 == "item" && $2 == i { sub(/^item [0-9]+ /, ""); print; exit }' "$work/layout"
}
scene_count=$("$layout_tool" 480 | grep -c '^item ')
[ "$scene_count" -gt 0 ] || fail "the registry holds no scene"

face_of() { # label -> root "x y w h" of its face (a spinner's ends at its arrows)
    awk -v label="$1" -v ox="$PX" -v oy="$PY" '
        $1 == "control" { name = $0; sub(/^control [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+ ?/, "", name)
            if (name == label) { print ox + $3, oy + $4, $5, $6; exit } }' "$work/layout"
}
click_at() { # root x y [button]
    xdotool mousemove "$1" "$2" click "${3:-1}"
}
click_control() { # label
    local cx cy
    read -r cx cy <<<"$(control "$1")"
    [ -n "$cx" ] || fail "the panel has no control '$1'"
    click_at "$cx" "$cy"
}
key_in_view() { # xdotool key names; keys go to the window under the pointer
    xdotool mousemove $((WX + VW / 2)) $((WY + VH / 2)) key "$@"
}

# The title row at the top left; two scenes' titles differ in their pixels.
title_pixels() {
    pixels "$WX" "$WY" 200 20 | awk '{ print $3, $4, $5 }' | md5sum
}
title_differs_from() { # earlier title_pixels
    [ "$(title_pixels)" != "$1" ]
}

# Picks a scene with the list box: opens it, turns the wheel until the row is in view, clicks it.
choose_scene() { # title, index of the scene running now
    local index top row_height first visible fx
    index=$(scene_index "$1")
    [ -n "$index" ] || fail "no scene '$1' in the list"
    read -r _ top row_height first visible <<<"$("$layout_tool" "$PH" "$2" | grep '^list ')"
    list_open() {
        has_colour "$((PX + 30))" "$((PY + top))" 80 $((visible * row_height)) $WHITE $((40 * visible * row_height))
    }
    click_control ""
    wait_until 10 list_open || fail "the list box did not open"
    read -r fx _ <<<"$(control "")"
    # Each wheel click scrolls the open list by three rows.
    while [ "$index" -ge $((first + visible)) ]; do
        xdotool mousemove "$fx" $((PY + top + 5)) click 5
        first=$((first + 3))
        [ $((first + visible)) -gt "$scene_count" ] && first=$((scene_count - visible))
    done
    while [ "$index" -lt "$first" ]; do
        xdotool mousemove "$fx" $((PY + top + 5)) click 4
        first=$((first - 3))
        [ "$first" -lt 0 ] && first=0
    done
    sleep 0.2
    shoot "list-open-$index"
    click_at "$fx" $((PY + top + (index - first) * row_height + row_height / 2))
}

# ---------------------------------------------------------------------------------------------

# Waits up to ten seconds for the program to end and requires status 0.
expect_clean_exit() { # what ended it
    local status
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program is still running after $1"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ "$status" = 0 ] || fail "the program ended with status $status after $1"
}

if [ "$scenes_only" = 0 ]; then

step "the window opens with its title"
open_window
title=$(xdotool getwindowname "$win")
[ "$title" = "Pendra Version 2.2.2" ] || fail "window title is '$title'"
[ "$WW" = 640 ] && [ "$WH" = 480 ] || fail "window is ${WW}x${WH}, expected 640x480"
panel_docked || fail "the panel (${PW}x${PH}+${PX}+${PY}) is not docked on the right of the window"

step "both windows are drawn"
wait_until 10 has_colour $((PX + PW - 4)) $((PY + PH - 4)) 2 2 $PANEL_GREY 4 || fail "the panel was not drawn"
# The list field's left end, before its text starts.
read -r lx ly _ lh <<<"$(face_of "")"
wait_until 10 has_colour $((lx + 1)) $((ly + 2)) 2 $((lh - 4)) $WHITE 8 || fail "the list box field was not drawn"
sleep 0.5
shoot 01-first-scene
first_title=$(title_pixels)
has_colour "$WX" "$WY" 120 20 $TEXT 10 || fail "the first scene's title is not drawn at the top left"
# The first scene's text crosses its walls: where it does, a translucent backing dims them.
DIMMED_GROUND="51 92 51"
has_colour "$WX" $((WY + 20)) "$VW" 140 $DIMMED_GROUND 3 ||
    fail "no dimmed wall under the first scene's text (no translucent backing)"
# The help over the first scene, with its keys, for the guide.
key_in_view h
wait_until 10 has_colour "$WX" "$WY" "$VW" "$VH" 255 217 102 40 || fail "h did not show the help"
sleep 0.3
shoot 00-help
key_in_view h
wait_until 10 eval '! has_colour "$WX" "$WY" "$VW" "$VH" 255 217 102 40' || fail "h did not hide the help"

step "a click in the list box switches to Vertical Stack"
choose_scene "Vertical Stack" 0
wait_until 10 title_differs_from "$first_title" || fail "the title did not change after the list click"
stack=$(scene_index "Vertical Stack")
shoot 02-vertical-stack

step "the ground, a body and the panel are where they must be"
wait_until 10 ground_at -16 || fail "no ground line at y = 0 under x = -16"
ground_at 16 || fail "no ground line at y = 0 under x = 16"
wait_until 10 body_at -10 0.5 || fail "no box at the bottom of the column at x = -10"
body_at 5 0.5 || fail "no box at the bottom of the column at x = 5"
body_at -16 0.5 && fail "a body where there should be none (x = -16)"
read -r _ sy <<<"$(control "Shapes")"
has_colour $((PX + 30)) $((sy - 6)) 60 12 $BLACK 8 || fail "the Shapes label is not drawn"
pixels "$((PX + 14))" "$((sy - 6))" 13 13 | awk '$3 < 60 { n++ } END { exit !(n >= 4) }' ||
    fail "the Shapes check box shows no tick"
has_colour "$PX" "$PY" "$PW" "$PH" $PANEL_GREY 5000 || fail "the panel background is not light grey"

step "p pauses and the paused text appears at the top"
before_pause_band=$(colour_extent "$WX" $((WY + 18)) "$VW" 14 $TEXT)
key_in_view p
paused_text() {
    local lo hi
    read -r lo hi <<<"$(colour_extent "$WX" $((WY + 18)) "$VW" 14 $TEXT)"
    # "****PAUSED****" is 14 characters of 8 pixels from column 5 of the window.
    [ "$lo" -ge "$WX" ] && [ "$lo" -le $((WX + 8)) ] && [ "$hi" -ge $((WX + 100)) ] && [ "$hi" -le $((WX + 120)) ]
}
wait_until 10 paused_text || fail "no 14-character text line at row 30 after p (before: $before_pause_band)"
shoot 03-paused
# Keys typed over the panel reach the same handlers.
xdotool mousemove $((PX + PW / 2)) $((PY + PH - 3)) key p
wait_until 10 eval '! paused_text' || fail "p typed over the panel did not resume"

step "dragging the top box of a column moves it under the pointer"
# Find the top of the column at x = -10 from above, once the column has settled.
read -r cx _ <<<"$(to_root -10 0)"
read -r _ cy_top <<<"$(to_root -10 30)"
read -r _ cy_ground <<<"$(to_root -10 0)"
column_top() {
    pixels "$cx" "$cy_top" 1 $((cy_ground - cy_top)) | awk '
        function near(a, c) { return a - c <= 3 && c - a <= 3 }
        (near($3, 57) && near($4, 45) && near($5, 45)) || (near($3, 38) && near($4, 38) && near($5, 38)) { print $2; exit }'
}
top_y=""
for _ in $(seq 40); do
    shoot
    now=$(column_top)
    [ -n "$now" ] && [ "$now" = "$top_y" ] && break
    top_y=$now
    sleep 0.25
done
[ -n "$top_y" ] || fail "no boxes found in the column at x = -10"
read -r tx ty <<<"$(to_root -18 14)"
grab_y=$((top_y + 4))
xdotool mousemove "$cx" "$grab_y" mousedown 1
for i in $(seq 1 12); do
    xdotool mousemove $((cx + (tx - cx) * i / 12)) $((grab_y + (ty - grab_y) * i / 12))
    sleep 0.03
done
wait_until 10 has_colour $((tx - 3)) $((ty - 3)) 7 7 $DRAG 4 ||
    fail "the drag target is not marked under the pointer"
wait_until 10 has_colour $((tx - 12)) $((ty - 12)) 25 25 $AWAKE_FILL 10 ||
    fail "the dragged box did not follow the pointer"
shoot 04-drag
xdotool mouseup 1
no_drag_marks() {
    ! has_colour "$WX" "$WY" "$VW" "$VH" $DRAG 1
}
wait_until 10 no_drag_marks || fail "the drag marks stayed after the release"

step "the wheel zooms the view"
xdotool mousemove $((WX + 60)) $((WY + 200)) click 4
ZOOM=$(awk 'BEGIN { print 1 / 1.1 }')
wait_until 10 ground_at -16 || fail "the ground did not move where a zoom of 1/1.1 puts it"
shoot 05-zoom-in
ZOOM=1
ground_at -16 && fail "the ground stayed where it was before the zoom"
xdotool click 5
wait_until 10 ground_at -16 || fail "the wheel back did not restore the zoom"
xdotool click 5
ZOOM=1.1
wait_until 10 ground_at -16 || fail "the ground is not where a zoom of 1.1 puts it"

step "] switches to the next scene and resets the camera"
stack_title=$(title_pixels)
next_title=$(scene_title $(((stack + 1) % scene_count)))
key_in_view bracketright
wait_until 10 title_differs_from "$stack_title" || fail "] did not switch the scene"
shoot 06-next-scene
ZOOM=1
if [ "$next_title" = "SphereStack" ]; then
    wait_until 10 ground_at -16 || fail "the camera was not reset by the switch to $next_title"
    body_at -10 0.5 && fail "the boxes of Vertical Stack are still shown after the switch"
fi

step "Pyramid with Statistics and Profile"
choose_scene "Pyramid" $(((stack + 1) % scene_count))
wait_until 10 ground_at -16 || fail "no ground after choosing Pyramid"
wait_until 10 body_at 0 0.5 || fail "no box at the bottom of the pyramid"
click_control "Statistics"
click_control "Profile"
text_lines() { # how many text rows from row 30 on hold text: the title and one per line
    local n=0 k
    for k in $(seq 0 11); do
        has_colour "$WX" $((WY + 20 + 15 * k)) "$VW" 11 $TEXT 5 && n=$((n + 1))
    done
    [ "$n" -ge 10 ]
}
wait_until 10 text_lines || fail "the statistics and profile lines did not appear"
sleep 1
shoot 07-pyramid-stats

step "spinner arrows and dragging change the spinners"
region_pixels() { # root x y w h -> a digest of the last screenshot there
    pixels "$1" "$2" "$3" "$4" | awk '{ print $3, $4, $5 }' | md5sum
}
field_differs_from() { # label digest
    local x y w h
    read -r x y w h <<<"$(face_of "$1")"
    [ "$(region_pixels "$x" "$y" "$w" "$h")" != "$2" ]
}
read -r hx hy hw hh <<<"$(face_of "Hertz")"
shoot
hertz_before=$(region_pixels "$hx" "$hy" "$hw" "$hh")
xdotool mousemove $((hx + hw / 2)) $((hy + hh / 2)) mousedown 1
for i in $(seq 1 10); do
    xdotool mousemove $((hx + hw / 2)) $((hy + hh / 2 - 3 * i))
    sleep 0.02
done
wait_until 10 field_differs_from "Hertz" "$hertz_before" || fail "dragging up on Hertz did not change it"
has_colour "$hx" "$hy" "$hw" 1 51 102 204 10 || fail "the dragged spinner shows no highlighted frame"
shoot 08-spinner-drag
xdotool mouseup 1
read -r vx vy vw vh <<<"$(face_of "Pos Iters")"
shoot
pos_before=$(region_pixels "$vx" "$vy" "$vw" "$vh")
# The arrows sit just right of the field: the upper half steps up, the lower half down.
xdotool mousemove $((vx + vw + 6)) $((vy + vh * 3 / 4))
for _ in $(seq 5); do xdotool click 1; done
wait_until 10 field_differs_from "Pos Iters" "$pos_before" || fail "the down arrow did not change Pos Iters"

step "the profile graph sits in the bottom-right corner with its legend on its left"
BUDGET="255 64 64"     # the frame budget line (1, 0.25, 0.25)
VELOCITY="64 140 255"  # the velocity band (0.25, 0.55, 1)
graph_drawn() {
    # The budget line crosses the 200-column plot; the legend is on its left.
    has_colour $((WX + VW - 220)) $((WY + VH - 110)) 216 106 $BUDGET 150 &&
        has_colour "$WX" $((WY + VH - 110)) $((VW - 220)) 106 $VELOCITY 40
}
wait_until 10 graph_drawn || fail "no profile graph with its budget line and legend at the bottom right"
# Bombs make slow steps, which the graph shows as spikes.
for _ in 1 2 3; do
    key_in_view space
    sleep 0.4
done
sleep 0.5
shoot 09-profile-graph

step "a value typed into Hertz is clamped, shown, and used as the step length"
read -r hx hy hw hh <<<"$(face_of "Hertz")"
field_now() {
    shoot && region_pixels "$hx" "$hy" "$hw" "$hh"
}
HIGHLIGHT="51 102 204"
typing_shown() { # the frame and the selected old value are highlighted
    has_colour "$hx" "$hy" "$hw" 1 $HIGHLIGHT 20 && has_colour "$hx" "$hy" "$hw" "$hh" $HIGHLIGHT 60
}
click_at $((hx + hw / 2)) $((hy + hh / 2))
wait_until 10 typing_shown || fail "clicking the Hertz field did not open it for typing"
shoot 10-typing
# Keys typed with the pointer over the view go to the field, not to the program.
key_in_view p
sleep 0.5
shoot
paused_text && fail "p typed into the field reached the program (it paused)"
key_in_view 2 Return
wait_until 10 eval '! typing_shown' || fail "Enter did not close the field"
typed=$(field_now)
# Below the limit the value is 5: one step up and two down (the second held at the limit by
# the arrows) must show the very same pixels.
read -r ux uy <<<"$((hx + hw + 6)) $((hy + hh / 4))"
read -r dx dy <<<"$((hx + hw + 6)) $((hy + hh * 3 / 4))"
click_at "$ux" "$uy"
sleep 0.3
[ "$(field_now)" != "$typed" ] || fail "the up arrow did not change the typed value"
click_at "$dx" "$dy"
sleep 0.2
click_at "$dx" "$dy"
sleep 0.3
[ "$(field_now)" = "$typed" ] || fail "typing 2 does not show the lower limit 5 the arrows reach"

step "Escape or a click elsewhere drops what was typed"
click_at $((hx + hw / 2)) $((hy + hh / 2))
wait_until 10 typing_shown || fail "the field did not open again"
key_in_view 1 5 0 Escape
sleep 0.4
[ "$(field_now)" = "$typed" ] || fail "Escape did not restore the value shown"
kill -0 "$app_pid" 2>/dev/null || fail "Escape typed into a field ended the program"
click_at $((hx + hw / 2)) $((hy + hh / 2))
wait_until 10 typing_shown || fail "the field did not open a third time"
key_in_view 1 5 0
click_control "Tests"
sleep 0.4
[ "$(field_now)" = "$typed" ] || fail "a click elsewhere did not drop the typed value"

step "at 5 Hz three single steps drop a resting bomb by 60 h^2 = 2.4 m"
key_in_view p
wait_until 10 paused_text || fail "p did not pause"
# Below the text lines, whose backing would dim the bomb.
read -r bx by <<<"$(to_root -15 20)"
xdotool mousemove "$bx" "$by" keydown shift click 1 keyup shift
bomb_top() { # the highest row of the bomb's outline near x = -15
    pixels $((bx - 5)) $((WY + 20)) 11 $((VH - 40)) | awk '
        function near(a, c) { return a - c <= 3 && c - a <= 3 }
        near($3, 230) && near($4, 178) && near($5, 178) { print $2; exit }'
}
bomb_seen() {
    [ -n "$(bomb_top)" ]
}
wait_until 10 bomb_seen || fail "Shift and a click without moving placed no bomb"
before=$(bomb_top)
for _ in 1 2 3; do
    click_control "Single Step"
    sleep 0.3
done
sleep 0.3
shoot
after=$(bomb_top)
[ -n "$after" ] || fail "the bomb is gone after three single steps"
drop=$((after - before))
# 2.4 m is 2.4 * VH / 50 pixels at zoom 1; at the old 60 Hz it would not move a pixel.
low=$(awk -v h="$VH" 'BEGIN { printf "%d", 2.4 * h / 50 - 3 }')
high=$(awk -v h="$VH" 'BEGIN { printf "%d", 2.4 * h / 50 + 3 }')
[ "$drop" -ge "$low" ] && [ "$drop" -le "$high" ] ||
    fail "the bomb fell $drop pixels in three steps, expected $low to $high (steps of 1/5 s)"
key_in_view p
click_at $((hx + hw / 2)) $((hy + hh / 2))
wait_until 10 typing_shown || fail "the field did not open for 60"
# Typed with the pointer over the panel this time.
xdotool key 6 0 Return
sleep 0.4
[ "$(field_now)" != "$typed" ] || fail "typing 60 did not change the value shown"

# The graph and the text would cover the scene from here on.
click_control "Profile"
click_control "Statistics"

step "a click outside the open list closes it and does nothing else"
read -r _ ltop lrow _ lvisible <<<"$("$layout_tool" "$PH" "$(scene_index "Pyramid")" | grep '^list ')"
# Left of the spinner fields and right of the check boxes, only the open list is white.
list_shown() {
    has_colour "$((PX + 30))" "$((PY + ltop))" 80 $((lvisible * lrow)) $WHITE $((40 * lvisible * lrow))
}
click_control "Restart"
read -r bx by <<<"$(to_root 0 0.5)"
wait_until 10 body_at 0 0.5 || fail "no box at the bottom of the restarted pyramid"
pyramid_title=$(title_pixels)
click_control ""
wait_until 10 list_shown || fail "the list box did not open"
# A press on a box of the pyramid, held and moved, would drag the box if the list were closed.
xdotool mousemove "$bx" "$by" mousedown 1
sleep 0.1
xdotool mousemove $((bx - 40)) $((by - 60))
sleep 0.5
shoot list-closed-by-view
list_shown && fail "a click in the view did not close the list"
has_colour "$WX" "$WY" "$VW" "$VH" $DRAG 1 && fail "the click that closed the list started a drag"
xdotool mouseup 1
[ "$(title_pixels)" = "$pyramid_title" ] || fail "the click that closed the list changed the scene"
click_control ""
wait_until 10 list_shown || fail "the list box did not open again"
click_control "Tests"
sleep 0.4
shoot
list_shown && fail "a click on the panel outside the list did not close it"
[ "$(title_pixels)" = "$pyramid_title" ] || fail "the click that closed the list chose a scene"

step "Contact Forces, Friction Forces and Pairs draw in their colours"
PAIRS="77 230 230"
FORCES="230 230 77"
FRICTION="255 128 26"
for overlay in "Pairs:$PAIRS" "Contact Forces:$FORCES" "Friction Forces:$FRICTION"; do
    label=${overlay%%:*}
    colour=${overlay#*:}
    # A fresh pyramid settles and a bomb lands in it: its contacts slide and push.
    click_control "Restart"
    sleep 0.3
    key_in_view space
    click_control "$label"
    # shellcheck disable=SC2086
    wait_until 10 has_colour "$WX" $((WY + 140)) "$VW" $((VH - 140)) $colour 8 ||
        fail "'$label' draws nothing in ($colour)"
    click_control "$label"
    # shellcheck disable=SC2086
    wait_until 10 eval "! has_colour $WX $((WY + 140)) $VW $((VH - 140)) $colour 8" ||
        fail "'$label' switched off still draws"
done
click_control "Restart"
sleep 0.2
click_control "Contact Forces"
click_control "Friction Forces"
key_in_view space
sleep 0.6
shoot 11-forces
click_control "Contact Forces"
click_control "Friction Forces"
click_control "Pairs"
sleep 0.3
shoot 11-pairs
click_control "Pairs"

step "paused frames leave the profile text as it is; a single step changes it"
click_control "Profile"
key_in_view p
wait_until 10 paused_text || fail "p did not pause"
profile_text() { # a digest of the profile lines (rows 45 to 150 of the view)
    pixels "$WX" $((WY + 34)) 420 118 | awk '{ print $3, $4, $5 }' | md5sum
}
sleep 0.5
shoot
first_profile=$(profile_text)
sleep 1.5
shoot
[ "$(profile_text)" = "$first_profile" ] || fail "the profile text changed while paused (paused frames were counted)"
PRESSED_GREY="178 178 178"
read -r px_ py_ pw_ ph_ <<<"$(face_of "Pause")"
has_colour $((px_ + 2)) $((py_ + 2)) 8 $((ph_ - 4)) $PRESSED_GREY 20 || fail "the Pause button is not drawn down while paused"
shoot 16-paused-pressed
click_control "Single Step"
wait_until 10 eval '[ "$(profile_text)" != "$first_profile" ]' || fail "a single step did not change the profile text"
key_in_view p
wait_until 10 eval '! paused_text' || fail "p did not resume"
wait_until 10 has_colour $((px_ + 2)) $((py_ + 2)) 8 $((ph_ - 4)) $FIELD_GREY 20 || fail "the Pause button stays down after resuming"

step "the profile graph keeps below the text and off the centre, its legend inside the view"
click_control "Statistics"
sleep 0.8
shoot 17-graph-and-text
budget_rows=$(pixels "$WX" "$WY" "$VW" "$VH" | awk -v r=255 -v g=64 -v b=64 '
    function near(a, c) { return a - c <= 3 && c - a <= 3 }
    near($3, r) && near($4, g) && near($5, b) { if (lo == "" || $2 < lo) lo = $2 } END { print lo + 0 }')
[ "$budget_rows" -gt $((WY + VH / 2)) ] || fail "the graph reaches up to row $budget_rows, over the view's centre"
last_text=$(pixels "$WX" "$WY" "$VW" $((VH / 2)) | awk '
    function near(a, c) { return a - c <= 3 && c - a <= 3 }
    near($3, 229) && near($4, 153) && near($5, 153) { if ($2 > hi) hi = $2 } END { print hi + 0 }')
[ "$budget_rows" -gt "$last_text" ] || fail "the graph (from row $budget_rows) covers the text (to row $last_text)"
# With the statistics too, the wrapped lines would fill a narrow view and leave the graph out.
click_control "Statistics"
resize_window 420 480
wait_until 10 has_colour "$WX" $((WY + VH / 2)) "$VW" $((VH / 2)) $VELOCITY 20 ||
    fail "at 420x480 the graph's legend or bands are not in the view"
legend_left=$(colour_extent "$WX" $((WY + VH / 2)) "$VW" $((VH / 2)) $VELOCITY | awk '{ print $1 }')
[ "$legend_left" -ge "$WX" ] || fail "at 420x480 the legend starts left of the view"
shoot 18-graph-420
resize_window 640 480
click_control "Profile"

step "the statistics show the frame rate and step time on a line of their own"
click_control "Statistics"
stat_rows() {
    has_colour "$WX" $((WY + 20)) "$VW" 11 $TEXT 5 && has_colour "$WX" $((WY + 35)) "$VW" 11 $TEXT 5 &&
        has_colour "$WX" $((WY + 50)) "$VW" 11 $TEXT 5
}
wait_until 10 stat_rows || fail "no third statistics line (frame rate and step time)"
click_control "Statistics"

step "h and the Help button show the help; Escape closes it without quitting"
HEADING="255 217 102"
help_shown() {
    has_colour "$WX" "$WY" "$VW" "$VH" $HEADING 40
}
key_in_view h
wait_until 10 help_shown || fail "h did not show the help"
sleep 0.3
shoot 19-help
key_in_view Escape
wait_until 10 eval '! help_shown' || fail "Escape did not close the help"
sleep 0.3
kill -0 "$app_pid" 2>/dev/null || fail "Escape with the help open ended the program"
click_control "Help"
wait_until 10 help_shown || fail "the Help button did not show the help"
click_control "Help"
wait_until 10 eval '! help_shown' || fail "the Help button did not close the help"

step "a held spinner arrow repeats; the caret keys move inside a field"
read -r vx vy vw vh <<<"$(face_of "Vel Iters")"
type_into() { # spinner label, xdotool keys
    local fx fy fw fh
    read -r fx fy fw fh <<<"$(face_of "$1")"
    shift
    click_at $((fx + fw / 2)) $((fy + fh / 2))
    wait_until 10 has_colour "$fx" "$fy" "$fw" 1 $HIGHLIGHT 20 || fail "the field did not open for typing"
    xdotool key "$@"
    sleep 0.4
    shoot
}
xdotool mousemove $((vx + vw + 6)) $((vy + vh * 3 / 4)) mousedown 1
sleep 1.5
xdotool mouseup 1
sleep 0.3
shoot
held=$(region_pixels "$vx" "$vy" "$vw" "$vh")
type_into "Vel Iters" 1 Return
[ "$(region_pixels "$vx" "$vy" "$vw" "$vh")" = "$held" ] ||
    fail "holding the down arrow of Vel Iters did not repeat it down to its limit 1"
type_into "Vel Iters" Home 2 Return
caret=$(region_pixels "$vx" "$vy" "$vw" "$vh")
type_into "Vel Iters" 2 1 Return
[ "$(region_pixels "$vx" "$vy" "$vw" "$vh")" = "$caret" ] ||
    fail "Home then 2 in a field holding 1 did not give 21"
type_into "Vel Iters" 8 Return

step "z after a long wheel zoom-out does not zoom back in"
key_in_view Home
xdotool mousemove $((WX + VW / 2)) $((WY + VH / 2)) click --repeat 40 --delay 20 5
ZOOM=$(awk 'BEGIN { z = 1; for (i = 0; i < 40; i++) z *= 1.1; print z }')
wait_until 10 ground_at -35 || fail "the ground is not where 40 wheel clicks put it"
key_in_view z
sleep 0.4
shoot
ground_at -35 || fail "z after the wheel zoomed the view back in"
key_in_view Home
ZOOM=1

step "r and Restart give the same layout"
choose_scene "Compound Shapes" "$(scene_index "Pyramid")"
compound=$(scene_index "Compound Shapes")
sleep 0.5
key_in_view p
wait_until 10 paused_text || fail "p did not pause"
key_in_view r
sleep 0.5
shoot
cp "$work/shot.png" "$work/after-r.png"
click_control "Restart"
sleep 0.5
shoot
convert "$work/after-r.png" -crop "${VW}x${VH}+${WX}+${WY}" +repage "$work/view-r.png"
convert "$work/shot.png" -crop "${VW}x${VH}+${WX}+${WY}" +repage "$work/view-restart.png"
differing=$(compare -metric AE -fuzz 2% "$work/view-r.png" "$work/view-restart.png" null: 2>&1)
[ "${differing%%.*}" -le 40 ] || fail "r and Restart gave layouts that differ in $differing pixels"
key_in_view p
wait_until 10 eval '! paused_text' || fail "p did not resume"

step "a scene with nothing in the start view says so; v and Fit frame it"
choose_scene "Time of Impact" "$compound"
hint_shown() { # the third line under the title ("Nothing in view: press v ...")
    has_colour "$WX" $((WY + 50)) "$VW" 11 $TEXT 20
}
lit_pixels() { # lit pixels in the view below the text that are not text
    pixels "$WX" $((WY + 70)) "$VW" $((VH - 70)) | awk '
        function near(a, c) { return a - c <= 3 && c - a <= 3 }
        $3 + $4 + $5 > 30 && !(near($3, 229) && near($4, 153) && near($5, 153)) { n++ } END { print n + 0 }'
}
wait_until 10 hint_shown || fail "Time of Impact does not say that nothing is in view"
[ "$(lit_pixels)" -lt 20 ] || fail "Time of Impact shows content in its start view"
shoot 20-nothing-in-view
key_in_view v
wait_until 10 eval '[ "$(lit_pixels)" -ge 200 ]' || fail "v did not bring the scene's shapes into view"
hint_shown && fail "the nothing-in-view line stayed after v"
shoot 21-fit
key_in_view Home
wait_until 10 hint_shown || fail "Home did not go back to the empty start view"
click_control "Fit"
wait_until 10 eval '[ "$(lit_pixels)" -ge 200 ]' || fail "the Fit button did not bring the scene's shapes into view"

step "the open list: keys and the pointer move its highlight, Enter picks, Escape closes"
toi=$(scene_index "Time of Impact")
read -r _ ktop krow kfirst kvisible <<<"$("$layout_tool" "$PH" "$toi" | grep '^list ')"
list_up() {
    has_colour "$((PX + 30))" "$((PY + ktop))" 80 $((kvisible * krow)) $WHITE $((30 * kvisible * krow))
}
lit_row() { # the visible row of the highlight, counted from the list's top
    pixels $((PX + 12)) "$((PY + ktop))" 1 $((kvisible * krow)) | awk -v top="$((PY + ktop))" -v h="$krow" '
        function near(a, c) { return a - c <= 3 && c - a <= 3 }
        near($3, 51) && near($4, 102) && near($5, 204) { print int(($2 - top) / h); exit }'
}
expect_lit() { # visible row, what
    want_lit=$1
    wait_until 10 eval '[ "$(lit_row)" = "$want_lit" ]' || fail "$2: the highlight is on row $(lit_row), expected $1"
}
click_control ""
wait_until 10 list_up || fail "the list did not open"
expect_lit $((toi - kfirst)) "on opening"
key_in_view Down Down
expect_lit $((toi - kfirst + 2)) "after Down Down"
key_in_view Up
expect_lit $((toi - kfirst + 1)) "after Up"
key_in_view End
expect_lit $((kvisible - 1)) "after End"
key_in_view Home
expect_lit 0 "after Home"
key_in_view Escape
wait_until 10 eval '! list_up' || fail "Escape did not close the list"
sleep 0.3
kill -0 "$app_pid" 2>/dev/null || fail "Escape with the list open ended the program"
toi_title=$(title_pixels)
[ "$(title_pixels)" = "$toi_title" ] || fail "Escape changed the scene"
click_control ""
wait_until 10 list_up || fail "the list did not open again"
read -r fx _ <<<"$(control "")"
xdotool mousemove "$fx" $((PY + ktop + 4 * krow + krow / 2))
expect_lit 4 "with the pointer over the fifth row"
shoot 22-list-hover
xdotool click 5
sleep 0.3
expect_lit 4 "after a wheel click (the row under the pointer)"
xdotool key Return
wait_until 10 title_differs_from "$toi_title" || fail "Enter did not pick the highlighted row"
# The list opened on Time of Impact again; one wheel click down scrolled it by three rows.
picked=$((kfirst + 3))
[ $((picked + kvisible)) -le "$scene_count" ] || picked=$((scene_count - kvisible))
picked=$((picked + 4))
picked_title=$(scene_title "$picked")
read -r tlo thi <<<"$(colour_extent "$WX" $((WY + 3)) "$VW" 16 $TEXT)"
[ $((thi - tlo)) -ge $((8 * (${#picked_title} - 1) - 2)) ] && [ $((thi - tlo)) -le $((8 * ${#picked_title})) ] ||
    fail "Enter did not pick '$picked_title', the row under the pointer"
choose_scene "Pyramid" "$picked"
wait_until 10 body_at 0 0.5 || fail "no pyramid after going back to it"

step "after resizing to three sizes the panel is drawn in full where it is hit"
AABB="230 77 230"
shoot
convert "$work/shot.png" -crop "${PW}x${PH}+${PX}+${PY}" +repage "$work/panel-before.png"
# The Draw group's check boxes as drawn: white boxes one pixel in from their left edge, with the
# panel's grey just left of them, at column 15 of the panel.
drawn_boxes() {
    pixels $((PX + 12)) "$PY" 4 "$PH" | awk -v oy="$PY" -v ox="$PX" '
        function white(r, g, b) { return r >= 252 && g >= 252 && b >= 252 }
        $1 == ox + 12 { left[$2] = white($3, $4, $5) }
        $1 == ox + 15 { col[$2] = white($3, $4, $5); if ($2 > last) last = $2 }
        END { run = 0
              for (y = oy; y <= last + 1; y++) {
                  if ((y in col) && col[y] && !left[y]) { if (run == 0) start = y; run++ }
                  else { if (run >= 10 && run <= 12) print start + int(run / 2); run = 0 } } }'
}
laid_out_boxes() { # centre rows of the Draw group's check boxes where the layout puts them
    awk -v oy="$PY" '$1 == "control" && $3 == 14 && $6 == 13 { print oy + $4 + 6 }' "$work/layout"
}
same_rows() { # two lists of rows agree within a pixel
    paste -d' ' <(echo "$1") <(echo "$2") |
        awk 'NF != 2 || $1 - $2 > 1 || $2 - $1 > 1 { bad = 1 } END { exit bad }'
}
check_panel_at() { # width height name
    resize_window "$1" "$2"
    # The margin at the bottom-left corner (on the right there may be the scroll bar).
    wait_until 10 has_colour $((PX + 1)) $((PY + PH - 3)) 2 2 $PANEL_GREY 4 ||
        fail "at ${1}x${2} the panel's bottom corner is not drawn"
    local boxes
    for _ in $(seq 20); do
        shoot
        boxes=$(drawn_boxes)
        [ "$(echo "$boxes" | grep -c .)" = 11 ] && break
        sleep 0.1
    done
    shoot "$3"
    [ "$(echo "$boxes" | grep -c .)" = 11 ] ||
        fail "at ${1}x${2} the panel shows $(echo "$boxes" | grep -c .) of the 11 Draw check boxes"
    same_rows "$boxes" "$(laid_out_boxes)" ||
        fail "at ${1}x${2} the check boxes are drawn at rows $(echo $boxes), laid out at $(echo $(laid_out_boxes))"
    has_colour "$PX" "$PY" "$PW" "$PH" $PANEL_GREY $((PW * PH / 3)) || fail "at ${1}x${2} the panel is not filled"
    # Click AABBs, the third box, where it is drawn: its tick and the boxes in the view appear.
    local ay
    ay=$(echo "$boxes" | sed -n 3p)
    click_at $((PX + 20)) "$ay"
    wait_until 10 has_colour "$WX" "$WY" "$VW" "$VH" $AABB 20 ||
        fail "at ${1}x${2} a click on the drawn AABBs box did not switch on the boxes"
    pixels $((PX + 14)) $((ay - 6)) 13 13 | awk '$3 < 60 { n++ } END { exit !(n >= 4) }' ||
        fail "at ${1}x${2} the AABBs box shows no tick after the click"
    click_at $((PX + 20)) "$ay"
    wait_until 10 eval "! has_colour $WX $WY $VW $VH $AABB 20" ||
        fail "at ${1}x${2} a second click on AABBs did not switch the boxes off"
}
check_panel_at 520 400 12-small
check_panel_at 900 700 13-large
check_panel_at 640 480 14-start-size-again
sleep 0.3
shoot
convert "$work/shot.png" -crop "${PW}x${PH}+${PX}+${PY}" +repage "$work/panel-after.png"
differing=$(compare -metric AE -fuzz 2% "$work/panel-before.png" "$work/panel-after.png" null: 2>&1)
[ "${differing%%.*}" -le 40 ] ||
    fail "back at the start size the panel differs from before the resizes in $differing pixels"

step "a window shorter than the panel scrolls it to reach the bottom controls"
THUMB="148 148 148"
resize_window 640 300
wait_until 10 has_colour $((PX + PW - 8)) "$PY" 6 "$PH" $THUMB 30 || fail "the short panel shows no scroll bar"
for _ in 1 2 3 4; do
    xdotool mousemove $((PX + PW / 2)) $((PY + PH / 2)) click 5
    sleep 0.1
done
measure_window 4
read -r _ qy <<<"$(control "Quit")"
[ "$qy" -lt $((PY + PH)) ] || fail "four wheel clicks did not bring Quit into the short panel"
wait_until 10 has_colour $((PX + 10)) $((qy - 4)) 10 8 $FIELD_GREY 40 || fail "the scrolled panel does not show Quit where it is laid out"
shoot 15-short-window
click_control "Pause"
wait_until 10 paused_text || fail "Pause, reached by scrolling, did not pause"
click_control "Pause"
wait_until 10 eval '! paused_text' || fail "Pause did not resume"
resize_window 640 480

step "Escape ends the program with status 0"
key_in_view Escape
expect_clean_exit Escape

fi # not scenes_only

# ---------------------------------------------------------------------------------------------
# Every registered scene, reached with ], a few seconds after it starts.

step "] tours all $scene_count scenes; each shows content and its title"
mkdir -p "$artifacts/scenes"
open_window
wait_until 10 has_colour $((PX + PW - 4)) $((PY + PH - 4)) 2 2 $PANEL_GREY 4 || fail "the panel was not drawn"
# Title text: 8-pixel glyphs from column 5 of the window, which the view's projection maps
# to column 5 * VW / WW; the band holds the title and nothing else.
title_extent_fits() { # title
    local lo hi n
    read -r lo hi <<<"$(colour_extent "$WX" $((WY + 3)) "$VW" 16 $TEXT)"
    n=${#1}
    [ "$lo" -ge "$WX" ] && [ "$lo" -le $((WX + 8)) ] &&
        [ $((hi - lo)) -ge $((8 * (n - 1) - 2)) ] && [ $((hi - lo)) -le $((8 * n)) ]
}
# Drawn content: lit pixels below the title that are not text.
content_pixels() {
    pixels "$WX" $((WY + 20)) "$VW" $((VH - 20)) | awk '
        function near(a, c) { return a - c <= 3 && c - a <= 3 }
        $3 + $4 + $5 > 30 && !(near($3, 229) && near($4, 153) && near($5, 153)) { n++ } END { print n + 0 }'
}
previous=""
for i in $(seq 0 $((scene_count - 1))); do
    name=$(scene_title "$i")
    if [ "$i" -gt 0 ]; then
        key_in_view bracketright
        wait_until 10 title_differs_from "$previous" || fail "] did not switch from scene $((i - 1)) to '$name'"
    fi
    # A scene may blow its bodies out of view within a second ("Add Pair Stress Test" does),
    # so its content is looked for in the first frame that shows its title as well; the
    # screenshot is taken a few seconds in, or of that first frame when nothing is left to
    # see by then.
    [ "$i" -gt 0 ] || shoot
    cp "$work/shot.png" "$work/early.png"
    early=$(content_pixels)
    sleep "$scene_seconds"
    shoot
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended during '$name' without Escape"
    late=$(content_pixels)
    title_extent_fits "$name" ||
        fail "scene $i: no title as long as '$name' at the top left ($(colour_extent "$WX" $((WY + 3)) "$VW" 16 $TEXT))"
    # Text that ran on under the panel would cross the view's last columns.
    [ "$(count_colour $((WX + VW - 8)) "$WY" 8 "$VH" $TEXT)" = 0 ] ||
        fail "scene $i '$name': text runs under the panel at ${WW}x${WH}"
    if [ "$early" -lt 100 ] && [ "$late" -lt 100 ]; then
        # Tool scenes draw small outlines, or ("Time of Impact") outside the start view:
        # z shows more of the world until what they draw is in sight.
        for _ in $(seq 1 15); do key_in_view z; done
        sleep 0.5
        shoot
        zoomed=$(content_pixels)
        [ "$zoomed" -ge 20 ] || [ "$late" -ge 20 ] ||
            fail "scene $i '$name' shows only $early, then $late lit pixels in the view, $zoomed zoomed out"
    elif [ "$late" -lt 100 ]; then
        cp "$work/early.png" "$work/shot.png"
    fi
    file=$(printf '%02d-%s' "$i" "$name" | tr -c 'A-Za-z0-9_.\n-' '-')
    convert "$work/shot.png" -crop "${VW}x${VH}+${WX}+${WY}" +repage "$artifacts/scenes/$file.png"
    previous=$(title_pixels)
done
if [ "$scene_count" -gt 1 ]; then
    first_title_now=$(title_pixels)
    key_in_view bracketright
    wait_until 10 title_differs_from "$first_title_now" || fail "] on the last scene did not wrap around"
    title_extent_fits "$(scene_title 0)" || fail "] on the last scene did not come back to the first"
fi
kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the tour without Escape"
key_in_view Escape
expect_clean_exit "Escape after the tour"

if [ -n "$contact_sheet" ]; then
    montage "$artifacts"/scenes/*.png -tile 8x -geometry 220x240+3+3 -background '#303030' -depth 8 "$contact_sheet" ||
        fail "montage could not make the contact sheet"
    echo "contact sheet of $scene_count scenes: $contact_sheet"
fi

if [ "$scenes_only" = 0 ]; then
    step "the Quit button ends the program with status 0"
    open_window
    wait_until 10 has_colour $((PX + PW - 4)) $((PY + PH - 4)) 2 2 $PANEL_GREY 4 || fail "the panel was not drawn"
    click_control "Quit"
    expect_clean_exit Quit

    if [ -n "$docs" ]; then
        cp "$artifacts/01-first-scene.png" "$docs/testbed-first-scene.png"
        cp "$artifacts/07-pyramid-stats.png" "$docs/testbed-pyramid-stats.png"
        cp "$artifacts/09-profile-graph.png" "$docs/testbed-profile-graph.png"
        cp "$artifacts/10-typing.png" "$docs/testbed-typing.png"
        cp "$artifacts/11-forces.png" "$docs/testbed-forces.png"
        cp "$artifacts/11-pairs.png" "$docs/testbed-pairs.png"
        cp "$artifacts/15-short-window.png" "$docs/testbed-short-window.png"
        cp "$artifacts/00-help.png" "$docs/testbed-help.png"
    fi
fi
echo "PASS (screenshots in $artifacts)"

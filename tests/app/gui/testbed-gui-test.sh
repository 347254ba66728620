#!/usr/bin/env bash
# End-to-end test of pendra-testbed in a private X server, driven from outside as a person
# would: it clicks, drags, types and turns the wheel, and reads the screen back as pixels.
#
#   testbed-gui-test.sh --testbed=PATH --layout=PATH --artifacts=DIR [--docs=DIR]
#
# --layout is pendra-panel-layout, which prints where the panel puts its controls.
# Screenshots go to the artifacts folder; with --docs, the two documentation screenshots are
# written there as well. Exits 77 (skipped) when a tool is missing, except in CI, where the
# tools are installed and a missing one is a failure.

set -u

testbed=""
layout_tool=""
artifacts=""
docs=""
for arg in "$@"; do
    case "$arg" in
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

for tool in Xvfb xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null 2>&1 || missing "$tool is not installed"
done
[ -n "$testbed" ] && [ -x "$testbed" ] || missing "pendra-testbed was not built (freeglut, GL or GLU missing)"
[ -x "$layout_tool" ] || missing "pendra-panel-layout was not built"
[ -n "$artifacts" ] || {
    echo "--artifacts is required" >&2
    exit 2
}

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
start_testbed

step "the window opens with its title"
win=$(timeout 10 xdotool search --sync --name '^Pendra Version' | head -n 1)
[ -n "$win" ] || fail "no window titled 'Pendra Version ...' appeared"
title=$(xdotool getwindowname "$win")
[ "$title" = "Pendra Version 2.2.2" ] || fail "window title is '$title'"

# Without a window manager the window lands where X puts it; park it in the corner.
timeout 3 xdotool windowmove --sync "$win" 0 0 2>/dev/null || xdotool windowmove "$win" 0 0
sleep 0.1
geometry() { # window -> "x y width height" on the root window
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
read -r WX WY WW WH <<<"$(geometry "$win")"
[ "$WW" = 640 ] && [ "$WH" = 480 ] || fail "window is ${WW}x${WH}, expected 640x480"

panel_id=$(xwininfo -children -id "$win" | awk '/^ +0x[0-9a-f]+/ { print $1; exit }')
[ -n "$panel_id" ] || fail "the window has no panel sub-window"
read -r PX PY PW PH <<<"$(geometry "$panel_id")"
[ "$PW" -gt 0 ] && [ "$((PX + PW))" = "$((WX + WW))" ] && [ "$PY" = "$WY" ] && [ "$PH" = "$WH" ] ||
    fail "the panel (${PW}x${PH}+${PX}+${PY}) is not docked on the right of the window"
VW=$((WW - PW)) # the view the panel leaves free
VH=$WH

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

"$layout_tool" "$PH" >"$work/layout" || fail "pendra-panel-layout failed"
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
scene_count=$(grep -c '^item ' "$work/layout")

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
        has_colour "$((PX + 8))" "$((PY + top))" 150 $((visible * row_height)) $WHITE $((50 * visible))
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

step "both windows are drawn"
wait_until 10 has_colour $((PX + PW - 4)) $((PY + PH - 4)) 2 2 $PANEL_GREY 4 || fail "the panel was not drawn"
read -r lx ly <<<"$(control "")"
wait_until 10 has_colour "$lx" "$ly" 2 2 $WHITE 4 || fail "the list box field was not drawn"
sleep 0.5
shoot 01-first-scene
first_title=$(title_pixels)
has_colour "$WX" "$WY" 120 20 $TEXT 10 || fail "the first scene's title is not drawn at the top left"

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
# Find the top of the column at x = -10 from above.
read -r cx _ <<<"$(to_root -10 0)"
read -r _ cy_top <<<"$(to_root -10 30)"
read -r _ cy_ground <<<"$(to_root -10 0)"
top_y=$(pixels "$cx" "$cy_top" 1 $((cy_ground - cy_top)) | awk '
    function near(a, c) { return a - c <= 3 && c - a <= 3 }
    (near($3, 57) && near($4, 45) && near($5, 45)) || (near($3, 38) && near($4, 38) && near($5, 38)) { print $2; exit }')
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
spinner_field() { # label -> root "x y w h" of its value field (the face ends at the arrows)
    awk -v label="$1" -v ox="$PX" -v oy="$PY" '
        $1 == "control" { name = $0; sub(/^control [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+ ?/, "", name)
            if (name == label) { print ox + $3, oy + $4, $5, $6; exit } }' "$work/layout"
}
field_differs_from() { # label digest
    local x y w h
    read -r x y w h <<<"$(spinner_field "$1")"
    [ "$(region_pixels "$x" "$y" "$w" "$h")" != "$2" ]
}
read -r hx hy hw hh <<<"$(spinner_field "Hertz")"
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
read -r vx vy vw vh <<<"$(spinner_field "Pos Iters")"
shoot
pos_before=$(region_pixels "$vx" "$vy" "$vw" "$vh")
# The arrows sit just right of the field: the upper half steps up, the lower half down.
xdotool mousemove $((vx + vw + 6)) $((vy + vh * 3 / 4))
for _ in $(seq 5); do xdotool click 1; done
wait_until 10 field_differs_from "Pos Iters" "$pos_before" || fail "the down arrow did not change Pos Iters"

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

step "Escape ends the program with status 0"
key_in_view Escape
expect_clean_exit Escape

step "the Quit button ends the program with status 0"
start_testbed
win=$(timeout 10 xdotool search --sync --name '^Pendra Version' | head -n 1)
[ -n "$win" ] || fail "the second run opened no window"
timeout 3 xdotool windowmove --sync "$win" 0 0 2>/dev/null || xdotool windowmove "$win" 0 0
wait_until 10 has_colour $((PX + PW - 4)) $((PY + PH - 4)) 2 2 $PANEL_GREY 4 || fail "the panel was not drawn"
click_control "Quit"
expect_clean_exit Quit

if [ -n "$docs" ]; then
    cp "$artifacts/01-first-scene.png" "$docs/testbed-first-scene.png"
    cp "$artifacts/07-pyramid-stats.png" "$docs/testbed-pyramid-stats.png"
fi
echo "PASS (screenshots in $artifacts)"

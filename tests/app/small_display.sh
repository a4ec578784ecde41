#!/usr/bin/env bash
# Starts the standalone program on a 1280 x 720 X server of its own and checks that its whole window
# lies on that screen: with a fresh profile, and with a window position saved on a bigger display.
# With a second argument, screenshots of the screen are saved into that folder.
set -u

if [ -z "${VORTISANE_SMALL_DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed." >&2; exit 1; }
    VORTISANE_SMALL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi

screenshots="${2:-}"
. "$(dirname "$0")/app_test_support.sh"

screen_width=1280
screen_height=720

window_of() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep '"Vortisane"' | awk '{print $1}'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1\$" && { echo "$id"; return 0; }
    done
    return 1
}

geometry_value() {
    echo "$1" | sed -n "s/^ *$2: *\(-\?[0-9]*\).*/\1/p"
}

window_is_editor_sized() {
    local id info
    id=$(window_of "$1") || return 1
    info=$(xwininfo -id "$id" 2>/dev/null) || return 1
    [ "$(geometry_value "$info" "Width")" -ge 1000 ] 2>/dev/null && [ "$(geometry_value "$info" "Height")" -ge 700 ] 2>/dev/null
}

check_case() {
    local name=$1 pid id info x y w h
    "$program" >"$home/$name.log" 2>&1 &
    pid=$!
    wait_for 60 has_window "$pid" || fail "$name: no window appeared"
    # The window is mapped small and placed once its editor exists, which takes a while on a slow
    # machine: wait until it is drawn at an editor's size (or give up and judge what is there), then
    # give the placement a moment to settle.
    wait_for 60 window_is_editor_sized "$pid"
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "$name: the program ended"
    id=$(window_of "$pid") || fail "$name: the window went away"
    info=$(xwininfo -id "$id")
    x=$(geometry_value "$info" "Absolute upper-left X")
    y=$(geometry_value "$info" "Absolute upper-left Y")
    w=$(geometry_value "$info" "Width")
    h=$(geometry_value "$info" "Height")
    echo "$name: window ${w}x${h} at ${x},${y} on a ${screen_width}x${screen_height} screen"

    if [ -n "$screenshots" ] && command -v import >/dev/null 2>&1; then
        mkdir -p "$screenshots"
        import -window root "$screenshots/standalone-1280x720-$name.png" || echo "Could not capture the screen." >&2
    fi

    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] || fail "$name: the window starts off the screen"
    [ $((x + w)) -le "$screen_width" ] || fail "$name: the window ends past the right edge"
    [ $((y + h)) -le "$screen_height" ] || fail "$name: the window ends past the bottom edge"
    # Drawn smaller, not cut: at least the editor's smallest size drawn at the fitted scale.
    [ "$w" -ge 1000 ] && [ "$h" -ge 700 ] || fail "$name: the window is smaller than the editor drawn to fit"

    # Gone before the next start, which would otherwise hand its command line to this one.
    kill -TERM "$pid" 2>/dev/null
    wait_for 10 sh -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

check_case fresh

mkdir -p "$home/.config/Vortisane"
cat >"$home/.config/Vortisane/Vortisane.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="windowX" val="1700"/>
  <VALUE name="windowY" val="900"/>
</PROPERTIES>
XML
check_case saved-on-bigger-display

echo "The standalone window fits a 1280 x 720 screen."
exit 0

# Sourced by the test and run scripts: a private Wine prefix and, when asked, a private Xvfb display.
#   wine_env_start [--xvfb] [--private-home]
#                             sets WINEPREFIX and friends, boots and warms the prefix; with
#                             --private-home the prefix's profile folders (Desktop, Documents,
#                             Music...) are private too instead of the user's home
#   wine_env_stop             ends the prefix's wineserver and Xvfb, removes the private folders
#   wine_link_cjk_font        lets the prefix's dialog fonts draw CJK characters
#   wine_run COMMAND...       runs a Wine command (wine, wineboot, winepath) with the kernel's
#                             address randomization off, as the tests run
# SUNDRAL_WINE_KEEP=1 keeps the folder (for looking at a failed run).

# Wine names Unix files in the character set of the locale: under the C/POSIX locale (a login
# shell with no LANG, as a new account or a bare CI runner has) it cannot create or open a file
# whose name is outside ASCII. C.UTF-8 is always there in Debian's libc.
if [ "$(locale charmap 2>/dev/null)" = ANSI_X3.4-1968 ]; then export LC_ALL=C.UTF-8; fi

# Runs a Wine command with the address space laid out the same each time: with the kernel's
# address randomization, about one Wine start in 5,000 fails (see scripts/wine-test.sh).
wine_run() { setarch "$(uname -m)" -R "$@"; }

wine_env_start() {
  SUNDRAL_WINE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/sundral-wine.XXXXXX")
  export WINEPREFIX=$SUNDRAL_WINE_DIR/prefix
  export WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Wine puts its recycle bin and desktop entries under the XDG folders; keep them private too.
  export XDG_DATA_HOME=$SUNDRAL_WINE_DIR/xdg/data XDG_CONFIG_HOME=$SUNDRAL_WINE_DIR/xdg/config \
         XDG_CACHE_HOME=$SUNDRAL_WINE_DIR/xdg/cache XDG_RUNTIME_DIR=$SUNDRAL_WINE_DIR/xdg/run
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  local xvfb= arg
  for arg in "$@"; do
    case "$arg" in
      --xvfb) xvfb=1 ;;
      # Wine links the profile's Desktop, Documents, Music and Pictures to the home folder: tests
      # would see whatever the user keeps there (a full desktop fills the folder tree).
      --private-home) export HOME=$SUNDRAL_WINE_DIR/home; mkdir -p "$HOME" ;;
    esac
  done

  if [ -n "$xvfb" ]; then
    Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset \
      7>"$SUNDRAL_WINE_DIR/display" >"$SUNDRAL_WINE_DIR/xvfb.log" 2>&1 &
    SUNDRAL_XVFB_PID=$!
    for _ in $(seq 100); do
      [ -s "$SUNDRAL_WINE_DIR/display" ] && break
      sleep 0.1
    done
    [ -s "$SUNDRAL_WINE_DIR/display" ] || { cat "$SUNDRAL_WINE_DIR/xvfb.log" >&2; echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$(head -n1 "$SUNDRAL_WINE_DIR/display")
  fi

  wine_run wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
  # Keep a warm wineserver whose standard streams are detached from ours: otherwise Wine's own
  # background processes inherit the caller's output pipe, and every test waits on them. It must
  # start before any other wine command: that would start a server of its own, which leaves with
  # its last process, and this one would then find a server running and quietly do nothing.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  # Debian's Wine does not find its own fonts (Tahoma, Marlett) unless they are in the prefix.
  cp -f /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  wine_link_cjk_font
  # No window manager under Xvfb: let Wine draw no decorations it cannot manage.
  wine_run wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
  # On our own Xvfb no window manager runs: Wine then waits about two seconds each time it hides a
  # managed window for a manager that never answers. Unmanaged windows hide at once.
  if [ -n "$xvfb" ]; then
    wine_run wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  fi
  wine_run wine cmd /c exit </dev/null >/dev/null 2>&1
}

# Links the CJK font that the set-up installs (fonts-wqy-microhei) to the fonts that the program's
# windows draw with, in the prefix that WINEPREFIX names (Wine's default one when unset). Wine's own
# fonts have no Chinese, Japanese or Korean glyphs, and the fonts that its default links name are
# Windows fonts that are not there, so such names would show as empty boxes. The link goes in front
# of the links already set; a prefix that has it already is left as it is.
wine_link_cjk_font() {
  [ -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ] || return 0
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  local link='wqy-microhei.ttc,WenQuanYi Micro Hei' face old
  # Tahoma is the dialogs' font and Wine's own for menus, tips and the status bar; "MS Shell Dlg"
  # stands for it. Bold Tahoma (the title bars) is linked by its own name. Wine draws the other
  # names with whatever font it substitutes.
  for face in Tahoma 'Tahoma Bold' 'Microsoft Sans Serif' 'MS Sans Serif' 'Segoe UI'; do
    # A face without links yet has no value: the query fails, and the old list is empty.
    old=$(wine_run wine reg query "$key" /v "$face" </dev/null 2>/dev/null | tr -d '\r' |
          sed -n "s/^ *$face *REG_MULTI_SZ *//p") || old=
    case "$old" in *"$link"*) continue ;; esac
    wine_run wine reg add "$key" /v "$face" /t REG_MULTI_SZ /d "$link${old:+\\0$old}" /f </dev/null >/dev/null 2>&1 || true
  done
  # Edit boxes (the list's rename editor) draw through Wine's Uniscribe, which does not follow the
  # links above: it takes the font for a script from its own fallback list, by the script's tag
  # (Han, Kana, Hangul, Bopomofo), and that list names fonts Wine doesn't have.
  # A prefix that has a fallback list of its own keeps it.
  wine_run wine reg query 'HKCU\Software\Wine\Uniscribe\Fallback' </dev/null >/dev/null 2>&1 && return 0
  local reg tag
  reg=$(mktemp "${TMPDIR:-/tmp}/sundral-cjk.XXXXXX.reg")
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Uniscribe\\Fallback]\r\n'
    for tag in 696e6168 616e616b 676e6168 6f706f62; do
      printf '"%s"="WenQuanYi Micro Hei"\r\n' "$tag"
    done
  } >"$reg"
  wine_run wine reg import "$(wine_run winepath -w "$reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true
  rm -f "$reg"
}

wine_env_stop() {
  [ -n "${SUNDRAL_WINE_DIR:-}" ] || return 0
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "${SUNDRAL_XVFB_PID:-}" ]; then kill "$SUNDRAL_XVFB_PID" 2>/dev/null || true; wait "$SUNDRAL_XVFB_PID" 2>/dev/null || true; fi
  if [ -z "${SUNDRAL_WINE_KEEP:-}" ]; then rm -rf "$SUNDRAL_WINE_DIR"; else echo "kept $SUNDRAL_WINE_DIR" >&2; fi
  SUNDRAL_WINE_DIR=
}

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The install rule into a temporary prefix: the layout a user and a packager
# expect, the documents Debian asks for, and the installed program, started
# through its link on the PATH, reading the installed tips file through the
# link beside it; the launcher and the autostart entry for a login.
# Usage: install.sh CMAKE BUILD-DIR CONFIG SOURCE-DIR VERSION APPSTREAM-ID
#     BINDIR PROGRAMDIR DATADIR MANDIR DOCDIR SYSCONFDIR DEB-SYSCONFDIR
# (the folders relative to the prefix, as GNUInstallDirs gives them).
source "$(dirname "$0")/../e2e/lib.sh"
CMAKE=$1 BUILD=$2 CONFIG=$3 SOURCE=$4 VERSION=$5 ID=$6
BINDIR=$7 PROGRAMDIR=$8 DATADIR=$9 MANDIR=${10} DOCDIR=${11} SYSCONFDIR=${12} DEB_SYSCONFDIR=${13}
source "$(dirname "$0")/manifest.sh"
source "$(dirname "$0")/layout.sh"
SAMPLE="$SOURCE/resources/verza.clv"

prefix="$E2E_WORK/prefix"
"$CMAKE" --install "$BUILD" --prefix "$prefix" --config "$CONFIG" >"$E2E_WORK/install.log" 2>&1 \
    || fail "the install failed: $(cat "$E2E_WORK/install.log")"

echo "-- the prefix holds the program, its launcher, its tips, the links, the desktop entries, the icons, the metadata and the documents, and nothing else"
found=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$LAYOUT" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$LAYOUT") <(echo "$found") || true)"

[ -f "$prefix/$program" ] && [ -x "$prefix/$program" ] || fail "$program is not an executable file"

echo "-- the tips are in the configuration folder, and the link beside the program, relative, leads there"
conf="$SYSCONFDIR/$conf_tips"
[ -f "$prefix/$conf" ] && [ ! -L "$prefix/$conf" ] || fail "$conf is not a regular file"
cmp -s "$SAMPLE" "$prefix/$conf" || fail "$conf is not a byte-exact copy of $SAMPLE"
[ -L "$prefix/$tips" ] || fail "$tips is not a symbolic link"
case "$(readlink "$prefix/$tips")" in /*) fail "$tips points to the absolute $(readlink "$prefix/$tips")" ;; esac
[ "$(realpath "$prefix/$tips")" = "$(realpath "$prefix/$conf")" ] \
    || fail "$tips leads to $(realpath "$prefix/$tips"), not to $conf"

echo "-- the launcher: an executable that needs QtCore and no graphical library"
[ -f "$prefix/$launcher" ] && [ -x "$prefix/$launcher" ] || fail "$launcher is not an executable file"
needed=$(readelf -d "$prefix/$launcher" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -q '^libQt6Core\.so' <<<"$needed" || fail "$launcher does not link QtCore: $needed"
! grep -qE '^libQt6(Gui|Widgets)|^libX|^libwayland' <<<"$needed" \
    || fail "$launcher links a graphical library: $needed"

echo "-- the autostart entry: valid, in English and Italian, starting the launcher by its absolute path"
autostart_entry="$SYSCONFDIR/$autostart"
# Warnings and hints too: desktop-file-validate fails only on errors.
said=$(desktop-file-validate "$prefix/$autostart_entry" 2>&1) && [ -z "$said" ] \
    || fail "$autostart_entry is not a clean desktop entry: $said"
in_entry() { grep -qxF "$1" "$prefix/$autostart_entry" || fail "$autostart_entry has no line \"$1\""; }
in_entry "[Desktop Entry]"
in_entry "Type=Application"
in_entry "Exec=$prefix/$launcher"
in_entry "TryExec=$prefix/$launcher"
for key in Name Name\\[it\\] Comment Comment\\[it\\]; do
    grep -qE "^$key=.+" "$prefix/$autostart_entry" || fail "$autostart_entry has no $key"
done

echo "-- the link is relative and leads to the program"
[ -L "$prefix/$link" ] || fail "$link is not a symbolic link"
target=$(readlink "$prefix/$link")
case "$target" in /*) fail "$link points to the absolute $target" ;; esac
[ "$(realpath "$prefix/$link")" = "$(realpath "$prefix/$program")" ] \
    || fail "$link leads to $(realpath "$prefix/$link"), not to $program"

echo "-- the desktop entry names the program, its link and its icon"
desktop-file-validate "$prefix/$entry" || fail "$entry is not a valid desktop entry"
has_line() { grep -qxF "$1" "$prefix/$entry" || fail "$entry has no line \"$1\""; }
has_line "[Desktop Entry]"
has_line "Type=Application"
has_line "Name=Suggerimento del giorno"
has_line "Exec=$(basename "$link")"
has_line "Icon=$(basename "$icon32" .png)"
grep -qE '^Categories=(.*;)?Utility;' "$prefix/$entry" || fail "$entry is not in the Utility category"
grep -qE '^Comment=.+' "$prefix/$entry" || fail "$entry has no comment"

echo "-- the icons: a 32 x 32 PNG and a scalable SVG"
[ "$(od -An -tx1 -N8 "$prefix/$icon32" | tr -d ' \n')" = 89504e470d0a1a0a ] \
    || fail "$icon32 is not a PNG"
[ "$(od -An -tu1 -j16 -N8 "$prefix/$icon32" | tr -s ' \n' ' ')" = " 0 0 0 32 0 0 0 32 " ] \
    || fail "$icon32 is not 32 x 32"
grep -q '<svg[ >]' "$prefix/$iconsvg" && grep -q '</svg>' "$prefix/$iconsvg" \
    || fail "$iconsvg is not an SVG picture"
if command -v xmllint >/dev/null; then
    xmllint --noout "$prefix/$iconsvg" || fail "$iconsvg is not well-formed"
fi

# The newest release in CHANGELOG.md, whose heading is "## VERSION - DATE".
heading=$(grep -m1 -E '^## ' "$SOURCE/CHANGELOG.md")
release_version=$(sed -E 's/^## ([^ ]+) - .*/\1/' <<<"$heading")
release_date=$(sed -E 's/^## [^ ]+ - ([0-9-]+)$/\1/' <<<"$heading")
[ "$release_version" = "$VERSION" ] \
    || fail "CHANGELOG.md's newest release is $release_version, the project's version $VERSION"

# gzip -9n's output: no file name or other extra, no time, the most compression.
compressed_as_debian_wants() {
    local header
    header=$(od -An -tx1 -N10 "$prefix/$1" | tr -d ' \n')
    [ "${header:0:6}" = 1f8b08 ] || fail "$1 is not gzip data"
    [ "${header:6:2}" = 00 ] || fail "$1 carries a file name or other extras (flags ${header:6:2})"
    [ "${header:8:8}" = 00000000 ] || fail "$1 carries a time: not reproducible"
    [ "${header:16:2}" = 02 ] || fail "$1 is not compressed at the most (gzip -9)"
    gzip -t "$prefix/$1" || fail "$1 is damaged"
}

echo "-- the copyright file, in Debian's machine-readable form, carries the licence word for word"
[ "$(head -n1 "$prefix/$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "$copyright does not declare the machine-readable format"
bad=$(grep -nvE '^([A-Za-z-]+: .*| .+|)$' "$prefix/$copyright" || true)
[ -z "$bad" ] || fail "$copyright has lines that are neither a field nor its continuation: $bad"
notice=$(sed -n 's/^Copyright (c) //p' "$SOURCE/LICENSE")
[ "$notice" = "2026 Suggerimento contributors" ] || fail "LICENSE's notice is \"$notice\""
files=$(awk '/^Files: \*$/ { p = 1 } p && /^$/ { exit } p' "$prefix/$copyright")
grep -qxF "Copyright: $notice" <<<"$files" && grep -qxF "License: Expat" <<<"$files" \
    || fail "$copyright does not give every file to \"$notice\" under Expat (MIT): $files"
licence=$(awk '/^License: Expat$/ { n++; next } n == 2 && /^ / { sub(/^ /, ""); if ($0 == ".") $0 = ""; print; next } n == 2 { exit }' "$prefix/$copyright")
[ "$licence" = "$(sed '1,/^Copyright (c) /d' "$SOURCE/LICENSE" | sed '1{/^$/d}')" ] \
    || fail "the licence text in $copyright differs from LICENSE:
$(diff <(sed '1,/^Copyright (c) /d' "$SOURCE/LICENSE" | sed '1{/^$/d}') <(echo "$licence") || true)"
grep -qx 'MIT License' "$SOURCE/LICENSE" || fail "LICENSE is not the MIT licence"

echo "-- the changelog: Debian's format, the project's version, CHANGELOG.md's items, compressed reproducibly"
compressed_as_debian_wants "$changelog"
gzip -dc "$prefix/$changelog" >"$E2E_WORK/changelog"
dpkg-parsechangelog -l "$E2E_WORK/changelog" >"$E2E_WORK/parsed" 2>"$E2E_WORK/parse.log" \
    && [ ! -s "$E2E_WORK/parse.log" ] || fail "the changelog does not parse: $(cat "$E2E_WORK/parse.log")"
field() { sed -n "s/^$1: //p" "$E2E_WORK/parsed"; }
[ "$(field Version)" = "$VERSION" ] || fail "the changelog's version is $(field Version), not $VERSION"
[ "$(field Date)" = "$(LC_ALL=C date -u -R -d "$release_date")" ] \
    || fail "the changelog's date $(field Date) is not that of the release, $release_date"
items=$(awk '/^## / { n++ } n == 1 && /^- /' "$SOURCE/CHANGELOG.md" | wc -l)
newest_items=$(awk '/^ -- / { exit } /^  \* /' "$E2E_WORK/changelog" | wc -l)
[ "$items" -gt 0 ] && [ "$newest_items" -eq "$items" ] \
    || fail "the changelog does not list the release's $items items: $(cat "$E2E_WORK/changelog")"
releases=$(grep -c '^## ' "$SOURCE/CHANGELOG.md")
[ "$(grep -c '^ -- ' "$E2E_WORK/changelog")" -eq "$releases" ] \
    || fail "the changelog does not hold CHANGELOG.md's $releases releases: $(cat "$E2E_WORK/changelog")"
first_item=$(awk '/^## / { n++ } n == 1 && /^- / { sub(/^- /, ""); print; exit }' "$SOURCE/CHANGELOG.md")
grep -qxF "  * $first_item" "$E2E_WORK/changelog" || fail "the changelog lacks \"$first_item\""

echo "-- the README and the pages in docs/ lead only to files and headings that are there"
# A heading's anchor as the forges make it: lower case, punctuation dropped,
# each blank a hyphen.
anchors_of() { sed -n 's/^#\{1,6\} //p' "$1" | tr 'A-Z' 'a-z' | tr -d -c 'a-z0-9 _\n-' | tr ' ' -; }
for page in "$SOURCE/README.md" "$SOURCE"/docs/*.md; do
    while IFS= read -r target; do
        file=${target%%#*}
        [ -n "$file" ] && path="$(dirname "$page")/$file" || path=$page
        [ -e "$path" ] || fail "${page#"$SOURCE/"} links to $file, which is not there"
        [[ $target != *"#"* ]] || anchors_of "$path" | grep -xF "${target#*#}" >/dev/null \
            || fail "${page#"$SOURCE/"} links to $target, a heading $file does not have"
    done < <(grep -o '\]([^)]*)' "$page" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*://')
done

echo "-- the manual pages, English and Italian: compressed, rendered by man without a warning"
manual_page() {
    local page=$1 name_line=$2
    shift 2
    compressed_as_debian_wants "$page"
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/$page" \
        >"$E2E_WORK/page" 2>"$E2E_WORK/man.log" || fail "man cannot render $page: $(cat "$E2E_WORK/man.log")"
    [ ! -s "$E2E_WORK/man.log" ] || fail "man warns about $page: $(cat "$E2E_WORK/man.log")"
    grep -qF "$name_line" "$E2E_WORK/page" || fail "$page does not name \"$name_line\""
    grep -qE "^Suggerimento $VERSION +$release_date +SUGGERIMENTO\(1\)$" "$E2E_WORK/page" \
        || fail "$page is not of version $VERSION, $release_date: $(tail -n1 "$E2E_WORK/page")"
    grep -qF "/usr/lib/$SUGGERIMENTO_PROGRAM/$SUGGERIMENTO_TIPS_FILE" "$E2E_WORK/page" \
        || fail "$page does not say where the packaged program reads its tips"
    grep -qF "/etc/$SUGGERIMENTO_PROGRAM/$SUGGERIMENTO_TIPS_FILE" "$E2E_WORK/page" \
        || fail "$page does not say where an administrator writes the tips"
    grep -qF "/etc/xdg/autostart/$SUGGERIMENTO_LAUNCHER.desktop" "$E2E_WORK/page" \
        || fail "$page does not name the autostart entry"
    grep -qE -- "^ +dpkg -i --force-confmiss [^ ]+\.deb\$" "$E2E_WORK/page" \
        || fail "$page does not say how to get a deleted tips file back from the package's file"
    grep -qF -- "-o Dpkg::Options::=--force-confmiss $SUGGERIMENTO_PROGRAM" "$E2E_WORK/page" \
        || fail "$page does not say how to get a deleted tips file back from a repository"
    grep -qF tips.bin "$E2E_WORK/page" || fail "$page does not give the name rule's example"
    grep -qE -- '^ +--version$' "$E2E_WORK/page" || fail "$page does not list --version"
    local section
    for section in "$@"; do
        grep -qxF "$section" "$E2E_WORK/page" || fail "$page has no section $section"
    done
}
manual_page "$man_en" "$SUGGERIMENTO_PROGRAM - show a tip of the day" \
    NAME SYNOPSIS DESCRIPTION OPTIONS "THE TIPS FILE" SETTING "TIPS AT LOGIN" KEYS "EXIT STATUS" FILES \
    "SEE ALSO"
manual_page "$man_it" "$SUGGERIMENTO_PROGRAM - mostra un suggerimento del giorno" \
    NOME SINTASSI DESCRIZIONE OPZIONI "IL FILE DEI SUGGERIMENTI" "L'IMPOSTAZIONE" \
    "I SUGGERIMENTI ALL'ACCESSO" TASTI "STATO D'USCITA" \
    FILE "VEDERE ANCHE"

echo "-- the AppStream metadata: valid, naming the desktop entry, in English and Italian, of this release"
appstreamcli validate --no-net --strict "$prefix/$metainfo" >"$E2E_WORK/appstream.log" 2>&1 \
    || fail "$metainfo is not valid AppStream metadata: $(cat "$E2E_WORK/appstream.log")"
has_element() { grep -qF "$1" "$prefix/$metainfo" || fail "$metainfo has no $1"; }
has_element "<id>$ID</id>"
has_element "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>"
has_element "<release version=\"$VERSION\" date=\"$release_date\""
has_element "<metadata_license>CC0-1.0</metadata_license>"
has_element "<project_license>MIT</project_license>"
has_element '<content_rating type="oars-1.1"'
has_element '<summary xml:lang="it">'
has_element '<p xml:lang="it">'

echo "-- started through the link, the program reads the installed tips file and stays open"
# The program has no output of its own; the kernel reports who reads the
# tips file. Only the program touches the prefix from here on.
export HOME="$E2E_WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
events="$E2E_WORK/events"
inotifywait -m -e open,access,close_nowrite --format '%e %f' "$(dirname "$prefix/$conf")" \
    >"$events" 2>"$E2E_WORK/watch.log" &
WATCH_PID=$!
E2E_PIDS+=("$WATCH_PID")
watching() { grep -q 'Watches established' "$E2E_WORK/watch.log"; }
wait_until 10 watching || fail "inotifywait did not start: $(cat "$E2E_WORK/watch.log")"

start_program "$prefix/$link"
read_tips() {
    grep -qxF "ACCESS $SUGGERIMENTO_TIPS_FILE" "$events" \
        && grep -qxF "CLOSE_NOWRITE,CLOSE $SUGGERIMENTO_TIPS_FILE" "$events"
}
wait_until 20 read_tips || fail "the program never read $prefix/$conf through $tips; events seen:
$(cat "$events")"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended: $(cat "$E2E_WORK/program.log")"
kill "$PROGRAM_PID" "$WATCH_PID"
wait "$PROGRAM_PID" "$WATCH_PID" 2>/dev/null || true

echo "-- installed again, the install keeps the tips an administrator wrote"
printf 'Il suggerimento della nostra ditta.\r\n' >>"$prefix/$conf"
cp "$prefix/$conf" "$E2E_WORK/edited"
"$CMAKE" --install "$BUILD" --prefix "$prefix" --config "$CONFIG" >"$E2E_WORK/install.log" 2>&1 \
    || fail "the second install failed: $(cat "$E2E_WORK/install.log")"
cmp -s "$E2E_WORK/edited" "$prefix/$conf" || fail "the second install replaced the edited $conf"
[ "$(realpath "$prefix/$tips")" = "$(realpath "$prefix/$conf")" ] || fail "$tips no longer leads to $conf"

echo "install: 13 passed, 0 failed"

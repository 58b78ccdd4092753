#!/usr/bin/env bash
# Checks the installed tree of the editor and yart-rules, one step at a time:
#   check_install.sh tree PREFIX BUILD_DIR VERSION   installs BUILD_DIR into PREFIX and checks the files
#   check_install.sh desktop|appstream|mime|completion|man PREFIX [MIME_TOOL]
#   check_install.sh help PREFIX README       every command, option and key is in the manual pages
# A step whose tool is not installed exits 77 (skipped).
set -euo pipefail
step=$1
prefix=$2
share=$prefix/share

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip_without() {
  command -v "$1" >/dev/null || {
    echo "skipped: $1 is not installed"
    exit 77
  }
}
# The width and height stored in a PNG file's header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'
}

case $step in
tree)
  build=$3
  version=$4
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  for program in yart-editor yart-rules; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  done
  for file in applications/yart-editor.desktop mime/packages/yart-rules.xml \
    man/man1/yart-rules.1.gz man/man1/yart-editor.1.gz bash-completion/completions/yart-rules \
    doc/yart-editor/copyright doc/yart-editor/changelog.gz \
    icons/hicolor/scalable/apps/yart-editor.svg \
    icons/hicolor/scalable/mimetypes/application-x-yart-rules.svg; do
    [ -s "$share/$file" ] || fail "share/$file is not installed"
  done
  for size in 16 22 24 32 48 64 128 256; do
    for icon in apps/yart-editor mimetypes/application-x-yart-rules; do
      file=$share/icons/hicolor/${size}x${size}/$icon.png
      [ -f "$file" ] || fail "$file is not installed"
      [ "$(png_size "$file")" = "${size}x${size}" ] || fail "$file is $(png_size "$file")"
    done
  done
  metainfo=("$share"/metainfo/*.metainfo.xml)
  [ ${#metainfo[@]} -eq 1 ] && [ -s "${metainfo[0]}" ] || fail "no AppStream metainfo"
  grep -qx 'Exec=yart-editor %F' "$share/applications/yart-editor.desktop" ||
    fail "the desktop entry does not pass the files"
  if grep -l '@[A-Z_]*@' "${metainfo[0]}" || zgrep -l '@[A-Z_]*@' "$share"/man/man1/*.1.gz; then
    fail "a setting was left unfilled"
  fi
  # Help and version answer in a terminal without a display.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/yart-editor" --version)
  [ "$out" = "yart-editor $version" ] || fail "yart-editor --version printed '$out'"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/yart-editor" --help)
  for word in "yart-editor" "[файл]" "--version" "Набор правил, который открыть при запуске."; do
    [[ $out == *"$word"* ]] || fail "yart-editor --help does not mention $word: $out"
  done
  ;;
desktop)
  skip_without desktop-file-validate
  desktop-file-validate "$share/applications/yart-editor.desktop"
  ;;
appstream)
  skip_without appstreamcli
  appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml
  ;;
mime)
  skip_without update-mime-database
  tool=$3
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp -r "$share/mime" "$work/mime"
  out=$(update-mime-database "$work/mime" 2>&1) || fail "update-mime-database: $out"
  "$prefix/bin/yart-rules" new "$work/set.rules" >/dev/null
  cp "$work/set.rules" "$work/set-without-extension"
  printf 'not a rule set' >"$work/notes.txt"
  mapfile -t types < <(XDG_DATA_DIRS="$work:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
    "$tool" "$work/set.rules" "$work/set-without-extension" "$work/notes.txt")
  expected="application/x-yart-rules application-x-yart-rules"
  [ "${types[0]}" = "$expected" ] || fail "by name: ${types[0]}"
  [ "${types[1]}" = "$expected" ] || fail "by content: ${types[1]}"
  [[ ${types[2]} != application/x-yart-rules* ]] || fail "a text file taken for a rule set"
  ;;
completion)
  skip_without bash
  out=$(
    bash -c '
      source "$1"
      complete_line() {
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _yart_rules
        echo "${COMPREPLY[*]}"
      }
      complete_line yart-rules ""
      complete_line yart-rules refs set.rules ""
      complete_line yart-rules validate set.rules --format ""
      complete_line yart-rules --v
    ' _ "$share/bash-completion/completions/yart-rules"
  )
  mapfile -t lines <<<"$out"
  for command in info validate new export import refs diff merge book --help --version; do
    [[ " ${lines[0]} " == *" $command "* ]] || fail "command $command is not completed: ${lines[0]}"
  done
  [[ ${lines[1]} == "Attributes Classes Races Perks Traits SkillGroups Skills Weapons Armors Items CritTables Spells" ]] ||
    fail "refs lists: ${lines[1]}"
  [ "${lines[2]}" = "text json" ] || fail "formats: ${lines[2]}"
  [ "${lines[3]}" = "--version" ] || fail "options: ${lines[3]}"
  ;;
man)
  skip_without groff
  for page in "$share"/man/man1/yart-rules.1.gz "$share"/man/man1/yart-editor.1.gz; do
    warnings=$(zcat "$page" | groff -K utf8 -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
  ;;
help)
  # The manual pages as a reader sees them (hyphens and quotes plain), against what the programs
  # say of themselves, so that neither can lag behind the other.
  skip_without groff
  readme=$3
  page_text() {
    zcat "$share/man/man1/$1.1.gz" | groff -K utf8 -man -Tutf8 -rLL=2000n -P-cbou 2>/dev/null |
      sed -e 's/[‐−]/-/g' -e 's/[“”]/"/g' | tr -s ' \n' ' '
  }
  rules_page=$(page_text yart-rules)
  help=$("$prefix/bin/yart-rules" --help)
  # The commands: the first word of each line of the list, as "info FILE" starts it.
  mapfile -t commands < <(sed -n '/^Commands:/,/^$/p' <<<"$help" | grep -E '^  [a-z-]' |
    awk '{ sub(/,$/, "", $1); print $1 }')
  [ ${#commands[@]} -ge 10 ] || fail "yart-rules --help lists ${#commands[@]} commands"
  for command in "${commands[@]}"; do
    [[ $rules_page == *"yart-rules $command"* || $rules_page == *" $command "* ]] ||
      fail "yart-rules(1) does not describe the command $command"
  done
  mapfile -t options < <(grep -oE '(^|[ [])(--[a-z-]+|-o)' <<<"$help" | tr -d ' [' | sort -u)
  for option in "${options[@]}"; do
    [[ $rules_page == *"$option"* ]] || fail "yart-rules(1) does not name the option $option"
  done
  # The git settings of the README, word for word.
  while IFS= read -r line; do
    [[ $rules_page == *"$line"* ]] || fail "yart-rules(1) lacks the README's: $line"
  done < <(grep -E '^git config |^\*\.rules ' "$readme")
  editor_page=$(page_text yart-editor)
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/yart-editor" --help)
  mapfile -t options < <(grep -oE '(^| )(--?[a-z-]+)' <<<"$help" | tr -d ' ' | sort -u)
  for option in "${options[@]}"; do
    [[ $editor_page == *"$option"* ]] || fail "yart-editor(1) does not name the option $option"
  done
  ;;
*)
  fail "unknown step $step"
  ;;
esac

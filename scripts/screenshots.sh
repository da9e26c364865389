#!/usr/bin/env bash
# Renders every gallery screen to PNG files, light and dark, under a virtual
# X server, so anyone can look at the app without running it.
#
#   scripts/screenshots.sh [OUT_DIR]        (default: screenshots/, git-ignored)
#
# Environment: BUILD_DIR (default build), KORVANE_BODY_PX (default 14, the
# reference body size), SCREENS="name …" to render only some screens.
#
# To add a screen: register it in tools/gallery/ (see Gallery.h) and add a
# line "name sizes…" to SHOTS below. A size of WIDTHx0 means "the screen's
# natural height"; WIDTHxHEIGHT@PX renders with a body size of PX (to check
# that nothing clips with large text). Files are named
# NAME-WIDTHxHEIGHT-SCHEME.png, or NAME-WIDTHxHEIGHT-bPX-SCHEME.png.
set -euo pipefail

SHOTS=(
  "style 1240x0"
  "style-popover 960x640"
  "style-sheet 960x640"
  "style-confirm 960x640"
  "results-filelist 1240x800 960x640"
  "shrink-videos 1240x800 960x640"
  "shrink-photos 1240x800 960x640"
  "shrink-audio-empty 1240x800 960x640"
  "shrink-compare-photo 1240x800 960x640"
  "shrink-compare-zoom 1240x800 960x640"
  "shrink-compare-video 1240x800 960x640"
  "shrink-download-error 1240x800 960x640"
  "shrunk-sheet 1240x800 960x640"
  "shrink-confirm 1240x800 960x640"
  "results-tooltip 1240x800"
  "results-verdict 1240x800"
  "results-search 960x640"
  "trash-review 1240x800 960x640"
  "trash-review-long 1240x800"
  "after-cleanup 960x640"
  "history 1240x800 960x640"
  "results-treemap 1240x800 960x640"
  "results-sunburst 1240x800 960x640"
  "results-banner 960x640"
  "sunburst-label 1240x800 960x640"
  "start 1240x800 960x640"
  "start-linux 1240x800"
  "start-one-disk 1240x800"
  "start-mounts 1240x800 960x640"
  "start-setup 1240x800 960x640"
  "start-cloud-one 1240x800 960x640"
  "start-cloud-five 1240x800 960x640"
  "cloud-guide 1240x800"
  "results-cloud 1240x800 960x640"
  "scanning 1240x800 960x640"
  "scanning-wrapup 1240x800"
  "activity-tray 960x640"
  "activity-states 1240x0"
  "feedback-sheet 960x640"
  "feedback-error 960x640"
  "feedback-sent 960x640"
  "tour-map 1240x800 960x640"
  "tour-overview 1240x800"
  "tour-tabs 1240x800 960x640"
  "pre-delete 1240x800 960x640"
  "pre-delete-checking 960x640"
  "start-cards 960x0"
  "addons-window 960x680"
  "addons-list 960x680"
  "addon-page-low 960x680"
  "addon-page-high 960x680"
  "addon-page-reviewing 960x680"
  "addon-page-failed 960x680"
  "addon-page-example 960x680"
  "addon-chat 960x760"
  "addon-claude-sheet 960x680"
  "addon-approval-file 960x640"
  "addon-approval-command 960x640"
  "addon-tab 320x640"
  "settings-addons 540x460 540x460@16"
  "photos-signin 1000x760"
  "photos-copies 1000x760"
  "photos-similar 1000x760"
  "photos-blurry 1000x760"
  "photos-big 1000x760"
  "photos-storage 1000x760"
  "photos-mac 1000x760"
  "settings-general 540x460 540x460@16"
  "settings-ai 540x460 540x460@16"
  "settings-ai-local 540x460 540x460@16"
  "settings-ai-openai 540x460 540x460@16"
  "settings-rules-empty 540x460 540x460@16"
  "settings-rules 540x460 540x460@16"
  "cleanup-done 1240x800 960x640"
  "cleanup-running 1240x800 960x640"
  "explain-loading 1240x800 960x640"
  "explain-failed 1240x800 960x640"
  "explain-no-ai 1240x800 960x640"
  "explain-loaded 1240x800 960x640"
  "explain-mail 1240x800 960x640"
  "add-rule-preview 1240x800 960x640"
  "add-rule-too-broad 1240x800 960x640"
  "growth-tray 1240x800 960x640"
  "duplicates-start 420x760"
  "duplicates-progress 420x760"
  "duplicates-open-row 420x760"
  "duplicates-merge-alert 960x640"
  "duplicates-explainer 960x760"
  "duplicates-cloud-comparing 420x760"
  "duplicates-file-system 420x760"
  "folders-searching 420x760"
  "folders-ticked 420x760"
  "folders-alert 960x640"
  "folders-job 420x760"
  "folders-unavailable 420x760"
  "duplicates-shared 420x760"
  "duplicates-long-list 420x760"
  "folders-long-list 420x760"
  "settings-checkups 540x560"
  "settings-checkups-changes 540x560"
  "prevent-file 960x640"
  "prevent-unapplied 960x640"
  "prevent-folder 960x640"
  "prevent-hint 960x640"
  "prevent-file-unscheduled 960x640"
  "prevent-folder-unscheduled 960x640"
  "prevent-godot 960x640"
  "photos-compare 1400x800"
  "overview-adding-up 1240x800 960x640"
  "overview-tips 1240x800 960x640"
  "overview-error 1240x800 960x640"
  "worth-waiting 1240x800 960x640"
  "worth-list 1240x800 960x640"
  "worth-job 1240x800 960x640"
  "move-sheet-drive 1240x800 960x640"
  "move-sheet-cloud 1240x800 960x640"
  "apps-loading 960x640"
  "apps-unused 960x640"
  "apps-all 960x640 960x640@16"
  "apps-leftovers 960x640"
  "apps-scan-first 960x640"
  "apps-sheet 1240x800 960x640"
  "apps-sheet-wallet 960x640"
  "apps-sheet-open 960x640"
  "apps-sheet-package 960x640"
)

cd "$(dirname "$0")/.."
OUT="${1:-screenshots}"
BUILD="${BUILD_DIR:-build}"

# Re-run inside a virtual X server of a fixed size.
if [[ -z "${KORVANE_IN_XVFB:-}" ]]; then
  if [[ ! -f "$BUILD/build.ninja" ]]; then
    cmake -S . -B "$BUILD" -G Ninja >/dev/null
  fi
  cmake --build "$BUILD" --target korvane_gallery
  export KORVANE_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

GALLERY="$BUILD/tools/korvane_gallery"
mkdir -p "$OUT"
# A desktop session's font and scheme must not leak into the pictures.
unset XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
export QT_QPA_PLATFORM=xcb
export KORVANE_BODY_PX="${KORVANE_BODY_PX:-14}"

failed=0
for entry in "${SHOTS[@]}"; do
  read -r name sizes <<<"$entry"
  if [[ -n "${SCREENS:-}" && " $SCREENS " != *" $name "* ]]; then
    continue
  fi
  for spec in $sizes; do
    size="${spec%@*}"
    body="$KORVANE_BODY_PX"
    tag="$size"
    if [[ "$spec" == *@* ]]; then
      body="${spec#*@}"
      tag="$size-b$body"
    fi
    for scheme in light dark; do
      file="$OUT/$name-$tag-$scheme.png"
      if KORVANE_BODY_PX="$body" KORVANE_APPEARANCE="$scheme" "$GALLERY" "$name" "$file" --size "$size"; then
        echo "wrote $file"
      else
        echo "FAILED $name $size $scheme" >&2
        failed=1
      fi
    done
  done
done
exit "$failed"

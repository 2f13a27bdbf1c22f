#!/usr/bin/env bash
# The windows as a screen reader reads them, through Qt's accessibility
# bridge and AT-SPI: started by CTest under xvfb-run and dbus-run-session.
# The program opens the demo file (the chart) and the group window on a
# folder of two results (the table); atspi_check.py reads both.
# Arguments: the build's bin folder, the source folder.
set -euo pipefail
bin=$1
src=$2
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/group" "$work/config/vesk-zrt"
cp "$src/examples/demo.cry" "$work/group/a.cry"
printf 'not a result file' > "$work/group/b.txt"
printf '[General]\nfolder=%s\n' "$work/group" > "$work/config/vesk-zrt/group.ini"
export XDG_CONFIG_HOME=$work/config QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$bin/vesk-zrt" --config "$src/examples/vesk-zrt-demo.ini" --group "$src/examples/demo.cry" &
pid=$!
/usr/bin/python3 "$src/tests/app/atspi_check.py" 30 \
  --cell "a.cry" \
  --cell "Петрова А.С. 2026-11-14" \
  --cell "Ошибка: '' is not a valid floating point value."$'\n'"Файл не является результатом теста ZRT, или ключ ScrambleKey в файле настроек $src/examples/vesk-zrt-demo.ini не подходит к нему: откройте файл, записанный программой тестирования, или проверьте ключ." \
  --table "Результаты группы" \
  --chart-description "Среднее 17,4, полоса ±2 SD от 11,2 до 23,6. Задание 1: N+ 15, N- 2, в полосе."

#!/bin/bash
# No built program looks for its libraries in the working folder. An empty
# entry in its search path (RUNPATH or RPATH) means the working folder, and
# a relative one is taken from it: either would load a library of that
# name from wherever the program is run, a folder of downloads say.
set -u
failed=0
for program in "$@"; do
    while IFS= read -r path; do
        bad=0
        case ":$path:" in *::*) bad=1 ;; esac
        IFS=: read -ra entries <<<"$path"
        for entry in "${entries[@]}"; do
            case $entry in
                /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
                *) bad=1 ;;
            esac
        done
        if [ "$bad" -eq 1 ]; then
            echo "$program searches the working folder: [$path]"
            failed=1
        fi
    done < <(readelf -d "$program" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
done
exit $failed

#!/bin/bash
# No built program looks for its libraries in the working folder: an empty
# entry in its search path (RUNPATH or RPATH) would load a library of that
# name from wherever the program is run, a folder of downloads say.
set -u
failed=0
for program in "$@"; do
    paths=$(readelf -d "$program" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    while IFS= read -r path; do
        case ":$path:" in
            *::* | *:.:* | *:./*)
                echo "$program searches the working folder: [$path]"
                failed=1
                ;;
        esac
    done <<<"$paths"
done
exit $failed

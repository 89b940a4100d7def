#!/usr/bin/env bash
# The scripts' job counts: CMAKE_BUILD_PARALLEL_LEVEL, when set to a
# number, bounds each of them (scripts/job-count.sh), and no script counts
# the cores or fixes a count of its own past it.
set -euo pipefail
scripts=$1
cores=$(nproc)
failed=0
# The level ("unset", "empty" or its value), then the expected build count
# ("minN": N or the machine's cores when it has fewer) and `jobs_up_to 3`.
least() { [[ $1 == min* ]] && echo $((${1#min} < cores ? ${1#min} : cores)) || echo "$1"; }
while read -r level build three; do
  build=$(least "$build")
  three=$(least "$three")
  [[ $level == empty ]] && level=""
  got=$(if [[ $level == unset ]]; then unset CMAKE_BUILD_PARALLEL_LEVEL; else export CMAKE_BUILD_PARALLEL_LEVEL=$level; fi
        root=$scripts/..; source "$scripts/job-count.sh"; echo "$build_jobs $(jobs_up_to 3)")
  if [[ $got != "$build $three" ]]; then
    echo "CMAKE_BUILD_PARALLEL_LEVEL=$level: got '$got', want '$build $three'"
    failed=1
  fi
done <<'CASES'
unset min9999 3
1 1 1
2 min2 2
8 min8 3
empty min9999 3
four min9999 3
0 min9999 3
CASES
# Every -j and core count goes through job-count.sh.
if stray=$(grep -n -E 'nproc|-j ?[0-9]|-j"?\$\(nproc' "$scripts"/*.sh | grep -v '^[^:]*job-count\.sh:'); then
  echo "a job count that CMAKE_BUILD_PARALLEL_LEVEL does not bound:"
  echo "$stray"
  failed=1
fi
[[ $failed -eq 0 ]] && echo "job counts: ok"
exit $failed

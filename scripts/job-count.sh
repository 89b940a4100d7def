# Sourced by the scripts: how many jobs a build or a test run takes.
# CMAKE_BUILD_PARALLEL_LEVEL, when set to a number, bounds every count (the
# builds', clang-tidy's, the tests' side by side), so that a machine shared
# with others keeps the rest of its cores; otherwise builds take every core
# and each test run the count its script chose.

# jobs_up_to N: N, or CMAKE_BUILD_PARALLEL_LEVEL when that is lower.
jobs_up_to() {
  local level=${CMAKE_BUILD_PARALLEL_LEVEL:-}
  if [[ $level =~ ^[1-9][0-9]*$ ]] && ((level < $1)); then echo "$level"; else echo "$1"; fi
}

build_jobs=$(jobs_up_to "$(nproc)")

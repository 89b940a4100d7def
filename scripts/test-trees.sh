# Sourced by the test commands: where their build trees lie and how they are
# configured, so that scripts/test-package.sh can reuse the tree
# scripts/test.sh built.
#
# Neither the optimizer's last word nor full debug information is worth its
# build time here; line tables keep stack traces readable. Sources are
# compiled together a few at a time (unity builds), which parses the large
# headers (Qt, GoogleTest, libcurl) once per batch, not once per file.
# clang compiles them, as it does every build of scripts/build.sh.
test_tree_settings=(-DCMAKE_CXX_COMPILER=clang++ -DWERROR=ON -DCMAKE_UNITY_BUILD=ON
                    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
window_tree=${BUILD_DIR:-$root/build-test}
sanitized_tree=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

# The window's tests, the whole programs' and the package's: the program as
# users get it. scripts/lint.sh builds the benchmarks here.
configure_window_tree() {
  CONFIGURE_ONLY=1 BUILD_DIR=$window_tree "$root/scripts/build.sh" "${test_tree_settings[@]}" \
    -DBUILD_WINDOWLESS_TESTS=OFF
}

# The windowless tests, with the core under AddressSanitizer and
# UndefinedBehaviorSanitizer. The sanitizers find as much without the
# optimizer, which would cost a fifth of the build and win back little of it
# in the tests.
configure_sanitized_tree() {
  CONFIGURE_ONLY=1 BUILD_DIR=$sanitized_tree "$root/scripts/build.sh" "${test_tree_settings[@]}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DSANITIZE=ON -DBUILD_UI=OFF -DBUILD_BENCHMARKS=OFF
}

started=$SECONDS
phase() { echo "== $1 (at $((SECONDS - started)) s)"; }

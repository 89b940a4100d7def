# Sourced by the test commands: where their build trees lie and how they are
# configured, so that scripts/test-package.sh can reuse the tree
# scripts/test.sh built.
#
# Neither the optimizer's last word nor full debug information is worth its
# build time here; line tables keep stack traces readable. Sources are
# compiled together a few at a time (unity builds), which parses the large
# headers (Qt, GoogleTest, libcurl) once per batch, not once per file.
test_tree_settings=(-DWERROR=ON -DBUILD_BENCHMARKS=OFF -DCMAKE_UNITY_BUILD=ON
                    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
window_tree=${BUILD_DIR:-$root/build-test}
sanitized_tree=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

# The window's tests, the whole programs' and the package's: the program as
# users get it.
configure_window_tree() {
  CONFIGURE_ONLY=1 BUILD_DIR=$window_tree "$root/scripts/build.sh" "${test_tree_settings[@]}" \
    -DBUILD_WINDOWLESS_TESTS=OFF
}

# The windowless tests, with the core under AddressSanitizer and
# UndefinedBehaviorSanitizer.
configure_sanitized_tree() {
  CONFIGURE_ONLY=1 BUILD_DIR=$sanitized_tree "$root/scripts/build.sh" "${test_tree_settings[@]}" \
    -DSANITIZE=ON -DBUILD_UI=OFF
}

started=$SECONDS
phase() { echo "== $1 (at $((SECONDS - started)) s)"; }

# Shared by tools/test and tools/run: set up the machine, then configure the build folder.
#   vumo_configure            sets BUILD_DIR and DEPS_PREFIX, configures when needed
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
BUILD_DIR=${VUMO_BUILD_DIR:-$root/build}
# Paths below the checkout are hashed relative to it, so every clone shares the compiler cache.
export CCACHE_BASEDIR=$root
# On a miss ccache takes the included files from the compiler's own dependency file instead of
# running the preprocessor a second time: a cold build saves from half a second to three seconds
# a source file (the Windows headers are the slow ones). Hits work as before, across checkouts too.
export CCACHE_DEPEND=true

vumo_configure() {
  DEPS_PREFIX=$("$here/setup.sh")
  # Warnings are errors everywhere, so that what passes here passes in CI; VUMO_WERROR=OFF lets a
  # local build only show them while a change is under way.
  local werror=${VUMO_WERROR:-ON}
  cmake -G Ninja -S "$root" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DDEPS_PREFIX="$DEPS_PREFIX" -DVUMO_WERROR=$werror >/dev/null
}

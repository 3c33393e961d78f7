# Sourced by the build scripts: compile through ccache when it is there, keyed on paths relative
# to the checkout, so a fresh clone elsewhere reuses the objects of earlier builds.
HV_CMAKE_LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}
  HV_CMAKE_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

#!/bin/sh
# Installs the build into a temporary prefix, builds the tiny host against it through the CMake
# package and through pkg-config, and runs both hosts and the installed cmdsql against the
# private server.  Nothing of the build tree may be used: the dictionary comes from the prefix.
#
#   install_test.sh BUILD_DIR HOST_SOURCE_DIR
set -eu
build=$1
host_source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"
for file in bin/cmdsql bin/cmdsql-dict include/cmdsql/cmdsql.h include/cmdsql/mysql_support.h; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
libdir=$(dirname "$(find "$prefix" -name libcmdsql.so)")
for file in libcmdsql_mysql.so 命令库.mdb pkgconfig/cmdsql.pc cmake/cmdsql/cmdsqlConfig.cmake; do
  [ -e "$libdir/$file" ] || fail "$file is not installed in $libdir"
done

# No run path of an installed library or program has an empty element, which the dynamic loader
# reads as the current folder.
for file in "$prefix"/bin/* "$libdir"/*.so*; do
  path=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  [ -n "$path" ] || continue
  case ":$path:" in
    *::*) fail "$file has the run path '$path', with an empty element" ;;
  esac
done

# Through the CMake package.
cmake -S "$host_source" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; fail "find_package(cmdsql) failed"; }
cmake --build "$work/cmake-host" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "the host does not build with the CMake package"; }

# Through pkg-config.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -o "$work/pkg-config-host" "$host_source/host.c" $(pkg-config --cflags --libs cmdsql) -ldl ||
  fail "the host does not build with pkg-config --cflags --libs cmdsql"
library=$(pkg-config --variable=library cmdsql)
[ "$(readlink -f "$library")" = "$(readlink -f "$libdir/libcmdsql.so")" ] ||
  fail "pkg-config names $library"

expected="3
[]
error 1054 (42S22): Unknown column 'nosuch' in "
for host in "$work/cmake-host/host" "$work/pkg-config-host $library"; do
  out=$($host) || fail "$host failed"
  case "$out" in
    "$expected"*) ;;
    *) fail "$host printed: $out" ;;
  esac
done

# The installed cmdsql loads the installed library, whose dictionary is beside it.
settings=$("$prefix/bin/cmdsql" --print-settings)
echo "$settings" | grep -q "library .*$libdir/libcmdsql.so" || fail "cmdsql loads: $settings"
cd "$work"
out=$("$prefix/bin/cmdsql" --no-defaults -S "$CMDSQL_TEST_SOCKET" -u "$CMDSQL_TEST_USER" \
  -D "$CMDSQL_TEST_DATABASE" --password="$CMDSQL_TEST_PASSWORD" read '{&R&select 数学_绝对值(-4)}')
[ "$out" = 4 ] || fail "the installed cmdsql read: $out"
echo "install test: passed"

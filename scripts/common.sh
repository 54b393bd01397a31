# Shared by the scripts in this folder: where the project and its build live, and how to run a
# command as root (directly when we are root, through sudo otherwise).

TALERIUM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The build folder, relative to the project unless absolute.
BUILD_DIR=${TALERIUM_BUILD_DIR:-build}
case "$BUILD_DIR" in
/*) ;;
*) BUILD_DIR="$TALERIUM_ROOT/$BUILD_DIR" ;;
esac

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "This step needs root: run the script as root, or install sudo." >&2
        return 1
    fi
}

say() {
    printf '==> %s\n' "$*"
}

#!/usr/bin/env bash
# Installs the Debian packages Kinmora needs, only those that are missing, and makes sure the
# ODBC drivers are registered: FreeTDS (SQL Server) and SQLite3 (the ODBC backend's tests).
# PostgreSQL (the server, its client library and Qt's driver) serves the server road; the tests
# start a throw-away cluster of their own and leave the packaged one alone. sqlfluff's T-SQL grammar
# checks the SQL Server scripts.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config file
    qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc
    unixodbc unixodbc-dev odbcinst tdsodbc libsqliteodbc libsqlite3-dev sqlite3
    postgresql libpq-dev libqt6sql6-psql
    libsodium-dev libgtest-dev libbenchmark-dev libzint-dev
    libpwquality-dev libpwquality-common cracklib-runtime
    xvfb xauth xdotool fonts-dejavu-core fonts-liberation poppler-utils imagemagick
    zbar-tools python3 clang-format
    sqlfluff
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The packages normally register their drivers; a machine where that was skipped gets it here.
register_driver() { # NAME TEMPLATE
    if ! odbcinst -q -d -n "$1" >/dev/null 2>&1 && [ -f "$2" ]; then
        echo "Registering the ODBC driver $1"
        $SUDO odbcinst -i -d -f "$2" >/dev/null
    fi
}
register_driver FreeTDS /usr/share/tdsodbc/odbcinst.ini
register_driver SQLite3 /usr/share/sqliteodbc/unixodbc.ini

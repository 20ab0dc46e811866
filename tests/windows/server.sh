# Sourced after common.sh by the Windows tests that press a real database:
# the test server on loopback (FB_TEST_SERVER, ISC_USER, ISC_PASSWORD, as
# scripts/fbserver exports them), the Windows client the test command built
# (BARRAS_WINDOWS_FBCLIENT, scripts/fbclient-windows), and catalogues made
# on the server with Linux's isql.
: "${FB_TEST_SERVER:?the test server (scripts/fbserver)}" "${ISC_USER:?}" "${ISC_PASSWORD:?}"
: "${BARRAS_WINDOWS_FBCLIENT:?set by CTest (scripts/fbclient-windows)}"
fixtures="$BARRAS_SOURCE_DIR/tests/fixtures"
# The Windows program loads the client FBCLIENT names (the Linux program,
# which reads it too, runs without it); ISC_USER and ISC_PASSWORD reach it
# through Wine's environment.
FBCLIENT="$(windows_path "$BARRAS_WINDOWS_FBCLIENT")"
export FBCLIENT
# The server opens the databases in the test's folder.
chmod 755 "$folder"

# Statements to a database on the server; isql's output on standard output.
sql() { # database statements...
  local database=$1
  shift
  printf '%s\n' "$@" | timeout 60 isql-fb -q -bail "$FB_TEST_SERVER:$database" ||
    fail "isql on $database: $*"
}

# A catalogue on the server: PRODUTO (tests/fixtures) with the write guard
# and the write stall, products 1..COUNT on FILIAL 1 with the placeholder,
# product 1 on FILIAL 2 holding a barcode of its own, a negative code, and
# product 7 on FILIAL 3 holding the barcode product 5 would get: 5 keeps
# its placeholder and is listed.
make_catalogue() { # database count
  local database=$1 count=$2
  printf "create database '%s:%s' page_size 8192 default character set none;\n" "$FB_TEST_SERVER" "$database" |
    timeout 60 isql-fb -q -bail || fail "cannot create $database on the server"
  {
    cat "$fixtures/produto.sql" "$fixtures/produto_write_guard.sql" "$fixtures/produto_write_stall.sql"
    cat <<SQL
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
BEGIN
  WHILE (i <= $count) DO
  BEGIN
    INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA, NOME) VALUES (:i, 1, '0000000000000', 'Produto ' || :i);
    i = i + 1;
  END
END^
SET TERM ;^
INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (1, 2, '7000000000015');
INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (-3, 1, '0000000000000');
INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (7, 3, '7000000000058');
COMMIT;
SQL
  } | timeout 120 isql-fb -q -bail "$FB_TEST_SERVER:$database" >/dev/null || fail "cannot fill $database"
}

# The table as text, one product a line: what two presses are compared by.
table_of() { # database
  sql "$1" "set heading off; select codigo || ';' || filial || ';' || codigobarra from produto order by codigo, filial;" |
    sed -E 's/[[:space:]]+$//' | grep -v '^$'
}

# Products still holding the placeholder.
placeholders_in() { # database
  sql "$1" "set heading off; select count(*) from produto where codigobarra = '0000000000000';" | tr -d ' \n'
}

sequence_value() { # database name
  sql "$1" "set heading off; select gen_id($2, 0) from rdb\$database;" | tr -d ' \n'
}

set_sequence() { # database name value
  sql "$1" "set generator $2 to $3;" "commit;" >/dev/null
}

# Holds the program's n-th update of PRODUTO on the server (the write
# stall): an attachment of the test's own keeps STALL's row locked until
# release_stall. Returns once the lock is held; wait_for_update then waits
# until the program's update waits on it.
hold_update() { # database n
  local database=$1 tries=0
  set_sequence "$database" G_STALL_AT "$2"
  coproc stall { exec timeout 300 isql-fb -q "$FB_TEST_SERVER:$database" >/dev/null 2>&1; }
  # First on the way out: a program still waiting on the row can then end.
  cleanups=("kill $stall_PID 2>/dev/null" "${cleanups[@]}")
  stall_input=${stall[1]}
  printf 'update stall set id = id;\n' >&"$stall_input"
  # Held once an update that does not wait is refused.
  while printf 'set transaction no wait;\nupdate stall set id = id;\nrollback;\n' |
    timeout 60 isql-fb -q -bail "$FB_TEST_SERVER:$database" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || fail "could not lock the write stall's row"
    sleep 0.1
  done
}

wait_for_update() { # database n
  local waited=0
  # Each look is a round trip to the server; the bound is generous.
  until [ "$(sequence_value "$1" G_UPDATES)" -ge "$2" ]; do
    waited=$((waited + 1))
    [ "$waited" -lt 3000 ] || fail "the program never reached update $2"
    sleep 0.1
  done
}

release_stall() {
  printf 'rollback;\nquit;\n' >&"$stall_input" 2>/dev/null || true
  wait "$stall_PID" 2>/dev/null || true
}

# The window's program for a press, bounded as every Wine call is
# (wine-settings.sh); a press waits on the server as well.
start_pressing_program() {
  timeout -k 5 "$wine_bound" wine "$windows_gui" "$@" &
  program=$!
  # Killed, with timeout's child, when a failure leaves it running: CTest
  # would otherwise wait for the output it holds until the bound.
  cleanups+=("pkill -KILL -P $program 2>/dev/null; kill -KILL $program 2>/dev/null")
}

# Presses the only button of the box captioned as the program's boxes (the
# program's own "&Ok", or the system's OK in an error box).
dismiss_box() { # box-report
  local button
  button=$(grep -oE '^child [0-9 -]+ Button .+$' <<<"$1" | sed -E 's/^child [0-9 -]+ Button //' | head -1)
  [ -n "$button" ] || fail "no button in the box:"$'\n'"$1"
  drive press "$box_caption" "$button" "$wine_window_bound_ms" >/dev/null
}

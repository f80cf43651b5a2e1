# Bench datasets, sourced by the bench/*.sh scripts. Needs $BIN (the build's
# bin directory) and $W (a scratch directory).

# profiles_csv N FILE: N profiles numbered 1..N, as `QLAdmin load` takes them:
# seven types, thirteen authors, five applications, a name (every tenth one
# with a character outside ASCII), two dates and a custom text.
profiles_csv() {
  awk -v n="$1" 'BEGIN {
    print "DocNumber,type,author,application,name,datecreated,daterevised,Custom01"
    for (i = 1; i <= n; i++)
      printf "%d,T%d,AU%d,APP%d,Document number %d of the bench%s,%02d/%02d/9%d,%02d/%02d/0%d,C1-%d\n",
        i, i % 7, i % 13, i % 5, i, (i % 10 == 0 ? " caf\303\251" : ""),
        i % 12 + 1, i % 28 + 1, i % 10, (i + 5) % 12 + 1, (i + 3) % 28 + 1, i % 10, i % 1000
  }' >"$2"
}

# empty_dataset DIR: a new dataset with the user BENCH.
empty_dataset() {
  "$BIN/QLAdmin" create "$1" >/dev/null
  printf 'code,fullname\nBENCH,Bench User\n' | "$BIN/QLAdmin" load "$1" users - >/dev/null
}

# profile_dataset DIR N: empty_dataset with N profiles (profiles_csv).
profile_dataset() {
  empty_dataset "$1"
  profiles_csv "$2" "$W/profiles-$2.csv"
  "$BIN/QLAdmin" load "$1" profiles "$W/profiles-$2.csv" >/dev/null
  rm -f "$W/profiles-$2.csv"
}

# sql DB QUERY: one value.
sql() { sqlite3 "$1" "$2"; }

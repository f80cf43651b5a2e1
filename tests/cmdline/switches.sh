#!/usr/bin/env bash
# The switch table applied to a command line, through ql-test-args (a table
# like the utilities': data, strdir, user(upper), log, err, stat, debug,
# chg(repeat, handler), opt(optional value), quiet(invert), ?, h, help).
. "$QL_SOURCE_DIR/tests/lib.sh"

USAGE='Usage: ql-test-args [switches] arguments...
  /data=<Quillon dataset path>
'
# case NAME RC EXPECTED-TRANSCRIPT ARGS...
case_() {
  local name=$1 want_rc=$2 want=$3; shift 3
  run ql-test-args "$@"
  expect_rc "$name: rc" "$want_rc"
  expect_out "$name: transcript" "$want"
}

case_ switch-values 0 'init
program: ql-test-args
positional: 1
  [1] 12-15
/data seen=1 flag=1 value=[c:\ds]
/user seen=1 flag=1 value=[JOSÉ]
/log seen=1 flag=1 value=[run.log]
/stat seen=1 flag=1 value=[]
/quiet seen=0 flag=1 value=[]
' '/Data=c:\ds' /user=josé /stat/log=run.log 12-15

case_ dash-value-and-invert 0 'init
program: ql-test-args
positional: 0
/data seen=1 flag=1 value=[c:\ds]
/quiet seen=1 flag=0 value=[]
' '/DATA-c:\ds' /QUIET

case_ repeat-handler-in-order 0 'handler chg: [type,MEMO,LETTER]
handler chg: [author,A,B]
init
program: ql-test-args
positional: 0
/chg seen=1 flag=1 value=[author,A,B]
/quiet seen=0 flag=1 value=[]
' /chg=type,MEMO,LETTER /chg-author,A,B

case_ optional-value 0 'init
program: ql-test-args
positional: 0
/opt seen=1 flag=1 value=[first]
/quiet seen=0 flag=1 value=[]
' /opt=first
QLT_TABLE=opt:RP
export QLT_TABLE
case_ optional-value-handler 0 'handler opt: [v]
handler opt: []
init
program: ql-test-args
positional: 0
/opt seen=1 flag=1 value=[]
' /opt=v /opt
unset QLT_TABLE

case_ double-slash-ends-switches 0 'init
program: ql-test-args
positional: 3
  [1] a
  [2] /x
  [3] /stat
/stat seen=1 flag=1 value=[]
/quiet seen=0 flag=1 value=[]
' /stat a // /x /stat

case_ unknown 1 "Unknown switch. (FOO)
$USAGE" /foo
case_ empty-name 1 "Unknown switch. ()
$USAGE" '/stat//x'
case_ repeated 1 "The /STAT switch can't be used more than once.
$USAGE" /stat /Stat
case_ no-value-allowed 1 "No value allowed for the /STAT switch.
$USAGE" /stat=1
case_ value-required 1 "A value is required for the /DATA switch.
$USAGE" /data
case_ help 1 "$USAGE" '/?'
case_ help-word 1 "$USAGE" /help other

QLT_TABLE=user:VQU,key:Q,stat:N
export QLT_TABLE
case_ required-missing 1 "The /USER switch is required but was not given.
The /KEY switch is required but was not given.
Usage: ql-test-args [switches] arguments...
  /data=<Quillon dataset path>
" /stat
unset QLT_TABLE

QLT_MIN=2 case_ positional-missing 1 "Required argument(s) missing.
$USAGE" only-one

# A value longer than its buffer is cut to it; a value past 255 characters
# is cut to 255 first.
QLT_TABLE=small:V:6,big:V:400
export QLT_TABLE
long=$(printf 'v%.0s' $(seq 300))
run ql-test-args /small=abcdefgh "/big=$long"
expect_rc "cut values: rc" 0
expect_grep "small cut to its buffer" '/small seen=1 flag=1 value=[abcde]' "$T/out"
# The transcript wraps at 80 columns like the screen: join the rows.
tr -d '\n' <"$T/out" >"$T/joined"
expect_grep "big cut to 255" "/big seen=1 flag=1 value=[$(printf 'v%.0s' $(seq 255))]" "$T/joined"
unset QLT_TABLE

# A file-name switch (SW_PATH) takes a value that fits its buffer whole and
# refuses a longer one, since a cut name opens another file.
QLT_TABLE=log:VF:8,err:VF,stat:N
export QLT_TABLE
run ql-test-args /log=abcdefg
expect_rc "path that fits: rc" 0
expect_grep "path that fits" '/log seen=1 flag=1 value=[abcdefg]' "$T/out"
case_ path-too-long 1 "The value of the /LOG switch is too long (at most 7 characters).
$USAGE" /stat/log=abcdefgh
case_ path-past-255 1 "The value of the /ERR switch is too long (at most 139 characters).
$USAGE" "/err=$long"
unset QLT_TABLE

# A name longer than 79 characters is cut to 79 before it is looked up.
name79=$(printf 'n%.0s' $(seq 79))
QLT_TABLE="$name79" run ql-test-args "/$(printf 'N%.0s' $(seq 120))=x"
expect_rc "cut name: rc" 0
expect_grep "cut name matches the 79-character entry" "value=[x]" "$T/out"

finish

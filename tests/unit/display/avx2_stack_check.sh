#!/bin/sh
# The AVX2 kernels of the 32-bit Windows build: every function that keeps wide registers on the
# stack realigns the stack to 32 bytes on entry, since MinGW's callers (window procedures among
# them) may leave it aligned to 4 only. Usage: avx2_stack_check.sh OBJDUMP OBJECTS (the objects
# as separate arguments or as one list separated by semicolons, as CMake hands them over).
# Fails when a function spills without realigning, or when no AVX2 object or code is found.
objdump="$1"
shift
checked=0
status=0
objects=$(printf '%s\n' "$@" | tr ';' '\n')
newline='
'
IFS="$newline"
for object in $objects; do
  case "$object" in *_avx2.cpp.obj | *_avx2.cpp.o) ;; *) continue ;; esac
  checked=$((checked + 1))
  report=$("$objdump" -d --no-show-raw-insn "$object" | awk '
    /^[0-9a-f]+ <.*>:$/ { name = $2 }
    /%ymm/ { wide++ }
    /%ymm/ && /\(%(esp|ebp)\)/ { spills[name]++ }
    /and +\$0xffffffe0,%esp/ { realigned[name] = 1 }
    END {
      if (wide == 0) print "no AVX2 instructions"
      for (f in spills) if (!(f in realigned)) print f " keeps " spills[f] " wide values on a stack it does not realign"
    }')
  if [ -n "$report" ]; then
    echo "$object: $report"
    status=1
  fi
done
if [ "$checked" -eq 0 ]; then
  echo "no AVX2 object among the arguments"
  exit 1
fi
[ "$status" -eq 0 ] && echo "$checked AVX2 objects: every function that spills wide registers realigns its stack"
exit "$status"

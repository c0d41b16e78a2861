#!/usr/bin/env bash
# Checks the per-class object files of the primitives:
#  1. no instruction above the class's instruction set (and no FMA, AVX2 or AVX-512 anywhere);
#  2. no weak symbol outside the class's own namespace, since the linker may hand one class's copy of an
#     inline function to another class's callers;
#  3. no class object refers to a symbol that only objects of a higher class define (a call that would run
#     instructions the processor may lack). The base objects (dispatch tables) are exempt as callers.
# Usage: check_class_objects.sh DIR   where DIR holds TAG.objects files (one object path a line),
#        TAG one of base sse2 ssse3 movbe sse41 avx.
set -u
dir=$1
status=0

level_of_tag() {
  case $1 in
    base|sse2) echo 0 ;; ssse3) echo 2 ;; movbe) echo 3 ;; sse41) echo 4 ;; avx) echo 5 ;;
    *) echo "unknown class tag $1" >&2; exit 2 ;;
  esac
}

# Prints "LEVEL MNEMONIC ADDRESS" for every instruction whose required level exceeds the given one.
scan() {
  local level=$1 obj=$2
  objdump -d --no-show-raw-insn "$obj" | awk -v max="$level" '
    BEGIN {
      n = split("addsubps addsubpd haddps haddpd hsubps hsubpd movddup movshdup movsldup lddqu fisttp fisttpl fisttpll monitor mwait", a, " ")
      for (i = 1; i <= n; i++) need[a[i]] = 1
      n = split("pshufb palignr phaddw phaddd phaddsw phsubw phsubd phsubsw pabsb pabsw pabsd psignb psignw psignd pmulhrsw pmaddubsw", a, " ")
      for (i = 1; i <= n; i++) need[a[i]] = 2
      need["movbe"] = 3
      n = split("blendps blendpd blendvps blendvpd pblendw pblendvb dpps dppd insertps extractps roundps roundpd roundss roundsd pmulld pmuldq pminsb pminsd pminuw pminud pmaxsb pmaxsd pmaxuw pmaxud ptest pextrb pextrd pextrq pinsrb pinsrd pinsrq packusdw pcmpeqq movntdqa mpsadbw phminposuw", a, " ")
      for (i = 1; i <= n; i++) need[a[i]] = 4
      n = split("crc32 crc32b crc32w crc32l crc32q pcmpestri pcmpestrm pcmpistri pcmpistrm pcmpgtq popcnt", a, " ")
      for (i = 1; i <= n; i++) need[a[i]] = 5
      n = split("vpbroadcastb vpbroadcastw vpbroadcastd vpbroadcastq vbroadcasti128 vinserti128 vextracti128 vperm2i128 vpermd vpermq vpermps vpermpd vpblendd vpmaskmovd vpmaskmovq vpsllvd vpsllvq vpsrlvd vpsrlvq vpsravd", a, " ")
      for (i = 1; i <= n; i++) need[a[i]] = 99
    }
    /^ *[0-9a-f]+:\t/ {
      split($0, f, "\t"); ins = f[2]; sub(/^ +/, "", ins)
      split(ins, t, " "); m = t[1]
      if (m == "rep" || m == "repz" || m == "repnz" || m == "lock" || m == "notrack" || m == "bnd") m = t[2]
      req = 0
      if (m in need) req = need[m]
      else if (m ~ /^pmov[sz]x/) req = 4
      else if (m ~ /^vf(n)?m(add|sub)/ || ins ~ /%zmm|%k[0-7]/) req = 99
      else if (m ~ /^v/ && m != "verr" && m != "verw") {
        req = 5
        if (m ~ /^vp/ && ins ~ /%ymm/ && m !~ /^vperm(ilps|ilpd|2f128)$/ && m != "vptest") req = 99
        if (m ~ /^vgather|^vpgather/) req = 99
      }
      if (req > max) print req, m, f[1]
    }'
}

for list in "$dir"/*.objects; do
  tag=$(basename "$list" .objects)
  level=$(level_of_tag "$tag")
  while read -r obj; do
    [ -n "$obj" ] || continue
    bad=$(scan "$level" "$obj" | head -n 5)
    if [ -n "$bad" ]; then
      echo "FAIL $tag: $(basename "$obj") uses instructions above its class:"
      echo "$bad" | sed 's/^/    /'
      status=1
    fi
    if [ "$tag" != base ]; then
      # Mangled names: anything nested in vpk::<tag> carries "N[cv-qualifiers]3vpk<len><tag>" (templates, const members and local
      # statics included). The personality-routine reference of exception tables is the same for all classes.
      ns="N[rVKRO]*3vpk${#tag}${tag}"
      weak=$(nm --defined-only "$obj" | awk '$2 ~ /^[WVu]$/ { print $3 }' \
             | grep -v -E -e "$ns" -e '^DW\.ref\.__gxx_personality_v0$' | head -n 5)
      if [ -n "$weak" ]; then
        echo "FAIL $tag: $(basename "$obj") defines weak symbols outside vpk::$tag:"
        echo "$weak" | sed 's/^/    /'
        status=1
      fi
    fi
  done < "$list"
done
# 3. Lowest level that defines each global symbol, then every class object's undefined references.
defs=$(for list in "$dir"/*.objects; do
  tag=$(basename "$list" .objects)
  level=$(level_of_tag "$tag")
  while read -r obj; do
    [ -n "$obj" ] && nm --defined-only -g "$obj" | awk -v l="$level" 'NF == 3 { print $3, l }'
  done < "$list"
done)
for list in "$dir"/*.objects; do
  tag=$(basename "$list" .objects)
  [ "$tag" != base ] || continue
  level=$(level_of_tag "$tag")
  while read -r obj; do
    [ -n "$obj" ] || continue
    up=$( { echo "$defs"; echo "--"; nm -u "$obj" | awk '{ print $NF }'; } | awk -v l="$level" '
      $0 == "--" { refs = 1; next }
      !refs { if (!($1 in low) || $2 < low[$1]) low[$1] = $2; next }
      ($1 in low) && low[$1] > l { print $1 " (class " low[$1] ")" }' | head -n 5)
    if [ -n "$up" ]; then
      echo "FAIL $tag: $(basename "$obj") refers to symbols only a higher class defines:"
      echo "$up" | sed 's/^/    /'
      status=1
    fi
  done < "$list"
done

[ $status -eq 0 ] && echo "class objects clean"
exit $status

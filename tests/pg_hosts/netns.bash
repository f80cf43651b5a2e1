# Four "hosts" on one machine: network namespaces on one bridge, for the
# cases and benchmarks that run programs on many machines against one
# PostgreSQL server over TCP. Addresses are private and local only:
# the bridge 10.213.X.1/24 in this namespace (where the server listens), the
# hosts 10.213.X.11 to 10.213.X.14 (X picked free, so that runs side by side
# never meet). Sourced; needs root and iproute2.
#
#   hosts_up HOSTS      makes them; NET_BRIDGE_ADDR, NET_CIDR, NET_NS[1..]
#                       set; returns 1 with the reason in NET_WHY when
#                       they cannot be made (nothing is left behind then)
#   host_run H CMD...   runs CMD in host H's namespace
#   hosts_down          removes namespaces and bridge (safe to call twice)

NET_NS=()
NET_BRIDGE=""
NET_WHY=""

hosts_up() {
  local n=$1 x h try
  NET_WHY=""
  [ "$(id -u)" = 0 ] || { NET_WHY="network namespaces need root (running as $(id -un))"; return 1; }
  command -v ip >/dev/null 2>&1 || { NET_WHY="the ip command (iproute2) is missing"; return 1; }
  # Claim a free /24: the bridge's name is the claim (ip link add fails when
  # another run holds it), and no address of this machine may be in it.
  for try in $(seq 40); do
    x=$((RANDOM % 250 + 1))
    ip -4 -o addr show 2>/dev/null | grep -q " 10\.213\.$x\." && continue
    if ip link add "qlh${x}br" type bridge 2>"/tmp/.qlh.$$"; then
      NET_BRIDGE="qlh${x}br"
      break
    fi
    NET_WHY="cannot make a bridge: $(cat "/tmp/.qlh.$$")"
  done
  rm -f "/tmp/.qlh.$$"
  [ -n "$NET_BRIDGE" ] || { NET_WHY=${NET_WHY:-"no free address range 10.213.X.0/24"}; return 1; }
  NET_CIDR="10.213.$x.0/24"
  NET_BRIDGE_ADDR="10.213.$x.1"
  if ! { ip addr add "$NET_BRIDGE_ADDR/24" dev "$NET_BRIDGE" && ip link set "$NET_BRIDGE" up; } 2>"/tmp/.qlh.$$"; then
    NET_WHY="cannot set the bridge up: $(cat "/tmp/.qlh.$$")"
    rm -f "/tmp/.qlh.$$"
    hosts_down
    return 1
  fi
  for h in $(seq "$n"); do
    local ns="qlh${x}-$h" veth="qlh${x}v$h"
    if ! { ip netns add "$ns" && NET_NS[h]=$ns &&
           ip link add "$veth" type veth peer name eth0 netns "$ns" &&
           ip link set "$veth" master "$NET_BRIDGE" up &&
           ip netns exec "$ns" ip addr add "10.213.$x.$((10 + h))/24" dev eth0 &&
           ip netns exec "$ns" ip link set eth0 up &&
           ip netns exec "$ns" ip link set lo up; } 2>"/tmp/.qlh.$$"; then
      NET_WHY="cannot make the namespace of host $h: $(cat "/tmp/.qlh.$$")"
      rm -f "/tmp/.qlh.$$"
      hosts_down
      return 1
    fi
  done
  rm -f "/tmp/.qlh.$$"
  # The bridge answers once its ports are forwarding: wait for host 1 to
  # reach it (a TCP connection refused counts as reached).
  local i
  for i in $(seq 50); do
    ip netns exec "${NET_NS[1]}" bash -c "exec 3<>/dev/tcp/$NET_BRIDGE_ADDR/1" 2>&1 |
      grep -q "refused" && return 0
    sleep 0.1
  done
  NET_WHY="host 1 cannot reach the bridge address $NET_BRIDGE_ADDR"
  hosts_down
  return 1
}

host_run() {
  local h=$1
  shift
  ip netns exec "${NET_NS[h]}" "$@"
}

hosts_down() {
  local h
  for h in "${!NET_NS[@]}"; do
    # (the pair's end in the host's namespace takes the other with it)
    ip link del "${NET_BRIDGE%br}v$h" 2>/dev/null
    ip netns del "${NET_NS[h]}" 2>/dev/null
  done
  NET_NS=()
  [ -n "$NET_BRIDGE" ] && ip link del "$NET_BRIDGE" 2>/dev/null
  NET_BRIDGE=""
  return 0
}

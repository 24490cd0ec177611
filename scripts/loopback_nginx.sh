# Sourced by the demo and the benchmarks: starts nginx in the foreground of a background job on a
# free loopback port, serving one folder for every host name. After
#   start_loopback_nginx NGINX_FOLDER WEB_ROOT WORKERS CONNECTIONS [ACCESS_LOG]
# succeeds, $port is the port and $nginx_pid the server's process (stop it with kill -QUIT).
# ACCESS_LOG is "off" unless a file is named. make_loopback_work (below) makes a scratch folder
# that goes away with the server when the script exits.
start_loopback_nginx() {
  local dir=$1 web_root=$2 workers=$3 connections=$4 access_log=${5:-off}
  mkdir -p "$dir"
  nginx_pid=
  for _ in $(seq 1 20); do
    port=$((20000 + RANDOM % 30000))
    cat >"$dir/nginx.conf" <<CONF
daemon off;
worker_processes $workers;
error_log $dir/error.log;
pid $dir/nginx.pid;
events { worker_connections $connections; }
http {
  access_log $access_log;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
  default_type application/octet-stream;
  sendfile on;
  # Every host name (the update host and the download servers) is served from the same root.
  server { listen 127.0.0.1:$port default_server; server_name _; root $web_root; }
}
CONF
    /usr/sbin/nginx -p "$dir" -c "$dir/nginx.conf" 2>>"$dir/stderr.log" &
    nginx_pid=$!
    # Ready once it accepts a connection; gone when the port was taken.
    for _ in $(seq 1 50); do
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
      kill -0 "$nginx_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=
  done
  echo "could not start nginx" >&2
  return 1
}

# make_loopback_work NAME: makes the scratch folder $work, /tmp/NAME-XXXXXX, readable by nginx's
# workers; when the script exits, the nginx started into $nginx_pid is stopped and the folder
# removed.
make_loopback_work() {
  work=$(mktemp -d "/tmp/$1-XXXXXX")
  chmod 755 "$work"
  nginx_pid=
  trap remove_loopback_work EXIT
}

remove_loopback_work() {
  if [ -n "$nginx_pid" ]; then
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

// The polled HTTP/1.1 client: the six download slots, the request itself (request text,
// response headers, body into the local file) and the error report in the log.
//
// [SECTION] client state   [SECTION] request text   [SECTION] http_request
// [SECTION] receiving      [SECTION] http_step      [SECTION] waiting on the sockets
#include "net/http.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/alert.h"
#include "app/clock.h"
#include "app/log.h"
#include "app/version.h"
#include "files/errors.h"

// [SECTION] client state --------------------------------------------------------------------------
namespace {

// Runs up to six non-blocking HTTP/1.1 GET downloads, each held in a slot of one process-wide
// client and moved on by repeated calls to http_step. A request is built with its full request
// text, then waits on a background name lookup, connects (to the proxy when one is set), and on
// each pump sends what is left and receives up to one shared 64 KiB area. http_take_bytes parses
// status and header lines until the empty line after a non-informational status, then opens the
// local file and streams the body into it under size limits. http_step judges the finished
// request, logs a report on failure, and empties the slot; http_wait and http_poll_fds expose the
// sockets to sleep on.
struct HttpClient {
  bool started = false;  // net_startup has run
  std::unique_ptr<http_request> slots[http_slot_count];
  float stall_limit = 30;
  std::string proxy_host;  // used with proxy_port when both are set
  int proxy_port = 0;
};

// Function-local static, so the client is built on first use; slots hold the only owner of each
// request.
HttpClient& http_client() {
  static HttpClient client;
  return client;
}

// The receive area every request's step receives into.
char receive_area[http_receive_area_size];

}  // namespace

// Read by the stall check of every step, so a new limit also applies to requests already running.
float http_stall_limit() { return http_client().stall_limit; }
void http_set_stall_limit(float seconds) { http_client().stall_limit = seconds; }

// Only requests constructed after this call see the change; the proxy choice is made once in the
// constructor.
void http_set_proxy(const std::string& host, int port) {
  http_client().proxy_host = host;
  http_client().proxy_port = port;
}

// [SECTION] request text --------------------------------------------------------------------------

std::string installer_user_agent() {
  std::string agent = "Installer-LIN/";
  const std::string version = program_version_string;
  // For a version string shorter than four characters the agent is just the prefix.
  if (version.size() >= 4) agent += version.substr(version.size() - 4);
  return agent;
}

HttpHeaders installer_request_headers(const std::string& server) {
  return {{"Connection", "close"}, {"Host", server}, {"User-agent", installer_user_agent()}};
}

std::string http_request_text(bool post, bool via_proxy, const std::string& path,
                              const HttpHeaders& headers, size_t body_length) {
  std::string text = post ? "POST " : "GET ";
  if (via_proxy) {
    text += "http://";
    if (auto host = headers.find("Host"); host != headers.end()) text += host->second;
  }
  // Only spaces are escaped, as "%20"; every other byte of the path is sent as given.
  for (char c : path) {
    if (c == ' ') {
      text += "%20";
    } else {
      text += c;
    }
  }
  text += " HTTP/1.1\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  // The headers map is iterated in name order, so Connection, Host, User-agent come out
  // alphabetically.
  if (post) text += "Content-Length: " + std::to_string(body_length) + "\r\n";
  text += "\r\n";
  return text;
}

// [SECTION] http_request --------------------------------------------------------------------------

http_request::http_request(const std::string& server, uint16_t port, const std::string& path,
                           bool post, const HttpHeaders& request_headers, const char* body,
                           size_t body_length, const std::string& local_file)
    : local_path(local_file), server_(server), path_(path), port_(port) {
  // Starts the stall clock, so a lookup or connect that never progresses still times out.
  last_activity = program_clock();
  const HttpClient& settings = http_client();
  const bool via_proxy = settings.proxy_port != 0 && !settings.proxy_host.empty();
  // Without a proxy the caller's port is used; with one, the proxy's port replaces it while the
  // Host header keeps the real server.
  connect_port_ = static_cast<uint16_t>(via_proxy ? settings.proxy_port : port);
  // A request that carries a body is a POST, whatever the flag says, so the body is never
  // dropped from the request.
  const bool with_body = post || body != nullptr;
  send_buffer = http_request_text(with_body, via_proxy, path, request_headers, body_length);
  if (body) send_buffer.append(body, body_length);
  lookup_ = std::make_unique<host_lookup>(via_proxy ? settings.proxy_host : server);
  // A lookup that finishes at once connects here; otherwise http_pump collects the address on a
  // later step.
  if (lookup_->done()) {
    const uint32_t address = lookup_->address();
    lookup_.reset();
    start_connection(address);
  }
}

std::unique_ptr<http_request> http_request::for_parsing(const std::string& local_file) {
  // The private default constructor leaves connection and lookup absent, so only http_take_bytes
  // drives this request.
  std::unique_ptr<http_request> request(new http_request());
  request->local_path = local_file;
  request->status_code = -1;
  request->last_activity = program_clock();
  return request;
}

http_request::~http_request() { close_out_file(); }

void http_request::start_connection(uint32_t address) {
  // Address 0 sets err_net_no_host and leaves connection absent, so IsErr holds and the next step
  // reports failure.
  if (address == 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
    app_log() << "Translated server " << server_ << " to IP addy: " << int(bytes[0]) << "."
              << int(bytes[1]) << "." << int(bytes[2]) << "." << int(bytes[3])
              << " and port = " << port_ << "\n";
    error = err_net_no_host;
    return;
  }
  // The -1 marks a request that got as far as connecting but has no status line yet.
  status_code = -1;
  connection = std::make_unique<tcp_connection>(0);
  connection->connect(address, connect_port_);
}

void http_request::abandon_lookup() {
  if (!lookup_) return;
  lookup_.reset();
  // Reusing the not-found path makes an abandoned lookup end exactly like an unknown host.
  start_connection(0);
}

void http_request::close_out_file() {
  if (out_fd >= 0) {
    ::close(out_fd);
    out_fd = -1;
  }
}

bool http_request::IsDone() const { return connection && connection->state == tcp_closed; }
// An unknown length (-1) never equals received, which is at least 0, so a response without a
// usable Content-Length is never complete.
bool http_request::IsComplete() const { return content_length == received; }
bool http_request::IsErr() const {
  return error != 0 || !connection || connection->state == tcp_failed;
}

int http_request::GetStat() const {
  if (!connection) return 0;
  switch (connection->state) {
    case tcp_connecting: return 1;
    case tcp_failed: return 2;
    case tcp_closed: return 3;
    default: break;
  }
  if (!send_buffer.empty()) return 4;
  return headers_done ? 5 : 6;
}

int http_request::GetOSErr() const {
  if (error != 0) return error;
  if (connection) return connection->get_os_error();
  return err_net_alloc;
}

// [SECTION] receiving -----------------------------------------------------------------------------
namespace {

// "Content-Length" as decimal digits, blanks around them allowed. Anything else leaves the
// length unknown, so that a damaged header can never pass for a complete body.
int64_t parse_content_length(const std::string& value) {
  // Example: " 1234\t" gives 1234, while "12a", "" or "+5" give -1.
  size_t at = 0;
  while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
  const size_t digits_start = at;
  int64_t length = 0;
  while (at < value.size() && value[at] >= '0' && value[at] <= '9') {
    // Checked before the multiply, so length * 10 + 9 can never overflow int64_t.
    if (length > (INT64_MAX - 9) / 10) return -1;
    length = length * 10 + (value[at] - '0');
    ++at;
  }
  if (at == digits_start) return -1;
  while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
  return at == value.size() ? length : -1;
}

}  // namespace

// Takes complete lines from the front of receive_buffer until the headers end, the data runs
// out, or an empty line was met (after an informational response the next status line is only
// read when more data arrives).
void http_request::take_header_lines() {
  // Counts bytes consumed in this call so they are erased from the buffer in a single erase at the
  // end.
  size_t taken = 0;
  while (!headers_done) {
    const size_t line_end = receive_buffer.find("\r\n", taken);
    if (line_end == std::string::npos) break;
    const std::string_view line(receive_buffer.data() + taken, line_end - taken);
    header_bytes += line.size() + 2;
    taken = line_end + 2;
    if (line.empty()) {
      if (status_code > 199) end_of_headers();
      break;
    }
    // For "HTTP/1.1 200 OK" characters 9 to 11 are "200" and the reason starts at 13 ("OK"); a
    // shorter status line is ignored.
    if (line.size() > 13 && line.substr(0, 5) == "HTTP/") {
      status_code = std::atoi(std::string(line.substr(9, 3)).c_str());
      reason = std::string(line.substr(13));
    } else if (const size_t colon = line.find(": "); colon != std::string_view::npos) {
      response_headers.emplace(std::string(line.substr(0, colon)),
                               std::string(line.substr(colon + 2)));
    }
  }
  // Any partial line stays at the front of the buffer and is completed by the next bytes received.
  receive_buffer.erase(0, taken);
}

void http_request::end_of_headers() {
  headers_done = true;
  if (!local_path.empty()) {
    // O_TRUNC makes a retry of the same slot start the file over instead of appending to an
    // earlier attempt.
    out_fd = ::open(local_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0) error = errno;
  }
  if (auto length = response_headers.find("Content-Length"); length != response_headers.end()) {
    content_length = parse_content_length(length->second);
  }
}

void http_request::write_body() {
  // Counted before writing, so received tracks body bytes taken from the connection.
  received += static_cast<int64_t>(receive_buffer.size());
  last_activity = program_clock();
  const char* data = receive_buffer.data();
  size_t left = receive_buffer.size();
  while (left > 0) {
    const ssize_t written = ::write(out_fd, data, left);
    // An interrupted write is simply tried again; a zero-byte write counts as failure so the loop
    // cannot spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : err_net_write_file;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // The buffer is always emptied, even after a write error, since the error ends the request at
  // its next step.
  receive_buffer.clear();
}

void http_take_bytes(http_request& request, const char* data, size_t length) {
  // A request with an error ends at its next step; it takes nothing more.
  if (request.error != 0) return;
  request.receive_buffer.append(data, length);
  if (!request.headers_done) {
    request.take_header_lines();
    if (!request.headers_done) {
      // Unconsumed bytes count too, so one endless header line without CRLF is still caught.
      if (request.header_bytes + request.receive_buffer.size() > http_header_limit) {
        request.error = EMSGSIZE;
      }
      return;
    }
  }
  request.last_activity = program_clock();
  // Example: with body_limit 1000 a "Content-Length: 5000" fails at once, and an unannounced body
  // fails once received plus buffered passes 1000.
  if (request.content_length > request.body_limit ||
      request.received + static_cast<int64_t>(request.receive_buffer.size()) > request.body_limit) {
    request.error = EFBIG;
    request.receive_buffer.clear();
    return;
  }
  // Once all announced bytes are in hand both directions are closed, so the step need not wait for
  // the server to close.
  if (request.content_length != -1 && request.connection &&
      static_cast<int64_t>(request.receive_buffer.size()) + request.received >=
          request.content_length) {
    request.connection->close_both();
  }
  if (request.out_fd >= 0 && !request.receive_buffer.empty()) {
    request.write_body();
  } else if (request.local_path.empty() &&
             request.receive_buffer.size() > http_memory_body_limit) {
    request.error = EMSGSIZE;
  }
}

void http_pump(http_request& request) {
  // The address is collected only once the lookup reports done; until then nothing else can happen
  // for this request.
  if (request.lookup_) {
    if (!request.lookup_->done()) return;
    const uint32_t address = request.lookup_->address();
    request.lookup_.reset();
    request.start_connection(address);
  }
  if (!request.connection) return;
  tcp_connection& connection = *request.connection;
  if (connection.status() == tcp_connected) {
    if (!request.send_buffer.empty()) {
      // send may take only part of the buffer; the cap keeps the size within int.
      const int sent = connection.send(request.send_buffer.data(),
                                       static_cast<int>(std::min<size_t>(
                                           request.send_buffer.size(), 1u << 30)));
      if (sent > 0) request.send_buffer.erase(0, static_cast<size_t>(sent));
    }
    // Checked again because the send above may have changed the connection's state.
    if (connection.state == tcp_connected) {
      const int got = connection.receive(receive_area, http_receive_area_size);
      if (got > 0) http_take_bytes(request, receive_area, static_cast<size_t>(got));
    }
  }
  // Closing the file as the connection ends means the data is on disk before the step judges the
  // request.
  if (connection.state == tcp_closed || connection.state == tcp_failed) request.close_out_file();
}

// [SECTION] http_step -----------------------------------------------------------------------------
namespace {

// The argument conventions: a bare server name, a path that starts at the root.
void net_check(const std::string& server, const std::string& path) {
  // Both checks use a fatal alert with t_exit, so a malformed server or path ends the program
  // rather than the request.
  if (!server.empty() && server.back() == '/') {
    show_alert(0, "net_check error! You have a dirchar at the end of the server name!",
               "You should not!",
               "Our convention is that a server name is simply a server name... with no slash!",
               server, t_exit, "http", 247);
  }
  if (path.empty() || path.front() != '/') {
    show_alert(0, "net_check error! You do not have a dirchar at the beginning of the directory name!",
               "You should!",
               "Our convention is that a directory name does start with a slash because it must "
               "include the hard drive,which is a dir char on unix!",
               path, t_exit, "http", 248);
  }
}

void write_error_report(const http_request& request) {
  app_log() << "HTTP Error for " << request.local_path << "\n"
            << "   server     =" << request.server() << "\n"
            << "   file       =" << request.path() << "\n"
            << "   IsDone     =" << int(request.IsDone()) << "\n"
            << "   IsComplete =" << int(request.IsComplete()) << "\n"
            << "   IsErr      =" << int(request.IsErr()) << "\n"
            << "   GetStat    =" << request.GetStat() << "\n"
            << "   GetOSErr   =" << request.GetOSErr() << "\n"
            << "   response   =" << request.reason << " (#" << request.status_code << ")\n\n";
}

bool stalled(const http_request& request) {
  return request.last_activity + http_stall_limit() < program_clock();
}

}  // namespace

int http_step(int slot, const std::string& server, const std::string& path,
              const std::string& local_file, int64_t body_limit) {
  if (slot < 0 || slot >= http_slot_count) {
    show_alert(0, "Too many download objects requested!", "", "", "", t_exit, "http", 232);
    return http_failed;
  }
  HttpClient& client = http_client();
  if (!client.started) {
    client.started = true;
    net_startup();
  }
  // A busy slot ignores the new server, path and file; only an empty slot builds a request, always
  // a GET to port 80.
  std::unique_ptr<http_request>& held = client.slots[slot];
  if (!held) {
    net_check(server, path);
    held = std::make_unique<http_request>(server, 80, path, false,
                                          installer_request_headers(server), nullptr, 0,
                                          local_file);
    held->body_limit = body_limit;
  }
  http_request& request = *held;
  http_pump(request);

  // A lookup still pending after the stall limit is abandoned and falls through to the failure
  // report below.
  if (request.lookup_pending()) {
    // Nothing has come back from the resolver: it falls under the same limit as a silent
    // server, and then ends as an unknown host does.
    if (!stalled(request)) return http_running;
    request.abandon_lookup();
  } else if (request.connection && request.connection->state == tcp_closed) {
    // finished: judged below
  } else if (request.received != request.content_length && request.error == 0 &&
             request.connection) {
    if (request.connection->state != tcp_failed) {
      if (!stalled(request)) return http_running;
      held.reset();
      return http_failed;
    }
  }

  // Success needs a 2xx status, exactly the announced body length, and no error; e.g. a 404 with a
  // full body still fails.
  const bool success = request.status_code >= 200 && request.status_code <= 299 &&
                       request.IsComplete() && !request.IsErr();
  if (!success) write_error_report(request);
  // Every outcome other than http_running empties the slot, so the next call starts a fresh
  // request.
  held.reset();
  return success ? http_done : http_failed;
}

const http_request* http_slot_request(int slot) {
  if (slot < 0 || slot >= http_slot_count) return nullptr;
  return http_client().slots[slot].get();
}

void http_discard(int slot) {
  if (slot >= 0 && slot < http_slot_count) http_client().slots[slot].reset();
}

// [SECTION] waiting on the sockets ----------------------------------------------------------------
namespace {

// What a slot's request waits for: its socket events, or `now` when its next step needs no
// network (a lookup to collect soon, or an ending to report).
struct SlotWait {
  bool lookup = false;
  bool now = false;
  pollfd entry{-1, 0, 0};
};

// A lookup has no socket, and a missing or closed connection needs a step now to report its
// ending.
SlotWait slot_wait(const http_request& request) {
  SlotWait wait;
  if (request.lookup_pending()) {
    wait.lookup = true;
    return wait;
  }
  if (!request.connection) {
    wait.now = true;
    return wait;
  }
  const tcp_connection& connection = *request.connection;
  wait.entry.fd = connection.fd;
  switch (connection.state) {
    case tcp_connecting:
      wait.entry.events = POLLOUT;
      break;
    case tcp_connected:
      if (!request.send_buffer.empty()) wait.entry.events |= POLLOUT;
      // After the peer's end of data the socket stays readable: waiting on it would not wait.
      if (!connection.peer_closed) wait.entry.events |= POLLIN;
      break;
    default:
      wait.now = true;
      break;
  }
  return wait;
}

}  // namespace

int http_poll_fds(pollfd* fds, int capacity) {
  int filled = 0;
  for (const auto& held : http_client().slots) {
    // Slots beyond capacity are skipped; lookup and now slots have no fd and add no entry.
    if (!held || filled >= capacity) continue;
    const SlotWait wait = slot_wait(*held);
    if (wait.entry.fd >= 0 && wait.entry.events != 0) fds[filled++] = wait.entry;
  }
  return filled;
}

int http_wait(int timeout_ms, int also_fd) {
  pollfd fds[http_slot_count + 1];
  int count = 0;
  for (const auto& held : http_client().slots) {
    if (!held) continue;
    const SlotWait wait = slot_wait(*held);
    // Any slot needing an immediate step forces a zero timeout so the caller steps without
    // sleeping.
    if (wait.now) timeout_ms = 0;
    if (wait.lookup) timeout_ms = std::min(timeout_ms, 5);
    if (wait.entry.fd >= 0 && wait.entry.events != 0) fds[count++] = wait.entry;
  }
  // poll would block forever on a negative timeout; clamping to 0 keeps the wait from hanging.
  if (timeout_ms < 0) timeout_ms = 0;
  if (also_fd >= 0) fds[count++] = pollfd{also_fd, POLLIN, 0};
  // With no descriptors poll just sleeps for the timeout, so this still paces the caller's loop.
  return poll(count > 0 ? fds : nullptr, static_cast<nfds_t>(count), timeout_ms);
}

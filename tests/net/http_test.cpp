// The HTTP client against a scripted loopback server: request bytes, response parsing, the
// stall rule, failures and their report in the log, the slot rules and the socket wait.
#include "net/http.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/clock.h"
#include "app/log.h"
#include "support/files.h"
#include "support/test_http_server.h"

using namespace test_http;
using test_support::file_exists;
using test_support::read_file;

namespace {

constexpr const char* host = "files.velmora.example";

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder's path ends with a slash; it is cut off below so that the cases can
    // append "/name", and Log.txt lives in the same folder.
    temp_ = std::make_unique<test_support::TempDir>("velmora-http");
    ASSERT_TRUE(temp_->ok());
    dir_ = temp_->path();
    dir_.pop_back();  // the cases append "/name"
    log_path_ = dir_ + "/Log.txt";
    // Failure reports go to this log, and several cases search it, so each test starts with its
    // own log file.
    log_open(log_path_);
    // A 0.3 second stall limit lets the cases that end by stalling fail after a fraction of a
    // second instead of after the 30 seconds that TearDown restores.
    http_set_stall_limit(0.3f);
    http_set_proxy("", 0);
    // Refreshes the program clock, which the stall rule measures against, before the first step.
    clock_tick();
  }

  void TearDown() override {
    // Discarding every slot stops a request left running by a failed assertion from carrying into
    // the next test.
    for (int slot = 0; slot < http_slot_count; ++slot) http_discard(slot);
    http_set_stall_limit(30);
    // Undoes the custom name lookup and the fixed clock that some cases install, so later tests
    // use the normal ones.
    set_name_lookup(nullptr);
    clock_set_override(false);
    clock_tick();
    // The log is closed before temp_ is reset because Log.txt is inside the folder that reset
    // removes.
    log_close();
    http_set_proxy("", 0);
    temp_.reset();
  }

  // The client can only reach the loopback server's port through the proxy setting.
  void use_proxy(const TestHttpServer& server) {
    http_set_proxy("127.0.0.1", server.port());
  }

  std::string log_text() {
    // The log is flushed first so that lines still in its buffer are in the file when it is read.
    log_flush();
    return read_file(log_path_);
  }

  // Steps a slot the way a front end does, sleeping on the sockets between steps, until the
  // request ends; -1 if it has not ended after ten seconds.
  int run(int slot, const std::string& path, const std::string& file,
          const std::string& server = host) {
    // The ten-second bound is measured on the steady clock, not the program clock, so a request
    // that never ends makes the case fail instead of hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      // Ticking before each step lets the stall rule see time pass between steps.
      clock_tick();
      // Every step passes the same arguments; a busy slot ignores them anyway, as
      // BusySlotIgnoresNewArguments shows.
      const int result = http_step(slot, server, path, file);
      if (result != http_running) return result;
      // Sleeps up to 20 ms until one of the slots' sockets is ready, as a front end would between
      // frames.
      http_wait(20);
    }
    return -1;
  }

  std::unique_ptr<test_support::TempDir> temp_;
  std::string dir_;
  std::string log_path_;
};

// ---- request text ----------------------------------------------------------------------------

TEST(HttpRequestText, BytesOnTheWire) {
  // Each case is fed straight to http_request_text, with no socket, and compared byte for byte.
  struct Case {
    const char* label;
    bool post;
    bool via_proxy;
    const char* path;
    HttpHeaders headers;
    size_t body_length;
    const char* expected;
  };
  const Case cases[] = {
      {"direct installer request, blanks as %20", false, false, "/Velmora 9/Aircraft/a b.zip",
       installer_request_headers(host), 0,
       "GET /Velmora%209/Aircraft/a%20b.zip HTTP/1.1\r\n"
       "Connection: close\r\n"
       "Host: files.velmora.example\r\n"
       "User-agent: Installer-LIN/a-25\r\n"
       "\r\n"},
      {"proxy: absolute form from the Host header", false, true, "/serverlist9.txt",
       installer_request_headers(host), 0,
       "GET http://files.velmora.example/serverlist9.txt HTTP/1.1\r\n"
       "Connection: close\r\n"
       "Host: files.velmora.example\r\n"
       "User-agent: Installer-LIN/a-25\r\n"
       "\r\n"},
      {"other characters travel as they are", false, false, "/a+b%c&d?e=f", {}, 0,
       "GET /a+b%c&d?e=f HTTP/1.1\r\n\r\n"},
      {"headers in byte order of their names, post length last", true, false, "/form",
       {{"X-b", "2"}, {"Accept", "*/*"}, {"Host", "h"}, {"X-B", "1"}}, 11,
       "POST /form HTTP/1.1\r\n"
       "Accept: */*\r\n"
       "Host: h\r\n"
       "X-B: 1\r\n"
       "X-b: 2\r\n"
       "Content-Length: 11\r\n"
       "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(http_request_text(c.post, c.via_proxy, c.path, c.headers, c.body_length),
              c.expected)
        << c.label;
  }
  // The User-agent header in the installer cases carries this same string.
  EXPECT_EQ(installer_user_agent(), "Installer-LIN/a-25");
}

TEST_F(HttpTest, ProxyRequestBytesAndDirectRequestBytes) {
  // Hold keeps the connection open after the answer, so the request can only end through its
  // Content-Length, not through the server closing.
  const Script ok = {Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Hold()};
  {
    TestHttpServer server({ok});
    use_proxy(server);
    // Through the proxy the blanks in the path leave as %20 inside an absolute URL built from the
    // host name.
    ASSERT_EQ(run(2, "/Velmora 9.00 Beta-25/directory.txt.zip", dir_ + "/d.zip"), http_done);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0],
              "GET http://files.velmora.example/Velmora%209.00%20Beta-25/directory.txt.zip "
              "HTTP/1.1\r\n"
              "Connection: close\r\n"
              "Host: files.velmora.example\r\n"
              "User-agent: Installer-LIN/a-25\r\n"
              "\r\n");
  }
  {
    // Without a proxy the request goes to the server itself, in origin form.
    http_set_proxy("", 0);
    TestHttpServer server({ok});
    // A request built directly, outside the slots, to the loopback server's own port, with nothing
    // set as proxy.
    http_request request("127.0.0.1", server.port(), "/x y", false,
                         installer_request_headers("127.0.0.1"), nullptr, 0, dir_ + "/x");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.IsDone() && std::chrono::steady_clock::now() < give_up) {
      // Pumping the request by hand, without http_step or http_wait, shows that it advances with
      // only repeated pumps and short sleeps.
      http_pump(request);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(request.status_code, 200);
    EXPECT_EQ(read_file(dir_ + "/x"), "ok");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0],
              "GET /x%20y HTTP/1.1\r\n"
              "Connection: close\r\n"
              "Host: 127.0.0.1\r\n"
              "User-agent: Installer-LIN/a-25\r\n"
              "\r\n");
  }
}

// ---- response parsing without a socket ------------------------------------------------------

TEST(HttpParsing, HeaderLines) {
  // The body of this response goes to /dev/null; only the parsed head and the count of body bytes
  // are checked.
  auto request = http_request::for_parsing("/dev/null");
  const std::string head =
      "HTTP/1.0 203 Non-Authoritative Information\r\n"
      "Content-Length: 4\r\n"
      "Content-Length: 99\r\n"
      "X-Colon:without blank\r\n"
      "a line of its own\r\n"
      "X-Empty: \r\n"
      "\r\n";
  // Feeding single bytes shows that a header line split across calls is put together before it is
  // parsed.
  for (char c : head + "body") http_take_bytes(*request, &c, 1);  // one byte at a time
  EXPECT_TRUE(request->headers_done);
  EXPECT_EQ(request->status_code, 203);
  EXPECT_EQ(request->reason, "Non-Authoritative Information");
  // Only the first Content-Length is kept, and so is the empty X-Empty; the line without ": " and
  // the line without any colon are left out, and the 4 counted bytes are "body".
  const HttpHeaders expected = {{"Content-Length", "4"}, {"X-Empty", ""}};
  EXPECT_EQ(request->response_headers, expected);
  EXPECT_EQ(request->content_length, 4);
  EXPECT_EQ(request->received, 4);
}

TEST(HttpParsing, BodyKeptInMemoryIsBounded) {
  // An empty file name keeps the body in receive_buffer instead of writing it to a file.
  auto request = http_request::for_parsing("");
  const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
  http_take_bytes(*request, head.data(), head.size());
  const std::string megabyte(1 << 20, 'x');
  // 20 pieces of 1 MiB each are offered; once the limit is passed the request ends with EMSGSIZE,
  // and the buffer holds at most one piece beyond http_memory_body_limit.
  for (int i = 0; i < 20; ++i) http_take_bytes(*request, megabyte.data(), megabyte.size());
  EXPECT_EQ(request->error, EMSGSIZE);
  EXPECT_LE(request->receive_buffer.size(), http_memory_body_limit + megabyte.size());
}

// A body may not pass the request's limit: announced or not, it stops before the excess is
// written, so a runaway download never fills the disk.
TEST(HttpParsing, BodyWrittenToAFileIsBounded) {
  test_support::TempDir temp("velmora-http-limit");
  ASSERT_TRUE(temp.ok());
  struct Case {
    const char* label;
    std::string head;
    std::vector<size_t> pieces;  // body bytes arriving, piece by piece
    int error;
    int64_t written;
  } cases[] = {
      {"announced beyond the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", {10},
       EFBIG, 0},
      {"unannounced, passing the limit", "HTTP/1.1 200 OK\r\n\r\n", {600, 600}, EFBIG, 600},
      {"exactly the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", {400, 600}, 0,
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The temporary path ends with a slash, so "body" names a file inside the folder.
    auto request = http_request::for_parsing(temp.path() + "body");
    EXPECT_EQ(request->body_limit, http_unannounced_body_limit);
    // A limit of 1000 bytes makes the three cases: 1001 announced is refused before any byte is
    // written; 600 plus 600 unannounced keeps the first 600 and refuses the piece that would reach
    // 1200; 400 plus 600 lands exactly on the limit and succeeds.
    request->body_limit = 1000;
    http_take_bytes(*request, c.head.data(), c.head.size());
    for (size_t piece : c.pieces) {
      const std::string bytes(piece, 'x');
      http_take_bytes(*request, bytes.data(), bytes.size());
    }
    EXPECT_EQ(request->error, c.error);
    EXPECT_EQ(request->received, c.written);
    EXPECT_EQ(std::filesystem::file_size(temp.path() + "body"), static_cast<uintmax_t>(c.written));
  }
}

// ---- responses -------------------------------------------------------------------------------

std::string header_lines(int count) {
  // Each line is 25 bytes plus the digits of its number, so 4000 lines come to 114,890 bytes with
  // no blank line to end the headers.
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "X-Pad-" + std::to_string(i) + ": padding padding\r\n";
  return lines;
}

TEST_F(HttpTest, Responses) {
  struct Case {
    const char* label;
    Script script;
    int result;
    const char* file;    // expected content of the local file; nullptr: not checked
    const char* report;  // a line the error report must hold; nullptr: no report at all
  };
  const std::string ok_head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
  // The failures labelled "stalls" end through the 0.3 second stall limit and leave no report in
  // the log, while the others are reported with the given line.
  const Case cases[] = {
      {"200 with its body", {Send(ok_head + "hello"), Hold()}, http_done, "hello", nullptr},
      {"body in pieces", {Send(ok_head + "he"), Pause(50), Send("llo"), Hold()}, http_done,
       "hello", nullptr},
      {"Content-Length 0 and no body: done at the end of the headers",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), Hold()}, http_done, "", nullptr},
      {"404 with a body: written, then failed",
       {Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!"), Hold()},
       http_failed, "not here!", "   response   =Not Found (#404)\n\n"},
      {"body longer than its Content-Length",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nhello"), Hold()}, http_failed, "hello",
       "   IsComplete =0\n"},
      {"body shorter than its Content-Length, then the end of the data: stalls",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"), Close()}, http_failed,
       "hello", nullptr},
      {"reset in the middle of a body",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"), Pause(100), Reset()},
       http_failed, nullptr, "   GetStat    =3\n"},
      {"server silent in the middle of a body: stalls",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"), Hold()}, http_failed,
       "hello", nullptr},
      {"no Content-Length, body ended by closing: stalls",
       {Send("HTTP/1.1 200 OK\r\n\r\nhello"), Close()}, http_failed, "hello", nullptr},
      {"chunked encoding: stalls",
       {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"),
        Hold()},
       http_failed, nullptr, nullptr},
      {"content-length in lower case is not the length: stalls",
       {Send("HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello"), Hold()}, http_failed, nullptr,
       nullptr},
      {"damaged Content-Length is not taken for 0",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: x5\r\n\r\nhello"), Hold()}, http_failed,
       nullptr, nullptr},
      {"100 Continue, then the real answer",
       {Send("HTTP/1.1 100 Continue\r\n\r\n"), Pause(100), Send(ok_head + "hello"), Hold()},
       http_done, "hello", nullptr},
      {"100 Continue and the answer in one piece: read only when more data comes",
       {Send("HTTP/1.1 100 Continue\r\n\r\n" + ok_head + "hello"), Hold()}, http_failed, nullptr,
       nullptr},
      {"status line of exactly 13 bytes is not a status line",
       {Send("HTTP/1.1 200 \r\nContent-Length: 5\r\n\r\nhello"), Hold()}, http_failed, nullptr,
       nullptr},
      {"status line of 14 bytes is one",
       {Send("HTTP/1.1 200 X\r\nContent-Length: 5\r\n\r\nhello"), Hold()}, http_done, "hello",
       nullptr},
      {"endless header line", {Send("HTTP/1.1 200 OK\r\nX-Pad: " + std::string(70000, 'a')), Hold()},
       http_failed, nullptr, "   GetOSErr   =90\n"},
      {"endless header lines", {Send("HTTP/1.1 200 OK\r\n" + header_lines(4000)), Hold()},
       http_failed, nullptr, "   GetOSErr   =90\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Reopening starts a fresh log for each case, so a report from one case cannot satisfy the
    // next case's search.
    log_open(log_path_);
    const std::string file = dir_ + "/body";
    // Removing the body file first means a file left by the previous case cannot satisfy this
    // case's content check.
    std::filesystem::remove(file);
    TestHttpServer server({c.script});
    use_proxy(server);
    EXPECT_EQ(run(2, "/file.zip", file), c.result);
    // Once http_step has returned a final result the slot is empty again.
    EXPECT_EQ(http_slot_request(2), nullptr);
    if (c.file) {
      EXPECT_TRUE(file_exists(file));
      EXPECT_EQ(read_file(file), c.file);
    }
    const std::string log = log_text();
    if (c.report) {
      EXPECT_NE(log.find("HTTP Error for " + file + "\n"), std::string::npos) << log;
      EXPECT_NE(log.find(c.report), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("HTTP Error"), std::string::npos) << log;
    }
  }
}

TEST_F(HttpTest, ErrorReportLines) {
  // A 404 answer with a complete body gives the full report: done and complete, with no error
  // flag, and the status code and reason in the last line.
  TestHttpServer server({{Send("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno"), Hold()}});
  use_proxy(server);
  const std::string file = dir_ + "/4.zip";
  ASSERT_EQ(run(4, "/Velmora 9/missing.zip", file), http_failed);
  // The file line shows the path as given, with its blank, while the request on the wire carries
  // %20.
  EXPECT_NE(log_text().find("HTTP Error for " + file + "\n"
                            "   server     =files.velmora.example\n"
                            "   file       =/Velmora 9/missing.zip\n"
                            "   IsDone     =1\n"
                            "   IsComplete =1\n"
                            "   IsErr      =0\n"
                            "   GetStat    =3\n"
                            "   GetOSErr   =0\n"
                            "   response   =Not Found (#404)\n"
                            "\n"),
            std::string::npos)
      << log_text();
}

TEST_F(HttpTest, LocalFileThatCannotBeCreated) {
  TestHttpServer server({{Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Hold()}});
  use_proxy(server);
  // The body cannot be written because the folder does not exist, which the report shows through
  // its OS error line.
  EXPECT_EQ(run(2, "/a.zip", dir_ + "/no/such/folder/a.zip"), http_failed);
  EXPECT_NE(log_text().find("   GetOSErr   =2\n"), std::string::npos);
}

TEST_F(HttpTest, ConnectionRefusedFailsWithReport) {
  uint16_t port;
  {
    TestHttpServer gone({});
    // The server is destroyed when this block ends, so the port taken from it normally has nothing
    // listening when the proxy is pointed at it.
    port = gone.port();
  }
  http_set_proxy("127.0.0.1", port);
  EXPECT_EQ(run(2, "/a.zip", dir_ + "/a.zip"), http_failed);
  EXPECT_NE(log_text().find("HTTP Error for " + dir_ + "/a.zip\n"), std::string::npos);
}

// ---- the stall rule on the program clock -----------------------------------------------------

TEST_F(HttpTest, ThirtySecondsWithoutDataOnTheProgramClock) {
  // The program clock is fixed at 5000 s, counted in microseconds, so it stands still while real
  // time passes and the first five bytes arrive.
  http_set_stall_limit(30);
  constexpr uint64_t start = 5000ull * 1000000;
  clock_set_override(true, start);
  clock_tick();
  TestHttpServer server({{Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"), Hold()}});
  use_proxy(server);
  const std::string file = dir_ + "/s.zip";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    // With the clock held still, the stall rule cannot end the request while this loop waits for
    // data.
    ASSERT_EQ(http_step(2, host, "/s.zip", file), http_running);
    if (http_slot_request(2)->received == 5) break;
    http_wait(20);
  }
  ASSERT_EQ(http_slot_request(2)->received, 5);
  // The last data arrived at the fixed start, so 29.9 s later the request is still running, and at
  // 30.1 s it has passed the 30 s limit.
  clock_set_override(true, start + 29'900'000);
  clock_tick();
  EXPECT_EQ(http_step(2, host, "/s.zip", file), http_running);
  clock_set_override(true, start + 30'100'000);
  clock_tick();
  EXPECT_EQ(http_step(2, host, "/s.zip", file), http_failed);
  // A stall ends the request without writing a report.
  EXPECT_EQ(log_text().find("HTTP Error"), std::string::npos);
}

// ---- host name lookup ------------------------------------------------------------------------

uint32_t slow_unknown_host(const std::string&) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Returning 0 means the name was not found; the client logs it as 0.0.0.0.
  return 0;
}

uint32_t silent_resolver(const std::string&) {
  // This lookup sleeps for 1.5 s, well past the 0.3 s stall limit that SetUp sets.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  return 0;
}

TEST_F(HttpTest, UnknownHostEndsWithTranslatedLineAnd20011) {
  const std::string expected =
      "Translated server nowhere.velmora.example to IP addy: 0.0.0.0 and port = 80\n"
      "HTTP Error for " + dir_ + "/l.txt\n"
      "   server     =nowhere.velmora.example\n"
      "   file       =/serverlist9.txt\n"
      "   IsDone     =0\n"
      "   IsComplete =0\n"
      "   IsErr      =1\n"
      "   GetStat    =0\n"
      "   GetOSErr   =20011\n"
      "   response   = (#0)\n\n";
  struct Case {
    const char* label;
    NameLookup lookup;
  };
  for (const Case& c : {Case{"lookup fails while the steps go on", slow_unknown_host},
                        Case{"lookup still silent at the stall limit", silent_resolver}}) {
    SCOPED_TRACE(c.label);
    log_open(log_path_);
    set_name_lookup(c.lookup);
    clock_tick();
    // The first step returns while the lookup is still sleeping; with the silent lookup the
    // request reaches the stall limit long before the lookup returns.
    EXPECT_EQ(http_step(0, "nowhere.velmora.example", "/serverlist9.txt", dir_ + "/l.txt"),
              http_running);
    EXPECT_EQ(run(0, "/serverlist9.txt", dir_ + "/l.txt", "nowhere.velmora.example"),
              http_failed);
    // The comparison is exact, which only works because log_open started a fresh log for this
    // case.
    EXPECT_EQ(log_text(), expected);
  }
}

// ---- slots -----------------------------------------------------------------------------------

TEST_F(HttpTest, BusySlotIgnoresNewArguments) {
  // The 100 ms pause keeps the first request running when run() steps the slot again with other
  // arguments.
  TestHttpServer server(
      {{Pause(100), Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Hold()}});
  use_proxy(server);
  EXPECT_EQ(http_step(5, host, "/first", dir_ + "/first"), http_running);
  EXPECT_EQ(run(5, "/second", dir_ + "/second"), http_done);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_NE(server.requests()[0].find("/first "), std::string::npos);
  EXPECT_EQ(read_file(dir_ + "/first"), "ok");
  // The second path and file were never used: only one request reached the server, and its body
  // went to the first file.
  EXPECT_FALSE(file_exists(dir_ + "/second"));
}

TEST_F(HttpTest, DiscardEmptiesTheSlotWithoutReport) {
  // The server answers its connections in order: the first gets only silence, the second gets the
  // answer.
  TestHttpServer server({{Hold()}, {Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Hold()}});
  use_proxy(server);
  EXPECT_EQ(http_step(3, host, "/old", dir_ + "/3.zip"), http_running);
  ASSERT_NE(http_slot_request(3), nullptr);
  // Discarding drops the running request on the spot, so the slot takes the new arguments on its
  // next step.
  http_discard(3);
  EXPECT_EQ(http_slot_request(3), nullptr);
  EXPECT_EQ(run(3, "/new", dir_ + "/3.zip"), http_done);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_NE(server.requests()[1].find("/new "), std::string::npos);
  // A discarded request leaves nothing in the log.
  EXPECT_EQ(log_text().find("HTTP Error"), std::string::npos);
}

TEST_F(HttpTest, PollEntriesFollowWhatTheRequestWaitsFor) {
  // The 200 ms pause keeps the request waiting for its answer long enough for the poll entry to be
  // checked; the answer has no Content-Length, so it can only end by the stall limit.
  TestHttpServer server({{Pause(200), Send("HTTP/1.1 200 OK\r\n\r\nno length"), Close()}});
  use_proxy(server);
  pollfd fds[http_slot_count];
  // With no request in any slot there are no sockets to wait on.
  EXPECT_EQ(http_poll_fds(fds, http_slot_count), 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    clock_tick();
    ASSERT_EQ(http_step(2, host, "/p", dir_ + "/p"), http_running);
    const http_request* request = http_slot_request(2);
    if (request->GetStat() == 6) break;  // request sent, waiting for the answer
    http_wait(20);
  }
  // While waiting for the answer the slot's socket is listed once, for reading only.
  ASSERT_EQ(http_poll_fds(fds, http_slot_count), 1);
  EXPECT_EQ(fds[0].events, POLLIN);
  EXPECT_EQ(fds[0].fd, http_slot_request(2)->connection->fd);
  // Once the server has ended its data the socket would always be readable: it is left out,
  // so a front end sleeping on the sockets does not spin until the stall limit.
  while (!http_slot_request(2)->connection->peer_closed &&
         std::chrono::steady_clock::now() < give_up) {
    clock_tick();
    ASSERT_EQ(http_step(2, host, "/p", dir_ + "/p"), http_running);
    http_wait(20);
  }
  EXPECT_EQ(http_poll_fds(fds, http_slot_count), 0);
  // After the server has closed, an answer without a length is not taken as complete, so the
  // request ends by the stall limit.
  EXPECT_EQ(run(2, "/p", dir_ + "/p"), http_failed);
}

// ---- argument checks end the program ---------------------------------------------------------

TEST_F(HttpTest, ArgumentChecksRaiseFatalAlerts) {
  struct Case {
    const char* label;
    int slot;
    const char* server;
    const char* path;
    const char* logged;
  };
  const Case cases[] = {
      {"slot above the table", 6, host, "/a", "Too many download objects requested!\n"},
      {"negative slot", -1, host, "/a", "Too many download objects requested!\n"},
      {"server with a slash at its end", 0, "files.velmora.example/", "/a",
       "net_check error! You have a dirchar at the end of the server name!\n"},
      {"path without a slash at its start", 0, host, "a",
       "net_check error! You do not have a dirchar at the beginning of the directory name!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_open(log_path_);
    // The death test runs this block in a child process, so the chdir and the reopened log affect
    // only the child; the parent then reads what the child wrote to the same log file.
    EXPECT_EXIT(
        {
          // The fatal alert leaves its crash files in the current folder.
          if (chdir(dir_.c_str()) != 0) std::abort();
          log_open(log_path_);
          http_step(c.slot, c.server, c.path, dir_ + "/x");
        },
        ::testing::ExitedWithCode(1), "");
    // Each check must log its own message before the program exits with code 1.
    EXPECT_NE(read_file(log_path_).find(c.logged), std::string::npos) << read_file(log_path_);
  }
}

}  // namespace

// Hands a web address to the desktop's browser through xdg-open, without waiting for it: the
// frame loop must never stall on a browser starting. Every call writes one log line, whether the
// page was handed on or not.
#pragma once
#include <string>

// The program that opens web pages, found on PATH; empty when there is none.
std::string find_web_opener();

// Starts `opener` (normally find_web_opener()) on `address` in a process of its own that nobody
// waits for, and logs what happened. Returns 0 when the opener was started, otherwise an error
// number (ENOENT when there is no opener).
int open_web_page_with(const std::string& opener, const std::string& address);

// open_web_page_with(find_web_opener(), address).
int open_web_page_in_browser(const std::string& address);

// File signatures: the MD5 digest of a file's whole content as 32 lowercase hex digits.
#pragma once
#include <cstddef>
#include <string>

// 0 with the signature stored in `signature`; 20006 when the file cannot be opened or read,
// with `signature` left exactly as it was. `path` is taken as the user's: any legal name.
int file_signature(const std::string& path, std::string& signature);

// The two halves of file_signature, for signing on worker threads: the opening (path rules,
// letter-case lookup, regular files only) on the main thread gives a descriptor or -1; the
// signature of what is left to read from a descriptor is empty on a read error, and touches
// nothing but its argument and a buffer of its own thread, so any thread may call it.
int open_for_signing(const std::string& path);
std::string signature_of_descriptor(int fd);

// A digest written as signatures are: two lowercase hex digits a byte.
std::string signature_text(const unsigned char* digest, unsigned length);

// The signature of bytes already in memory; empty when the digest cannot be made. Touches
// nothing but its arguments, so worker threads may call it.
std::string signature_of_bytes(const void* data, size_t size);

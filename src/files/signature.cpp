// File signatures: MD5 over a file's bytes read in blocks of 1 MB into a buffer of the signing
// thread. The file is opened by the same rules as every data file (MemFile's), but not mapped:
// reading in blocks spares the page fault that each 4 KB of a fresh mapping costs, and the
// mapping and unmapping that would hold up the other threads' faults while several sign at once.
#include "files/signature.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/errors.h"
#include "files/mem_file.h"

namespace {

constexpr size_t block_bytes = 1 << 20;

}  // namespace

int open_for_signing(const std::string& path) {
  // Every file signed lies under the destination the user chose, so any name is legal there.
  int error = 0;
  return open_data_file(path, PathOrigin::outside, error);
}

std::string signature_of_descriptor(int fd) {
  thread_local std::vector<unsigned char> block(block_bytes);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) return {};
  bool ok = EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1;
  ssize_t got = 0;
  while (ok && (got = ::read(fd, block.data(), block.size())) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    ok = EVP_DigestUpdate(context, block.data(), static_cast<size_t>(got)) == 1;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
  EVP_MD_CTX_free(context);
  return ok ? signature_text(digest, length) : std::string();
}

int file_signature(const std::string& path, std::string& signature) {
  const int fd = open_for_signing(path);
  if (fd < 0) {
    note_failure("io_utils", __LINE__);
    return err_open_for_read;
  }
  std::string text = signature_of_descriptor(fd);
  ::close(fd);
  if (text.empty()) {
    note_failure("io_utils", __LINE__);
    return err_open_for_read;
  }
  signature = std::move(text);
  return 0;
}

std::string signature_text(const unsigned char* digest, unsigned length) {
  static const char digits[] = "0123456789abcdef";
  std::string text(2 * length, '0');
  for (unsigned i = 0; i < length; ++i) {
    text[2 * i] = digits[digest[i] >> 4];
    text[2 * i + 1] = digits[digest[i] & 15];
  }
  return text;
}

std::string signature_of_bytes(const void* data, size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) != 1) return {};
  return signature_text(digest, length);
}

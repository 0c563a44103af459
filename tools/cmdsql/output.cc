/*
 * Sends each text to standard output and, once openTee has succeeded, also to a second file, held
 * in one static pointer that starts out null.
 */
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cmdsql::tool {
namespace {

std::FILE*& teeFile() {
  static std::FILE* file = nullptr;
  return file;
}

}  // namespace

bool openTee(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    error = "--tee " + path + ": " + std::strerror(errno);
    return false;
  }
  teeFile() = file;
  return true;
}

bool writeOutput(std::string_view text) {
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  // A failed write to the tee file does not change the result.
  if (std::FILE* tee = teeFile()) {
    std::fwrite(text.data(), 1, text.size(), tee);
    std::fflush(tee);
  }
  return written;
}

}  // namespace cmdsql::tool

// The whole export surface of libcmdsql.so, as a host reaches it, against the private server:
// the first byte picks the export, the rest is its text.  Every export must give a result of its
// documented kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "support/library.h"

using namespace cmdsql;

namespace {

test::Library& library() {
  static test::Library* lib = new test::Library;
  return *lib;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useSeedDictionary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  test::Library& lib = library();
  const int32_t h = fuzz::connection();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* command = text.c_str();
  // The value argument: the text after a newline, if any.
  std::string value;
  if (std::size_t cut = text.find('\n'); cut != std::string::npos) value = text.substr(cut + 1);
  switch (data[0] % 8) {
    case 0:
      if (lib.read(command, h) == nullptr) std::abort();
      break;
    case 1: {
      int32_t length = -1;
      const char* photo = lib.readPhoto(command, h, &length);
      if (photo != nullptr) {
        int32_t head[2];
        std::memcpy(head, photo - 8, sizeof head);
        if (head[0] != 1 || head[1] < 0 || (length != -1 && length != head[1])) std::abort();
      }
      break;
    }
    case 2:
      if (static_cast<uint32_t>(lib.write(h, command, value.c_str())) > 1) std::abort();
      break;
    case 3:
      if (static_cast<uint32_t>(lib.update(h, command, value.c_str())) > 1) std::abort();
      break;
    case 4:
      if (static_cast<uint32_t>(lib.executeInserts(h)) > 1) std::abort();
      break;
    case 5:
      // Routine files are looked up by name; without a "." a name cannot reach a real library,
      // so the fuzzer never runs code of the machine's own libraries.
      if (text.find('.') == std::string::npos) lib.call(h, command);
      break;
    case 6:
      if (lib.setVariables(command) < 0) std::abort();
      break;
    case 7: {
      // A current record while the command runs; freed after, so later inputs meet a record
      // set that the host has released.
      int32_t record = fuzz::recordSet();
      lib.setRecord(record);
      if (lib.read(command, h) == nullptr) std::abort();
      cmdsql_mysql_free(record);
      break;
    }
  }
  return 0;
}

#include "db/posix/dictionary_file.h"

#include <fcntl.h>
#include <mdbtools.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/posix/charset.h"

namespace cmdsql::db {
namespace {

// "命令表", "中文名称" and "英文名称" as libmdb hands names out (UTF-8).
constexpr const char* kTableName = "\xe5\x91\xbd\xe4\xbb\xa4\xe8\xa1\xa8";
constexpr const char* kKeyColumn = "\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0";
constexpr const char* kValueColumn = "\xe8\x8b\xb1\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0";

// The charset that text of the file is stored in, as iconv names it.
std::string storedCharset(const AccessHeader& header) {
  if (header.version != kJet3) return "UCS-2LE";
  if (const char* charset = std::getenv("MDB_JET3_CHARSET"); charset != nullptr && *charset) {
    return charset;
  }
  return header.codePage == 0 ? "CP1252" : "CP" + std::to_string(header.codePage);
}

// Makes libmdb hand texts out as UTF-8 whatever MDBICONV says in the host's environment.
void handOutUtf8(MdbHandle* mdb, const AccessHeader& header) {
  iconv_t in = iconv_open("UTF-8", storedCharset(header).c_str());
  if (in == reinterpret_cast<iconv_t>(-1)) return;
  iconv_close(mdb->iconv_in);
  mdb->iconv_in = in;
}

// Whether libmdb will find a catalog: whole pages, and a table definition on page 2.  Checked
// first so that a file that is no dictionary does not make libmdb complain on stderr.
bool hasCatalog(const std::string& path, const AccessHeader& header) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  const auto pageSize = static_cast<long>(header.pageSize);
  ok = size >= 3 * pageSize && size % pageSize == 0 &&
       std::fseek(file, 2 * pageSize, SEEK_SET) == 0 && std::fgetc(file) == 0x02;
  std::fclose(file);
  return ok;
}

bool readRecords(MdbHandle* mdb, std::vector<DictionaryRecord>& records) {
  MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>(kTableName), MDB_TABLE);
  if (table == nullptr) return false;
  bool ok = mdb_read_columns(table) != nullptr;
  std::vector<char> key(mdb->bind_size + 1), value(mdb->bind_size + 1);
  ok =
      ok && mdb_bind_column_by_name(table, const_cast<gchar*>(kKeyColumn), key.data(), nullptr) > 0;
  ok = ok &&
       mdb_bind_column_by_name(table, const_cast<gchar*>(kValueColumn), value.data(), nullptr) > 0;
  if (ok) {
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) records.push_back({key.data(), value.data()});
  }
  mdb_free_tabledef(table);
  return ok;
}

// libmdb trusts the pages it reads: a damaged file can make it read through a null or wild
// pointer, or loop for ever.  The table is therefore read in a child process, which sends the
// records through a pipe and ends; a crash or hang there costs the host nothing but a failed
// open.  The stream is each record's two texts, each as a 4-byte length and its bytes, then a
// final byte "." that says the read succeeded: what ends without it is a failure, whatever the
// child's exit status says (a host that reaps every child, or ignores SIGCHLD, may take that).
constexpr auto kReadTimeout = std::chrono::seconds(10);

void putText(std::string& stream, const std::string& text) {
  const auto length = static_cast<uint32_t>(text.size());
  stream.append(reinterpret_cast<const char*>(&length), sizeof length);
  stream += text;
}

// In the child: reads, sends and ends without running anything of the host's (no destructors,
// no exit handlers).
[[noreturn]] void readInChild(const std::string& path, const AccessHeader& header, int out) {
  // libmdb reports damaged pages on stderr, which is the host's: the failed open says enough.
  if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null != -1) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
  std::string stream;
  bool ok = false;
  if (MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS)) {
    handOutUtf8(mdb, header);
    std::vector<DictionaryRecord> records;
    ok = readRecords(mdb, records);
    mdb_close(mdb);
    for (const DictionaryRecord& r : records) {
      putText(stream, r.chineseName);
      putText(stream, r.englishName);
    }
  }
  if (ok) stream += '.';
  for (std::size_t sent = 0; sent < stream.size();) {
    const ssize_t n = write(out, stream.data() + sent, stream.size() - sent);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) sent += static_cast<std::size_t>(n);
  }
  _exit(0);
}

// Everything the child sends until it closes the pipe; nullopt when it takes longer than the
// timeout (it is then killed).
std::optional<std::string> receive(int in, pid_t reader) {
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
  std::string stream;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{in, POLLIN, 0};
    const int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled == -1 && errno == EINTR) continue;
    if (polled <= 0) {
      kill(reader, SIGKILL);
      return std::nullopt;
    }
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == -1 && errno == EINTR) continue;
    if (n <= 0) return stream;
    stream.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<std::vector<DictionaryRecord>> decodeRecords(std::string_view stream) {
  if (stream.empty() || stream.back() != '.') return std::nullopt;
  stream.remove_suffix(1);
  std::vector<DictionaryRecord> records;
  auto takeText = [&stream](std::string& text) {
    uint32_t length = 0;
    if (stream.size() < sizeof length) return false;
    std::memcpy(&length, stream.data(), sizeof length);
    stream.remove_prefix(sizeof length);
    if (stream.size() < length) return false;
    text.assign(stream.substr(0, length));
    stream.remove_prefix(length);
    return true;
  };
  while (!stream.empty()) {
    DictionaryRecord record;
    if (!takeText(record.chineseName) || !takeText(record.englishName)) return std::nullopt;
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

std::optional<AccessHeader> readDictionaryHeader(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes(kAccessHeaderBytes, '\0');
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  bytes.resize(got);
  return readAccessHeader(bytes);
}

bool dictionaryPasswordOpens(const AccessHeader& header, std::string_view password) {
  if (header.storedPassword.empty()) return true;
  const std::string charset = header.version == kJet3 ? storedCharset(header) : "UTF-16LE";
  const auto encoded = convertCharset(password, "UTF-8", charset.c_str());
  return encoded && accessPasswordMatches(header, *encoded);
}

std::optional<std::vector<DictionaryRecord>> readDictionaryRecords(const std::string& path,
                                                                   const AccessHeader& header) {
  if (!hasCatalog(path, header)) return std::nullopt;
  int channel[2];
  // Close-on-exec, so that a program another thread of the host starts meanwhile holds no end.
  if (pipe2(channel, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t reader = fork();
  if (reader == -1) {
    close(channel[0]);
    close(channel[1]);
    return std::nullopt;
  }
  if (reader == 0) {
    close(channel[0]);
    readInChild(path, header, channel[1]);
  }
  close(channel[1]);
  std::optional<std::string> stream = receive(channel[0], reader);
  close(channel[0]);
  int status = 0;
  while (waitpid(reader, &status, 0) == -1 && errno == EINTR) {
  }
  if (!stream) return std::nullopt;
  return decodeRecords(*stream);
}

}  // namespace cmdsql::db

#include "history/cAdoSqlHistorys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/SystemError.h"
#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "platform/cFileIO.h"
#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"
#include "sqltext/cText.h"

namespace tolvane {
namespace {

std::string Reason(int err) { return SystemErrorText(err); }

std::string OpenFailed(const std::string& path, int err) {
  return std::string("ファイル ") + std::string(path) + std::string(" を開けません。") + Reason(err);
}

std::string KeptUnread(const std::string& path, int err) {
  return std::string("ファイル ") + std::string(path) + std::string(" を読み込めないため、上書きしません。") +
         Reason(err);
}

// A lock on the history file itself. The file is replaced by a rename, so
// the lock is taken again when the name has moved on to a newer file while
// this process waited.
class FileLock {
 public:
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // 0 or the system's error number. An exclusive lock on a missing file
  // creates it empty (0600) first.
  int Acquire(const std::string& path, int operation) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) {
        if (errno != ENOENT || operation != LOCK_EX) return errno;
        int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0) ::close(made);
        else if (errno != EEXIST) return errno;
        continue;
      }
      while (::flock(fd_, operation) != 0)
        if (errno != EINTR) return errno;
      struct stat now {};
      if (::fstat(fd_, &st_) == 0 && ::stat(path.c_str(), &now) == 0 &&
          now.st_dev == st_.st_dev && now.st_ino == st_.st_ino)
        return 0;
      ::close(fd_);
      fd_ = -1;
    }
    return EAGAIN;
  }
  const struct stat& Status() const { return st_; }

 private:
  int fd_ = -1;
  struct stat st_ {};
};

// Reads the locked file (Shift-JIS, or EUC-JP) up to its first zero byte, as
// UTF-8; 0 or the system's error number.
int ReadHistoryText(const std::string& path, std::string& text) {
  std::string bytes;
  if (int err = cFileIO::ReadBytes(path, bytes)) return err;
  size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  text = cText::Decode(bytes, cText::DetectCharCode(bytes));
  return 0;
}

// A statement the plain record cannot carry (one holding ";", or characters
// Shift-JIS cannot hold) is written behind this byte, which never begins a
// trimmed statement, with "%", ";", "@" and each such character written as
// "%" and two hexadecimal digits a byte of its UTF-8 form.
constexpr char kEscapedRecord = '\x01';

bool NeedsEscape(std::string_view sql) {
  return sql.find(';') != std::string_view::npos || (!sql.empty() && sql[0] == kEscapedRecord) ||
         HoldsCp932Misfit(sql);
}

void AppendEscaped(std::string_view sql, std::string& out) {
  static const char hex[] = "0123456789ABCDEF";
  auto percent = [&](std::string_view bytes) {
    for (unsigned char b : bytes) {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  };
  out += kEscapedRecord;
  for (size_t i = 0; i < sql.size();) {
    uint32_t cp;
    const size_t len = DecodeUtf8(sql, i, cp);
    const std::string_view one = sql.substr(i, len);
    if (cp == '%' || cp == ';' || cp == '@' || cp == kInvalidUtf8 || !Cp932Holds(cp)) percent(one);
    else out += one;
    i += len;
  }
}

std::string Unescaped(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int hi, lo;
    if (text[i] == '%' && i + 2 < text.size() && (hi = digit(text[i + 1])) >= 0 &&
        (lo = digit(text[i + 2])) >= 0) {
      out += static_cast<char>(hi << 4 | lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return ValidUtf8(out);
}

// Locks the file, refuses it when others could change it, removes the
// temporaries of saves that were killed and reads it. False, with the reason
// shown through `failed` (or the refusal), when any step fails.
bool LockAndRead(FileLock& lock, const std::string& path, int operation, std::string& text,
                 std::string (*failed)(const std::string&, int)) {
  // Before the lock, which may make the file: never through another's link.
  if (std::string unsafe = cFileIO::UnsafePlaceMessage(path); !unsafe.empty()) {
    ShowException(unsafe);
    return false;
  }
  if (int err = lock.Acquire(path, operation)) {
    ShowException(err == ENOENT ? OpenFailed(path, err) : failed(path, err));
    return false;
  }
  if (std::string unsafe = cFileIO::UnsafeFileMessage(path, lock.Status()); !unsafe.empty()) {
    ShowException(unsafe);
    return false;
  }
  cFileIO::RemoveStaleTemporaries(path);
  if (int err = ReadHistoryText(path, text)) {
    ShowException(failed(path, err));
    return false;
  }
  return true;
}

}  // namespace

std::string HistoryFileName() { return ExeDirFile("SQLHistory.Dat"); }

cAdoSqlHistorys::cAdoSqlHistorys() : limit_(GetHistoryNum()) {}

uint32_t cAdoSqlHistorys::DescriptorIndex(std::string_view raw) {
  if (!joined_.empty() && raw == lastRaw_) return lastIndex_;
  auto it = descriptorIndex_.find(raw);
  if (it == descriptorIndex_.end()) {
    joined_.push_back(ParseDescriptor(std::string(raw)).Join());
    it = descriptorIndex_.emplace(std::string(raw), static_cast<uint32_t>(joined_.size() - 1)).first;
  }
  lastRaw_.assign(raw);
  lastIndex_ = it->second;
  return lastIndex_;
}

void cAdoSqlHistorys::Append(std::string_view sql, std::string_view descriptor, bool own) {
  Rec r;
  r.offset = text_.size();
  r.length = static_cast<uint32_t>(sql.size());
  r.descriptor = DescriptorIndex(descriptor) | (own ? kOwn : 0);
  text_.append(sql);
  records_.push_back(r);
  current_ = static_cast<long>(records_.size()) - 1;
}

void cAdoSqlHistorys::Add(const std::string& sql, const std::string& descriptor) {
  Append(sql, descriptor, true);
}

void cAdoSqlHistorys::Clear() {
  records_.clear();
  records_.shrink_to_fit();
  text_.clear();
  text_.shrink_to_fit();
  descriptorIndex_.clear();
  joined_.clear();
  lastRaw_.clear();
  current_ = -1;
}

bool cAdoSqlHistorys::Prev() {
  if (records_.empty()) return false;
  if (current_ > 0) --current_;
  return true;
}

bool cAdoSqlHistorys::Next() {
  if (records_.empty()) return false;
  if (current_ + 1 < static_cast<long>(records_.size())) ++current_;
  return true;
}

std::string cAdoSqlHistorys::GetCurrentSql() const {
  if (current_ < 0) return {};
  return std::string(SqlOf(records_[static_cast<size_t>(current_)]));
}

cAdoSqlHistory cAdoSqlHistorys::At(int i) const {
  const Rec& r = records_[static_cast<size_t>(i)];
  return {i, std::string(SqlOf(r)), ParseDescriptor(DescriptorOf(r))};
}

size_t cAdoSqlHistorys::MemoryBytes() const {
  size_t n = records_.capacity() * sizeof(Rec) + text_.capacity();
  for (const auto& d : joined_) n += d.capacity() + sizeof d;
  for (const auto& [raw, index] : descriptorIndex_) n += raw.capacity() + sizeof raw + 48;
  return n;
}

std::string cAdoSqlHistorys::FileText() const {
  const size_t n = records_.size();
  size_t first = 0;
  if (limit_ < 0) first = n;
  else if (static_cast<size_t>(limit_) < n) first = n - static_cast<size_t>(limit_);
  std::string out;
  for (size_t i = first; i < n; ++i) {
    const std::string_view sql = SqlOf(records_[i]);
    if (NeedsEscape(sql)) {
      AppendEscaped(sql, out);
    } else {
      for (char c : sql) {
        out += c;
        if (c == '@') out += '@';
      }
    }
    out += '@';
    out += DescriptorOf(records_[i]);
    out += ';';
  }
  return Utf8ToCp932(out);
}

void cAdoSqlHistorys::ParseText(std::string_view all) {
  std::string unescaped;
  // One record a ";" at most: the list grows once, not by doubling.
  size_t pieces = 0;
  for (const char* p = all.data(); (p = static_cast<const char*>(
                                        std::memchr(p, ';', all.data() + all.size() - p)));
       ++p)
    ++pieces;
  records_.reserve(records_.size() + pieces);
  size_t pos = 0;
  for (size_t semi; (semi = all.find(';', pos)) != std::string_view::npos; pos = semi + 1) {
    // The separator is the first "@" not doubled; "@@" is an "@" of the SQL
    // text.
    size_t i = pos, sep = std::string_view::npos;
    bool doubled = false;
    while (i < semi) {
      if (all[i] != '@') {
        ++i;
      } else if (i + 1 < semi && all[i + 1] == '@') {
        doubled = true;
        i += 2;
      } else {
        sep = i;
        break;
      }
    }
    // A piece without any separator is not a record the program wrote (a
    // descriptor holding ";" leaves such pieces): it is passed over.
    if (sep == std::string_view::npos) continue;
    std::string_view sql = all.substr(pos, sep - pos);
    if (!sql.empty() && sql[0] == kEscapedRecord) {
      unescaped = Unescaped(sql.substr(1));
      sql = unescaped;
    } else if (doubled) {
      unescaped.clear();
      for (size_t k = 0; k < sql.size(); ++k) {
        unescaped += sql[k];
        // The second "@" of a doubled one is dropped.
        if (sql[k] == '@') ++k;
      }
      sql = unescaped;
    }
    Append(sql, all.substr(sep + 1, semi - sep - 1), false);
  }
}

bool cAdoSqlHistorys::LoadFromFile(const std::string& path) {
  // A history not written yet (the very first start) is an empty one: only
  // a file that is there and cannot be read is reported.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
  FileLock lock;
  std::string text;
  if (!LockAndRead(lock, path, LOCK_SH, text, OpenFailed)) return false;
  ParseText(text);
  return true;
}

bool cAdoSqlHistorys::SaveToFile(const std::string& path) const {
  // What the file holds now: its records stay, others' included; this
  // process's own records follow them; the limit applies to the whole.
  FileLock lock;
  std::string current;
  if (!LockAndRead(lock, path, LOCK_EX, current, KeptUnread)) return false;
  cAdoSqlHistorys merged(limit_);
  merged.ParseText(current);
  for (const Rec& r : records_)
    if (r.descriptor & kOwn) merged.Append(SqlOf(r), DescriptorOf(r), true);
  try {
    // The history holds passwords: readable by its owner only, always.
    cFileIO::WritePrivateFileAtomic(path, merged.FileText());
    return true;
  } catch (const EError& e) {
    ShowException(e.what());
    return false;
  }
}

}  // namespace tolvane

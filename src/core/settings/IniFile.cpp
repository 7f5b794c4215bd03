/*
 * Reads and writes INI files as a list of lines that keeps each line's text, so comments, order
 * and untouched lines survive a save. Load checks the file's place and ownership, reads the bytes
 * and parses them into a Doc. The Doc is shared through a process-wide cache keyed by path and
 * checked against device, inode, size and modification time. Save rewrites the whole Doc
 * atomically and drops the cache entry. Edit keeps the loaded Doc as a shared base, copies it at
 * the first change, saves only when something changed, and refuses to change a file that loaded as
 * unusable.
 */
#include "settings/IniFile.h"

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/SystemError.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "platform/cFileIO.h"

namespace tolvane {
namespace {

// Only spaces and tabs are trimmed; Parse has already taken off a line's carriage return.
std::string TrimSpaces(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// The parsed files, each kept with the identity of the file it came from.
struct CacheEntry {
  // Together with the fields below, these make the identity that SameFile compares against a fresh
  // stat.
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  // Holds a Doc behind a type-erased pointer that Load casts back.
  std::shared_ptr<const void> doc;
};

// Every field is guarded by `mutex`. `cleaned` lists the paths whose stale temporaries have
// already been removed, and `enabled` off stops both use and storage of entries.
struct Cache {
  std::mutex mutex;
  std::map<std::string, CacheEntry> entries;
  std::map<std::string, std::string> shownProblems;  // path -> problem shown
  std::set<std::string> cleaned;
  bool enabled = true;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Counts actual reads from disk; cache hits do not count.
std::atomic<unsigned long> readCount{0};

bool SameFile(const CacheEntry& e, const struct stat& st) {
  // An entry without a doc never matches.
  return e.doc && e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size &&
         e.mtime.tv_sec == st.st_mtim.tv_sec && e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

std::string ReadProblem(const std::string& path, int err) {
  return std::string("ファイル ") + std::string(path) + std::string(" を読み込めません。") +
         SystemErrorText(err);
}

// Values with blanks at either end, or enclosed in double quotes already,
// are written in double quotes so that they read back exactly.
std::string Quoted(const std::string& value) {
  // An empty value stays empty and is written as "key=".
  if (value.empty()) return value;
  const bool blankEnds = value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                         value.back() == '\t';
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  // For example, " a" is written as "\" a\"", and Parse strips the quotes back to " a". A value
  // that is already "\"x\"" gains an outer pair, so it reads back with its own quotes.
  return blankEnds || quoted ? "\"" + value + "\"" : value;
}

}  // namespace

// Only ASCII letters fold. Bytes above 127 must match exactly, so multibyte names match only byte
// for byte.
bool IniNameEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

std::string IniFile::WriteErrorMessage() const {
  return std::string(path_) + std::string(" に書き込めません");
}

unsigned long IniFile::ReadCount() { return readCount.load(); }

void IniFile::SetCacheEnabled(bool enabled) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.enabled = enabled;
  // Clearing the entries makes the next Load read from disk.
  cache.entries.clear();
}

IniFile::Doc IniFile::Parse(std::string raw) {
  Doc doc;
  // A byte-order mark left by a UTF-8 editor is not part of the first line.
  if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    doc.bom = true;
    raw.erase(0, 3);
  }
  // Anything after a zero byte is not text.
  size_t z = raw.find('\0');
  if (z != std::string::npos) raw.resize(z);
  // The file is Shift-JIS; one a UTF-8 editor saved with its mark stays UTF-8.
  raw = doc.bom ? ValidUtf8(raw) : Cp932ToUtf8(raw);
  // The line ending is taken from the first line only. A file without any line break keeps the
  // Doc's own default.
  size_t firstLf = raw.find('\n');
  if (firstLf != std::string::npos)
    doc.eol = (firstLf > 0 && raw[firstLf - 1] == '\r') ? "\r\n" : "\n";
  // An empty file counts as ending with a line break.
  doc.finalEol = raw.empty() || raw.back() == '\n';
  size_t i = 0;
  while (i < raw.size()) {
    size_t j = raw.find('\n', i);
    size_t end = j == std::string::npos ? raw.size() : j;
    // Each line drops its own carriage return, so files with mixed endings still parse.
    size_t textEnd = (end > i && raw[end - 1] == '\r') ? end - 1 : end;
    Line line;
    line.text = raw.substr(i, textEnd - i);
    std::string t = TrimSpaces(line.text);
    // Text after "]" is ignored, so "[A] x" names section A. A "[" line with no "]" does not
    // become a section.
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      if (close != std::string::npos) {
        line.kind = Line::kSection;
        line.name = TrimSpaces(t.substr(1, close - 1));
      }
    } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
      // The first "=" splits the line, so "a=b=c" has name "a" and value "b=c".
      size_t eq = t.find('=');
      if (eq != std::string::npos) {
        line.kind = Line::kKey;
        line.name = TrimSpaces(t.substr(0, eq));
        line.value = TrimSpaces(t.substr(eq + 1));
        // A value in double quotes keeps its blanks; the quotes go.
        if (line.value.size() >= 2 && line.value.front() == '"' && line.value.back() == '"')
          line.value = line.value.substr(1, line.value.size() - 2);
      }
    }
    doc.lines.push_back(std::move(line));
    // A last line without a line break ends the loop here.
    i = j == std::string::npos ? raw.size() : j + 1;
  }
  return doc;
}

IniFile::Loaded IniFile::Load() const {
  // A missing file leaves this shared empty Doc in place and reports no problem.
  static const auto empty = std::make_shared<const Doc>();
  Loaded out;
  out.doc = empty;
  Cache& cache = TheCache();
  bool firstUse;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    // insert reports true only the first time a path is used in this process.
    firstUse = cache.cleaned.insert(path_).second;
  }
  // Temporaries of replacements that were killed go at the first use.
  if (firstUse) cFileIO::RemoveStaleTemporaries(path_);
  struct stat st {};
  if (out.problem = cFileIO::UnsafePlaceMessage(path_); !out.problem.empty()) {
    out.state = State::kUnusable;
  } else if (::stat(path_.c_str(), &st) != 0) {
    // A missing file or folder is not a problem: the load simply finds nothing.
    if (errno != ENOENT && errno != ENOTDIR) {
      out.state = State::kUnusable;
      out.problem = ReadProblem(path_, errno);
    }
  } else if (out.problem = cFileIO::UnsafeFileMessage(path_, st); !out.problem.empty()) {
    out.state = State::kUnusable;
  } else {
    {
      std::lock_guard<std::mutex> lock(cache.mutex);
      auto it = cache.entries.find(path_);
      // A cache hit returns before the shown-problem bookkeeping below.
      if (cache.enabled && it != cache.entries.end() && SameFile(it->second, st)) {
        out.state = State::kRead;
        out.doc = std::static_pointer_cast<const Doc>(it->second.doc);
        return out;  // only a file that was fine is kept
      }
    }
    std::string raw;
    struct stat fst {};
    // fst comes from the read itself, so the identity cached below is that of the bytes that were
    // parsed.
    int err = cFileIO::ReadBytes(path_, raw, &fst);
    ++readCount;
    // The file vanished between the stat and the read.
    if (err == ENOENT) {
      // missing: nothing to read
    } else if (err != 0) {
      out.state = State::kUnusable;
      out.problem = ReadProblem(path_, err);
    } else if (out.problem = cFileIO::UnsafeFileMessage(path_, fst); !out.problem.empty()) {
      out.state = State::kUnusable;
    } else {
      auto doc = std::make_shared<const Doc>(Parse(std::move(raw)));
      std::lock_guard<std::mutex> lock(cache.mutex);
      // File times are coarse: a file changed within the last second could
      // change again without its identity showing it, so it is not kept yet.
      timespec now {};
      ::clock_gettime(CLOCK_REALTIME, &now);
      // For example, with mtime 10.5 s, a now of 11.4 s gives a 1-second difference with fewer
      // nanoseconds, so the file is not settled; at 11.6 s it is.
      const bool settled = now.tv_sec - fst.st_mtim.tv_sec > 1 ||
                           (now.tv_sec - fst.st_mtim.tv_sec == 1 &&
                            now.tv_nsec >= fst.st_mtim.tv_nsec);
      if (cache.enabled && settled) {
        CacheEntry& e = cache.entries[path_];
        e.dev = fst.st_dev;
        e.ino = fst.st_ino;
        e.size = fst.st_size;
        e.mtime = fst.st_mtim;
        e.doc = doc;
      }
      out.state = State::kRead;
      out.doc = std::move(doc);
    }
  }
  // A problem is shown once, and again only after the file was fine between.
  bool show = false;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    // A load without a problem clears the record, so the same problem shows again if it comes back
    // later.
    if (out.state != State::kUnusable) {
      if (!cache.shownProblems.empty()) cache.shownProblems.erase(path_);
    } else {
      std::string& shown = cache.shownProblems[path_];
      // A problem is shown only when its text differs from the one last shown for this path; the
      // same problem repeated stays silent.
      show = shown != out.problem;
      shown = out.problem;
    }
  }
  // The problem is shown outside the lock.
  if (show) ShowException(out.problem);
  return out;
}

std::string IniFile::Problem() const {
  Loaded l = Load();
  return l.state == State::kUnusable ? l.problem : std::string();
}

void IniFile::Save(const Doc& doc) const {
  std::string out;
  // A file that had the UTF-8 mark keeps it and stays UTF-8; any other file goes back to
  // Shift-JIS.
  if (doc.bom) out = "\xEF\xBB\xBF";
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    out += doc.lines[i].text;
    // The last line gets a line ending only when finalEol is set.
    if (i + 1 < doc.lines.size() || doc.finalEol) out += doc.eol;
  }
  if (!doc.bom) out = Utf8ToCp932(out);
  {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Dropping the entry first makes the next Load read the new file, even if its identity looks
    // unchanged.
    cache.entries.erase(path_);
  }
  try {
    // The file holds passwords: readable by its owner only, always.
    cFileIO::WritePrivateFileAtomic(path_, out);
  } catch (const EError&) {
    // Any EError raised by the write is replaced by the path's message.
    throw EError(WriteErrorMessage());
  }
}

// Finds the first section of that name, or gives -1 when there is none.
long IniFile::FindSection(const Doc& doc, const std::string& section) {
  for (size_t i = 0; i < doc.lines.size(); ++i)
    if (doc.lines[i].kind == Line::kSection && IniNameEquals(doc.lines[i].name, section))
      return static_cast<long>(i);
  return -1;
}

// A section runs until the next header or the end of the file.
size_t IniFile::SectionEnd(const Doc& doc, size_t header) {
  size_t i = header + 1;
  while (i < doc.lines.size() && doc.lines[i].kind != Line::kSection) ++i;
  return i;
}

// Only the first section of the name is searched, and within it the first matching key wins.
std::optional<std::string> IniFile::ReadIn(const Doc& doc, const std::string& section,
                                           const std::string& key) {
  long h = FindSection(doc, section);
  if (h < 0) return std::nullopt;
  size_t end = SectionEnd(doc, static_cast<size_t>(h));
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i)
    if (doc.lines[i].kind == Line::kKey && IniNameEquals(doc.lines[i].name, key))
      return doc.lines[i].value;
  return std::nullopt;
}

// Names come as written in the file, duplicates included.
std::vector<std::string> IniFile::KeysIn(const Doc& doc, const std::string& section) {
  std::vector<std::string> keys;
  long h = FindSection(doc, section);
  if (h < 0) return keys;
  size_t end = SectionEnd(doc, static_cast<size_t>(h));
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i)
    if (doc.lines[i].kind == Line::kKey) keys.push_back(doc.lines[i].name);
  return keys;
}

IniFile::Edit::Edit(const IniFile& file) : file_(file) {
  IniFile::Loaded loaded = file_.Load();
  base_ = std::move(loaded.doc);
  // loaded_ is true only when the file was actually read; a missing file leaves it false.
  loaded_ = loaded.state == State::kRead;
  if (loaded.state == State::kUnusable) problem_ = std::move(loaded.problem);
}

// Copy on write: base_, which the cache may share, is never changed.
IniFile::Doc& IniFile::Edit::Mutable() {
  RefuseUnusable();
  if (!own_) own_ = std::make_unique<Doc>(*base_);
  changed_ = true;
  return *own_;
}

// problem_ is set only for an unusable load.
void IniFile::Edit::RefuseUnusable() const {
  // Never change a file that is there but could not be read or used.
  if (!problem_.empty()) throw EError(problem_ + "\n" + file_.WriteErrorMessage());
}

void IniFile::Edit::Save() {
  // Nothing changed means nothing is written, and no problem is raised either.
  if (!changed_) return;
  RefuseUnusable();
  file_.Save(*own_);
  changed_ = false;
}

std::optional<std::string> IniFile::Edit::Read(const std::string& section,
                                               const std::string& key) const {
  return ReadIn(Current(), section, key);
}

std::vector<std::string> IniFile::Edit::Keys(const std::string& section) const {
  return KeysIn(Current(), section);
}

void IniFile::Edit::Write(const std::string& section, const std::string& key,
                          const std::string& value) {
  Doc& doc = Mutable();
  Line line;
  line.kind = Line::kKey;
  line.name = key;
  line.value = value;
  // The line keeps the key as the caller spelled it. Its value is quoted when a plain value would
  // not read back the same.
  line.text = key + "=" + Quoted(value);
  long h = FindSection(doc, section);
  if (h < 0) {
    Line header;
    header.kind = Line::kSection;
    header.name = section;
    header.text = "[" + section + "]";
    // A blank line goes before the new section, unless the file is empty or its last line is
    // already blank.
    if (!doc.lines.empty() && !doc.lines.back().text.empty()) {
      doc.lines.push_back(Line{});
    }
    doc.lines.push_back(std::move(header));
    doc.lines.push_back(std::move(line));
    doc.finalEol = true;
    return;
  }
  size_t end = SectionEnd(doc, static_cast<size_t>(h));
  // With no keys in the section, the new key goes right after the header.
  size_t insertAt = static_cast<size_t>(h) + 1;
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
    if (doc.lines[i].kind == Line::kKey) {
      if (IniNameEquals(doc.lines[i].name, key)) {
        // The whole line is replaced, so the old spelling and spacing of that line are lost.
        doc.lines[i] = std::move(line);
        return;
      }
      insertAt = i + 1;
    }
  }
  // A new key goes after the section's last key, ahead of any blank lines or
  // comments that separate it from the next section.
  doc.lines.insert(doc.lines.begin() + static_cast<long>(insertAt), std::move(line));
  // When the key became the file's last line, it gets a line ending too.
  if (insertAt == doc.lines.size() - 1) doc.finalEol = true;
}

void IniFile::Edit::EraseSection(const std::string& section) {
  // The refusal comes even when the section does not exist.
  RefuseUnusable();
  // Checking before Mutable keeps an absent section from copying the Doc and marking the edit
  // changed.
  if (FindSection(Current(), section) < 0) return;
  Doc& doc = Mutable();
  // Searching again after each erase removes every section of that name, not just the first.
  for (long h; (h = FindSection(doc, section)) >= 0;) {
    size_t end = SectionEnd(doc, static_cast<size_t>(h));
    doc.lines.erase(doc.lines.begin() + h, doc.lines.begin() + static_cast<long>(end));
  }
}

void IniFile::Edit::DeleteKey(const std::string& section, const std::string& key) {
  RefuseUnusable();
  const Doc& current = Current();
  long h = FindSection(current, section);
  if (h < 0) return;
  size_t end = SectionEnd(current, static_cast<size_t>(h));
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
    if (current.lines[i].kind == Line::kKey && IniNameEquals(current.lines[i].name, key)) {
      // Index i stays valid, because Mutable returns either this same Doc or a copy of it.
      Doc& doc = Mutable();
      // Only the first matching key is removed.
      doc.lines.erase(doc.lines.begin() + static_cast<long>(i));
      return;
    }
  }
}

std::optional<std::string> IniFile::Read(const std::string& section, const std::string& key) const {
  return ReadIn(*Load().doc, section, key);
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
  return KeysIn(*Load().doc, section);
}

void IniFile::Write(const std::string& section, const std::string& key,
                    const std::string& value) const {
  // Each single-call method loads, changes and saves on its own, with its own Edit.
  Edit e(*this);
  e.Write(section, key, value);
  e.Save();
}

void IniFile::EraseSection(const std::string& section) const {
  Edit e(*this);
  e.EraseSection(section);
  e.Save();
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) const {
  Edit e(*this);
  e.DeleteKey(section, key);
  e.Save();
}

}  // namespace tolvane

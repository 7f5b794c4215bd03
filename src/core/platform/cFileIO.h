#pragma once
// Whole-file reading and writing of byte strings.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace tolvane {

class cFileIO {
 public:
  virtual ~cFileIO() = default;

  // Reads the whole file; `text` receives its bytes up to the first zero
  // byte. On failure the error is shown, `text` is left as it was and the
  // result is false. With `lineEndRoom` the string keeps room beyond the
  // bytes (a sixteenth of them, never touched) for its lines to be ended by
  // CR LF where it lies (sqltext's EditorLinesTextInPlace).
  static bool ReadText(const std::string& path, std::string& text, bool lineEndRoom = false);

  // Reads standard input to its end, up to the first zero byte, the same way;
  // a failure is shown and gives false.
  static bool ReadStdin(std::string& text);

  // Silent whole-file reading: every byte of the file (zero bytes included).
  // Returns 0, or the errno of the failure (ENOENT for a missing file,
  // EISDIR for a folder), leaving `bytes` as it was. `st`, when given,
  // receives the status of the file that was read.
  // `lineEndRoom` as ReadText's.
  static int ReadBytes(const std::string& path, std::string& bytes, struct stat* st = nullptr,
                       bool lineEndRoom = false);
  // Every byte up to the end of an open descriptor; 0 or the errno. `spare`
  // more bytes of room are kept beyond a buffer of `sizeHint`.
  static int ReadBytesFrom(int fd, std::string& bytes, size_t sizeHint = 0, size_t spare = 0);

  // Replaces the file with exactly the bytes of `text`. The bytes go to an
  // unnamed file in the same folder (a named temporary where the file system
  // has none) which then takes the file's place in one rename, so the file is
  // never left half-written. A path that is a symbolic link replaces the
  // file the link points to. A new file gets `newFileMode` (before the
  // umask); an existing file keeps its permissions. On failure the error is
  // shown and the result is false.
  static bool WriteText(const std::string& path, const std::string& text,
                        mode_t newFileMode = 0666);

  // The same replacement, throwing EError with the system's reason instead
  // of showing it.
  static void WriteFileAtomic(const std::string& path, const std::string& text,
                              mode_t newFileMode = 0666);

  // The same replacement for a file that holds passwords: the result is
  // always 0600, whatever the old file's mode or the umask, and a place that
  // UnsafePlaceMessage refuses is refused (EError with its message).
  static void WritePrivateFileAtomic(const std::string& path, const std::string& text);

  // Removes the temporaries that replacements of `path` left behind when
  // they were killed ("<name>.tmp" and 16 hexadecimal digits beside it).
  // A temporary that a running replacement still holds is left alone.
  static void RemoveStaleTemporaries(const std::string& path);

  // The file a path finally names, following symbolic links (also to a
  // target that does not exist yet). Throws EError for a loop.
  static std::string ResolveLinks(const std::string& path);

  // For a file whose contents decide what the program loads or who may read
  // passwords: the message that refuses it when another user owns it or
  // group or others may write it; empty when it is safe.
  static std::string UnsafeFileMessage(const std::string& path, const struct stat& st);

  // For a settings file (tolvane.ini, SQLHistory.Dat), before it is read or
  // written: the message that refuses its place when another user could
  // decide where its name leads. That is a folder holding it that another
  // user owns or that group or others may write (they could put a link of
  // their own there), and a symbolic link on the way to the file that
  // another user made. The user's own links (a dotfile repository) are
  // followed. Empty when the place is safe. Root's folders and links count
  // as the user's own.
  static std::string UnsafePlaceMessage(const std::string& path);

  // Called in a replacement once all the bytes are written and synced, before
  // they get any name (tests look at the folder there). nullptr for none.
  // Returns the hook it replaces.
  using BytesWrittenHook = void (*)(const std::string& target);
  static BytesWrittenHook SetBytesWrittenHook(BytesWrittenHook hook);
};

}  // namespace tolvane

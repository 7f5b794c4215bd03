#include "platform/SystemError.h"

#include <locale.h>

#include <cerrno>
#include <cstring>

#include "platform/Encoding.h"

namespace tolvane {
namespace {

// Our own texts for the numbers that file and database work meets.
const char* OwnText(int err) {
  switch (err) {
    case EPERM: return "操作は許可されていません。";
    case ENOENT: return "そのようなファイルやディレクトリはありません。";
    case EIO: return "入出力エラーが発生しました。";
    case ENXIO: return "そのようなデバイスやアドレスはありません。";
    case EBADF: return "ファイル記述子が不正です。";
    case EAGAIN: return "リソースが一時的に使用できません。";
    case ENOMEM: return "メモリが足りません。";
    case EACCES: return "アクセスが拒否されました。";
    case EBUSY: return "デバイスまたはリソースが使用中です。";
    case EEXIST: return "ファイルが既に存在します。";
    case EXDEV: return "別のデバイスとの間のリンクはできません。";
    case ENODEV: return "そのようなデバイスはありません。";
    case ENOTDIR: return "ディレクトリではありません。";
    case EISDIR: return "ディレクトリです。";
    case EINVAL: return "引数が不正です。";
    case ENFILE: return "システム全体で開いているファイルが多すぎます。";
    case EMFILE: return "開いているファイルが多すぎます。";
    case ETXTBSY: return "テキストファイルが使用中です。";
    case EFBIG: return "ファイルが大きすぎます。";
    case ENOSPC: return "デバイスに空き領域がありません。";
    case ESPIPE: return "シークできません。";
    case EROFS: return "読み込み専用のファイルシステムです。";
    case EMLINK: return "リンクが多すぎます。";
    case EPIPE: return "パイプが切断されました。";
    case ENAMETOOLONG: return "ファイル名が長すぎます。";
    case ENOTEMPTY: return "ディレクトリが空ではありません。";
    case ELOOP: return "シンボリックリンクの階層が多すぎます。";
    case EDQUOT: return "ディスク使用量の制限を超えました。";
    case ETIMEDOUT: return "接続がタイムアウトしました。";
    case ECONNREFUSED: return "接続が拒否されました。";
    case ECONNRESET: return "接続が相手によって切断されました。";
    case EHOSTUNREACH: return "ホストに到達できません。";
    case ENETUNREACH: return "ネットワークに到達できません。";
    case EINTR: return "システムコールが中断されました。";
    case EOVERFLOW: return "値が大きすぎて型に収まりません。";
    case ENOLCK: return "ロックを確保できません。";
    default: return nullptr;
  }
}

// The C library's text under a Japanese locale, when one is installed and
// its messages are translated; empty otherwise.
std::string LibraryJapanese(int err) {
  static const locale_t ja = [] {
    for (const char* name : {"ja_JP.UTF-8", "ja_JP.utf8"}) {
      if (locale_t l = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, name, nullptr)) return l;
    }
    return locale_t{};
  }();
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  if (!ja || !c) return {};
  const std::string text = ::strerror_l(err, ja);
  // A text equal to the untranslated one means the library has no
  // Japanese for it.
  if (text == ::strerror_l(err, c)) return {};
  return std::string(text);
}

}  // namespace

std::string SystemErrorText(int err) {
  std::string library = LibraryJapanese(err);
  if (!library.empty()) return library;
  if (const char* own = OwnText(err)) return std::string(own);
  // A rare number: say that it is a system error, and give what the library
  // says (in English) so that nothing is hidden.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  const char* english = c ? ::strerror_l(err, c) : std::strerror(err);
  return std::string("システムエラー (" + std::to_string(err) + "): " + english);
}

}  // namespace tolvane

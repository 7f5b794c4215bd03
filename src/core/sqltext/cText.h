#pragma once
// A text read from a file together with the file's character code: code
// guessing (UTF-8, Shift-JIS or EUC-JP), the conversions between the file's
// bytes and the core's UTF-8, and character masking.
#include <string>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/cFileIO.h"

namespace tolvane {

// Character codes of files: the settings keep 1 and 2, and 3 for UTF-8.
enum CharCode : int { kCodeUnset = 0, kCodeSjis = 1, kCodeEuc = 2, kCodeUtf8 = 3 };

// The file code of the SaveType setting: 1 Shift-JIS, 3 UTF-8, any other
// value EUC-JP.
inline int SaveTypeCode(int saveType) {
  return saveType == kCodeSjis || saveType == kCodeUtf8 ? saveType : kCodeEuc;
}

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

class cText : public cFileIO {
 public:
  cText() = default;
  // Takes the bytes of a file: guesses their code and keeps them as UTF-8.
  explicit cText(std::string_view bytes) { SetBytes(bytes); }

  void SetBytes(std::string_view bytes);
  // The text in UTF-8 (without a byte-order mark).
  const std::string& GetText() const { return Text; }
  int GetCharCode() const { return CharCode; }
  // Whether the bytes began with the UTF-8 byte-order mark.
  bool HasBom() const { return Bom; }

  bool LoadFile(const std::string& path);

  void SetHalfMask(std::string mask) { HalfMask = std::move(mask); }
  void SetFullMask(std::string mask) { FullMask = std::move(mask); }
  std::string Mask() const;

  // Called by the byte loops at a bounded interval (never per byte).
  void SetProgress(ProgressFn progress) { progress_ = std::move(progress); }

  // A file that starts with the UTF-8 byte-order mark, or that is valid UTF-8
  // and holds at least one multi-byte sequence, is UTF-8. Otherwise the code
  // with the lower penalty wins, ties giving Shift-JIS; only the first 512
  // bytes are looked at for that.
  static int DetectCharCode(std::string_view bytes);
  static int SjisScore(std::string_view text);
  static int EucScore(std::string_view text);

  // The bytes of a file in `code` as UTF-8 (a byte-order mark dropped).
  static std::string Decode(std::string_view bytes, int code);
  // The same, taking the bytes: text that is UTF-8 already, or ASCII alone
  // (the same bytes in every code), keeps their room and is not copied.
  static std::string Decode(std::string&& bytes, int code);
  // The bytes of a file as UTF-8 in the code DetectCharCode guesses, as the
  // editor opens a file; taken as Decode takes them.
  static std::string DecodeGuessed(std::string&& bytes);
  // UTF-8 as the bytes of a file in `code`; each character the code cannot
  // hold becomes the geta mark, and `lost` receives how many.
  static std::string Encode(std::string_view utf8, int code, bool bom = false,
                            size_t* lost = nullptr);

  // Byte conversions between Shift-JIS and EUC-JP files by JIS arithmetic
  // (JIS X 0208 rows and half-width katakana). Both end at the first zero
  // byte they write.
  static std::string SjisToEuc(std::string_view text, const ProgressFn& progress = {});
  static std::string EucToSjis(std::string_view text, const ProgressFn& progress = {});
  // Masks a UTF-8 text by the rule of its Shift-JIS form: each single byte
  // becomes the first byte of halfMask, each other byte together with the
  // byte after it the two bytes of fullMask (so a half-width katakana takes
  // the byte after it along). The masks are UTF-8 too.
  static std::string MaskText(std::string_view text, std::string_view halfMask,
                              std::string_view fullMask, const ProgressFn& progress = {});

  static void SjisToJis(unsigned char& h, unsigned char& l);
  static void JisToSjis(unsigned char& h, unsigned char& l);

  static bool IsSingleByte(unsigned char b) { return b <= 0x7F; }
  static bool IsEucByte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }
  // Deliberately narrower than IsCp932Lead: code guessing and the EUC-JP
  // conversion know only the JIS X 0208 rows, which end at lead byte 0xEF;
  // the user-defined and IBM extension rows have no EUC-JP form.
  static bool IsSjisLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
  }
  static bool IsSjisTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
  static bool IsHalfKana(unsigned char b) { return b >= 0xA0 && b <= 0xDF; }

 private:
  std::string Text;
  int CharCode = kCodeUnset;
  bool Bom = false;
  std::string HalfMask;
  std::string FullMask;
  ProgressFn progress_;
};

}  // namespace tolvane

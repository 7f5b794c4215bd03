#include "filesources/XlsReader.h"
#include "platform/Encoding.h"

#include <gsf/gsf.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "filesources/SheetGrid.h"

namespace tolvane {
namespace {

// Record types of the workbook stream.
enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kCodePage = 0x0042,
  kWsBool = 0x0081,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kMulBlank = 0x00BE,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kBlank = 0x0201,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

// The longest record BIFF5 and BIFF8 write (BIFF5 stops at 2080 bytes).
constexpr size_t kMaxRecord = 8224;

// libgsf reports through GLib's log (mostly without a domain). While this
// thread reads a workbook its messages are kept for our error instead of
// going to standard error; other threads' messages go on as GLib would
// show them.
thread_local bool reading = false;
thread_local std::string gsfMessage;

void RouteLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (!reading) {
    g_log_default_handler(domain, level, message, data);
    return;
  }
  if (gsfMessage.empty() && message) gsfMessage = message;
}

void InitGsf() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    for (const char* domain : {static_cast<const char*>(nullptr), "libgsf", "libgsf:msole", "GLib-GObject"})
      g_log_set_handler(domain, levels, RouteLog, nullptr);
  });
}

class Reading {
 public:
  Reading() {
    InitGsf();
    reading = true;
    gsfMessage.clear();
  }
  ~Reading() { reading = false; }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  // libgsf's own words, for an error: " (its message)" or nothing.
  static std::string Said() { return gsfMessage.empty() ? "" : " (" + gsfMessage + ")"; }
};

template <typename T>
struct GObjectPtr {
  T* p = nullptr;
  GObjectPtr() = default;
  explicit GObjectPtr(T* t) : p(t) {}
  ~GObjectPtr() {
    if (p) g_object_unref(p);
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
};

std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

// The 8-bit strings of BIFF5 in the workbook's code page, to UTF-8.
class CodePage {
 public:
  ~CodePage() { Close(); }
  // `page` as the CODEPAGE record gives it; false when iconv has no such code.
  bool Set(unsigned page) {
    Close();
    std::string name;
    switch (page) {
      case 367: name = "ASCII"; break;
      case 1200: name = "UTF-16LE"; break;
      case 10000: case 32768: name = "MACINTOSH"; break;
      case 10001: name = "SHIFT_JIS"; break;
      case 32769: name = "CP1252"; break;
      default: name = "CP" + std::to_string(page); break;
    }
    // CP932 is iconv's name for Windows' Japanese code page.
    cd_ = iconv_open("UTF-8", name.c_str());
    return cd_ != reinterpret_cast<iconv_t>(-1);
  }
  void Append(const unsigned char* p, size_t n, std::string& out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      for (size_t i = 0; i < n; ++i) AppendCodePoint(p[i], out);  // Latin-1 when unknown
      return;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    size_t left = n;
    char buf[1024];
    while (left > 0) {
      char* o = buf;
      size_t room = sizeof buf;
      const size_t rc = iconv(cd_, &in, &left, &o, &room);
      out.append(buf, static_cast<size_t>(o - buf));
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
        // A byte the code page does not hold: the replacement character.
        out += "\xEF\xBF\xBD";
        ++in;
        --left;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
  }

 private:
  void Close() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    cd_ = reinterpret_cast<iconv_t>(-1);
  }
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// A record with the CONTINUE records that follow it (for the records whose
// strings may go on in them); `segments` holds where each one starts.
struct Record {
  uint16_t type = 0;
  uint64_t offset = 0;  // of its header in the stream
  std::vector<unsigned char> data;
  std::vector<size_t> segments;
};

// The workbook stream read in pieces: memory stays at one piece and one
// record (with its continuations) whatever the size of the file.
class Stream {
 public:
  Stream(GsfInput* in, const std::string& path, LoadProgress* progress)
      : in_(in), path_(path), progress_(progress) {
    size_ = static_cast<uint64_t>(std::max<gsf_off_t>(gsf_input_size(in), 0));
  }

  // The next record with its continuations; false at the end of the stream.
  bool Next(Record& r) {
    if (!Raw(r)) return false;
    r.segments.clear();
    // Only these records go on in CONTINUE records that the reader needs.
    if (r.type != kSst && r.type != kString && r.type != kLabel && r.type != kRString) return true;
    Record more;
    while (PeekType() == kContinue) {
      Raw(more);
      r.segments.push_back(r.data.size());
      r.data.insert(r.data.end(), more.data.begin(), more.data.end());
    }
    return true;
  }
  // Next, but a record the stream's end cuts short ends the stream.
  bool NextWhole(Record& r) {
    if (!Fill(4)) return false;
    const size_t len = static_cast<size_t>(buf_[at_ + 2] | (buf_[at_ + 3] << 8));
    if (len > kMaxRecord || !Fill(4 + len)) return false;
    return Next(r);
  }
  uint64_t Position() const { return pos_; }
  uint64_t Size() const { return size_; }
  [[noreturn]] void Damaged(const std::string& what) const {
    FileError(path_, "は壊れています (" + what + ")。");
  }

 private:
  // Makes `n` bytes available at buf_[at_]; false at the end of the stream.
  bool Fill(size_t n) {
    if (buf_.size() - at_ >= n) return true;
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<ptrdiff_t>(at_));
    at_ = 0;
    while (buf_.size() < n) {
      const uint64_t left = size_ - read_;
      if (left == 0) return false;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, 64 * 1024));
      const size_t old = buf_.size();
      buf_.resize(old + want);
      if (!gsf_input_read(in_, want, buf_.data() + old))
        Damaged("ブックのデータを位置 " + std::to_string(read_) + " で読めません" + Reading::Said());
      read_ += want;
      if (progress_) progress_->done.store(progress_->base + read_, std::memory_order_relaxed);
    }
    return true;
  }
  int PeekType() {
    if (!Fill(4)) return -1;
    return buf_[at_] | (buf_[at_ + 1] << 8);
  }
  bool Raw(Record& r) {
    if (!Fill(1)) return false;
    if (!Fill(4)) Damaged("位置 " + std::to_string(pos_) + " でレコードが途切れています");
    r.type = static_cast<uint16_t>(buf_[at_] | (buf_[at_ + 1] << 8));
    const size_t len = static_cast<size_t>(buf_[at_ + 2] | (buf_[at_ + 3] << 8));
    if (len > kMaxRecord)
      Damaged("位置 " + std::to_string(pos_) + " のレコード " + Hex(r.type) + " の長さ " +
              std::to_string(len) + " が不正です");
    if (!Fill(4 + len))
      Damaged("位置 " + std::to_string(pos_) + " のレコード " + Hex(r.type) + " が途切れています");
    r.offset = pos_;
    r.data.assign(buf_.begin() + static_cast<ptrdiff_t>(at_ + 4),
                  buf_.begin() + static_cast<ptrdiff_t>(at_ + 4 + len));
    at_ += 4 + len;
    pos_ += 4 + len;
    return true;
  }

  GsfInput* in_;
  const std::string& path_;
  LoadProgress* progress_;
  uint64_t size_ = 0, read_ = 0, pos_ = 0;
  std::vector<unsigned char> buf_;
  size_t at_ = 0;
};

// Reads the fields of one record; a read past its end is a damaged file.
class Cursor {
 public:
  Cursor(const Record& r, const Stream& s) : r_(r), s_(s) {}
  size_t Left() const { return r_.data.size() - pos_; }
  uint8_t U8() { return Need(1), r_.data[pos_++]; }
  uint16_t U16() {
    Need(2);
    const uint16_t v = static_cast<uint16_t>(r_.data[pos_] | (r_.data[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  double F64() {
    Need(8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | r_.data[pos_ + static_cast<size_t>(i)];
    pos_ += 8;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  void Skip(uint64_t n) {
    if (n > Left()) Short();
    pos_ += static_cast<size_t>(n);
  }
  const unsigned char* Bytes(size_t n) {
    Need(n);
    const unsigned char* p = r_.data.data() + pos_;
    pos_ += n;
    return p;
  }
  // `cch` characters of a BIFF8 string whose option byte said `high`
  // (UTF-16) or not (one byte each, Latin-1). Where a CONTINUE record starts
  // inside the characters, it begins with a new option byte.
  void Chars(size_t cch, bool high, std::string& out) {
    while (cch > 0) {
      size_t end = r_.data.size();
      for (size_t s : r_.segments)
        if (s >= pos_) {
          end = s;
          break;
        }
      if (end == pos_) {  // a continuation starts here
        high = (U8() & 1) != 0;
        continue;
      }
      const size_t n = std::min(cch, (end - pos_) / (high ? 2 : 1));
      if (n == 0) Short();
      const unsigned char* p = r_.data.data() + pos_;
      if (!high) {
        for (size_t i = 0; i < n; ++i) AppendCodePoint(p[i], out);
      } else {
        for (size_t i = 0; i < n; ++i) {
          uint32_t u = static_cast<uint32_t>(p[2 * i] | (p[2 * i + 1] << 8));
          if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const uint32_t lo = static_cast<uint32_t>(p[2 * i + 2] | (p[2 * i + 3] << 8));
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
              u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
              ++i;
            } else {
              u = 0xFFFD;
            }
          } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
          }
          AppendCodePoint(u, out);
        }
      }
      pos_ += n * (high ? 2 : 1);
      cch -= n;
    }
  }

 private:
  void Need(size_t n) const {
    if (n > Left()) Short();
  }
  [[noreturn]] void Short() const {
    s_.Damaged("位置 " + std::to_string(r_.offset) + " のレコード " + Hex(r_.type) + " が短すぎます");
  }
  const Record& r_;
  const Stream& s_;
  size_t pos_ = 0;
};

const char* ErrorText(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#ERR!";
  }
}

std::string Number(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

double RkValue(uint32_t rk) {
  double d;
  if (rk & 2) {
    d = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&d, &bits, sizeof d);
  }
  return (rk & 1) ? d / 100 : d;
}

struct SheetEntry {
  std::string name;
  uint32_t offset = 0;
  uint8_t type = 0;  // 0 worksheet (or dialog), 1 macro sheet, 2 chart, 6 module
  bool seen = false;
};

class Workbook {
 public:
  Workbook(GsfInput* in, bool biff8Stream, const std::string& path, LoadProgress* progress)
      : s_(in, path, progress), path_(path), progress_(progress), biff8_(biff8Stream) {
    codePage_.Set(1252);
  }

  void Read(const TableSink& sink) {
    Record r;
    if (!s_.Next(r)) s_.Damaged("ブックのストリームが空です");
    if (r.type != kBof) {
      if (r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409)
        FileError(path_, "は Excel 4.0 以前の形式です。Excel 95 以降の形式で保存し直してください。");
      s_.Damaged("先頭が BOF レコードではありません");
    }
    {
      Cursor c(r, s_);
      const uint16_t version = c.U16();
      if (version == 0x0600) biff8_ = true;
      else if (version == 0x0500) biff8_ = false;
    }
    Globals();
    bool any = false;
    size_t order = 0;
    // Past the last sheet a stream may hold padding (Excel 95 fills it out
    // to 4,096 bytes): once every sheet has been met, the rest is not read,
    // and between sheets a record cut by the stream's end ends it.
    auto allSeen = [&] {
      return !sheets_.empty() && std::all_of(sheets_.begin(), sheets_.end(), [](const SheetEntry& e) { return e.seen; });
    };
    while (!allSeen() && s_.NextWhole(r)) {
      if (r.type != kBof) continue;  // stray records between substreams
      Cursor c(r, s_);
      c.U16();
      const uint16_t kind = c.U16();
      // The sheet whose BOUNDSHEET points here, or else the next not met.
      SheetEntry* sheet = nullptr;
      for (auto& e : sheets_)
        if (!e.seen && e.offset == r.offset) sheet = &e;
      while (!sheet && order < sheets_.size()) {
        if (!sheets_[order].seen) sheet = &sheets_[order];
        ++order;
      }
      if (sheet) sheet->seen = true;
      SheetGrid grid;
      const bool dialog = Substream(grid);
      if (sheet && sheet->type == 0 && kind == 0x0010 && !dialog) {
        budget_.Check(grid, sheet->name + "$", path_);
        grid.Build(sheet->name + "$", path_, sink);
        any = true;
      }
    }
    if (!any && sheets_.empty()) FileError(path_, "はシートを含んでいません。");
  }

 private:
  std::string String8(Cursor& c, size_t cch) {
    std::string out;
    codePage_.Append(c.Bytes(cch), cch, out);
    return out;
  }
  // A string with a 16-bit (or, `shortLength`, 8-bit) character count.
  std::string Text(Cursor& c, bool shortLength) {
    const size_t cch = shortLength ? c.U8() : c.U16();
    if (!biff8_) return String8(c, cch);
    const uint8_t flags = c.U8();
    std::string out;
    c.Chars(cch, flags & 1, out);
    return out;
  }

  void Globals() {
    Record r;
    std::vector<std::string> strings;
    while (s_.Next(r)) {
      Cursor c(r, s_);
      switch (r.type) {
        case kEof:
          return;
        case kFilePass:
          FileError(path_, "は暗号化されています (パスワードで保護されたブックは読めません)。");
        case kCodePage: {
          const uint16_t page = c.U16();
          if (!biff8_ && !codePage_.Set(page))
            FileError(path_, "の文字コード (コードページ " + std::to_string(page) + ") を読めません。");
          break;
        }
        case kDateMode:
          date1904_ = c.U16() == 1;
          break;
        case kBoundSheet: {
          SheetEntry e;
          e.offset = c.U32();
          c.U8();  // visibility
          e.type = c.U8();
          e.name = Text(c, true);
          sheets_.push_back(std::move(e));
          break;
        }
        case kFormat: {
          const uint16_t id = c.U16();
          formats_[id] = biff8_ ? Text(c, false) : Text(c, true);
          break;
        }
        case kXf: {
          c.U16();  // font
          xfFormats_.push_back(c.U16());
          break;
        }
        case kSst:
          Sst(r);
          break;
        default:
          break;
      }
      Tick();
    }
    s_.Damaged("ブック全体の情報が EOF レコードで終わっていません");
  }

  void Sst(const Record& r) {
    Cursor c(r, s_);
    c.U32();
    const uint32_t unique = c.U32();
    sst_.reserve(std::min<size_t>(unique, r.data.size() / 3));
    while (c.Left() > 0 && sst_.size() < unique) {
      const size_t cch = c.U16();
      const uint8_t flags = c.U8();
      const uint16_t runs = (flags & 8) ? c.U16() : 0;
      const uint32_t ext = (flags & 4) ? c.U32() : 0;
      std::string text;
      c.Chars(cch, flags & 1, text);
      c.Skip(4ull * runs);
      c.Skip(ext);
      sst_.push_back(std::move(text));
    }
  }

  // How a number in a cell of style `xf` shows: 0 as a number, 'd' as a
  // date or time, 'h', 'm' or 's' as elapsed time.
  char Style(uint16_t xf) {
    if (xf >= xfFormats_.size()) return 0;
    const uint16_t id = xfFormats_[xf];
    auto f = formats_.find(id);
    const std::string_view code = f == formats_.end() ? std::string_view() : f->second;
    if (const char unit = ElapsedUnit(id, code)) return unit;
    return IsDateFormat(id, code) ? 'd' : 0;
  }
  void AddNumber(SheetGrid& grid, uint16_t row, uint16_t col, uint16_t xf, double d) {
    const char style = Style(xf);
    if (style == 'd') grid.Add(row, col, CellKind::Date, ExcelDateText(d, date1904_));
    else if (style) grid.Add(row, col, CellKind::Date, ElapsedText(d, style));
    else grid.Add(row, col, CellKind::Number, Number(d));
  }

  // The records of one sheet up to its EOF, its cells into `grid`. True for
  // a dialog sheet. Charts inside a sheet are substreams of their own.
  bool Substream(SheetGrid& grid) {
    Record r;
    bool dialog = false;
    int depth = 0;
    // A formula whose text result is in the STRING record after it.
    bool pending = false;
    uint16_t pendingRow = 0, pendingCol = 0;
    while (s_.Next(r)) {
      if (r.type == kBof) {
        ++depth;
        continue;
      }
      if (r.type == kEof) {
        if (depth == 0) return dialog;
        --depth;
        continue;
      }
      if (depth > 0) continue;
      Cursor c(r, s_);
      switch (r.type) {
        case kWsBool:
          dialog = (c.U16() & 0x0010) != 0;
          break;
        case kLabel:
        case kRString: {
          const uint16_t row = c.U16(), col = c.U16();
          c.U16();
          const std::string text = Text(c, false);
          grid.Add(row, col, CellKind::Text, text);
          break;
        }
        case kLabelSst: {
          const uint16_t row = c.U16(), col = c.U16();
          c.U16();
          const uint32_t i = c.U32();
          if (i >= sst_.size())
            s_.Damaged("共有文字列の番号 " + std::to_string(i) + " が範囲外です");
          grid.Add(row, col, CellKind::Text, sst_[i]);
          break;
        }
        case kNumber: {
          const uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
          AddNumber(grid, row, col, xf, c.F64());
          break;
        }
        case kRk: {
          const uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
          AddNumber(grid, row, col, xf, RkValue(c.U32()));
          break;
        }
        case kMulRk: {
          const uint16_t row = c.U16(), first = c.U16();
          if (c.Left() < 2 || (c.Left() - 2) % 6 != 0) s_.Damaged("MULRK レコードの長さが不正です");
          const size_t n = (c.Left() - 2) / 6;
          for (size_t k = 0; k < n; ++k) {
            const uint16_t xf = c.U16();
            AddNumber(grid, row, static_cast<uint16_t>(first + k), xf, RkValue(c.U32()));
          }
          break;
        }
        case kBoolErr: {
          const uint16_t row = c.U16(), col = c.U16();
          c.U16();
          const uint8_t value = c.U8(), isError = c.U8();
          grid.Add(row, col, CellKind::Text, isError ? ErrorText(value) : value ? "TRUE" : "FALSE");
          break;
        }
        case kFormula: {
          const uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
          const unsigned char* v = c.Bytes(8);
          pending = false;
          if (v[6] == 0xFF && v[7] == 0xFF) {
            switch (v[0]) {
              case 0:  // a text, in the STRING record that follows
                pending = true;
                pendingRow = row;
                pendingCol = col;
                break;
              case 1:
                grid.Add(row, col, CellKind::Text, v[2] ? "TRUE" : "FALSE");
                break;
              case 2:
                grid.Add(row, col, CellKind::Text, ErrorText(v[2]));
                break;
              default:  // an empty text
                break;
            }
          } else {
            Cursor n(r, s_);
            n.Skip(6);
            AddNumber(grid, row, col, xf, n.F64());
          }
          continue;  // SHRFMLA, ARRAY or TABLE may come before the STRING
        }
        case kString:
          if (pending) grid.Add(pendingRow, pendingCol, CellKind::Text, Text(c, false));
          pending = false;
          break;
        case kBlank:
        case kMulBlank:
          break;
        default:
          continue;
      }
      if (r.type != kString) pending = false;
      Tick();
    }
    s_.Damaged("シートが EOF レコードで終わっていません");
  }

  void Tick() {
    if (progress_ && (++records_ & 0xFFF) == 0) progress_->At(s_.Position(), records_);
  }

  Stream s_;
  const std::string& path_;
  LoadProgress* progress_;
  bool biff8_;
  bool date1904_ = false;
  CodePage codePage_;
  std::vector<SheetEntry> sheets_;
  std::map<uint16_t, std::string> formats_;
  std::vector<uint16_t> xfFormats_;
  std::vector<std::string> sst_;
  uint64_t records_ = 0;
  EmptyCellBudget budget_;
};

void ReadFrom(GsfInput* input, const std::string& path, LoadProgress* progress, const TableSink& sink) {
  GError* err = nullptr;
  GObjectPtr<GsfInfile> ole(gsf_infile_msole_new(input, &err));
  if (!ole.p) {
    if (err) g_error_free(err);
    FileError(path, "は Excel 97-2003 のブック (.xls) ではありません (複合文書として読めません" +
                        Reading::Said() + ")。");
  }
  bool biff8 = true;
  GObjectPtr<GsfInput> stream(gsf_infile_child_by_name(ole.p, "Workbook"));
  if (!stream.p) {
    stream.p = gsf_infile_child_by_name(ole.p, "Book");
    biff8 = false;
  }
  if (!stream.p) {
    if (GsfInput* enc = gsf_infile_child_by_name(ole.p, "EncryptedPackage")) {
      g_object_unref(enc);
      FileError(path, "は暗号化されています (パスワードで保護されたブックは読めません)。");
    }
    FileError(path, "は Excel のブックではありません (Workbook ストリームがありません" + Reading::Said() + ")。");
  }
  Workbook wb(stream.p, biff8, path, progress);
  wb.Read(sink);
}

}  // namespace

void ReadXlsFile(const std::string& path, LoadProgress* progress, const TableSink& sink) {
  Reading scope;
  GError* err = nullptr;
  GObjectPtr<GsfInput> in(gsf_input_stdio_new(path.c_str(), &err));
  if (!in.p) {
    std::string why = err && err->message ? err->message : "";
    if (err) g_error_free(err);
    FileError(path, "を開けません。(" + why + ")");
  }
  ReadFrom(in.p, path, progress, sink);
}

std::vector<SourceTable> ReadXls(std::string_view bytes, const std::string& path) {
  Reading scope;
  GObjectPtr<GsfInput> in(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                               static_cast<gsf_off_t>(bytes.size()), FALSE));
  std::vector<SourceTable> out;
  ReadFrom(in.p, path, nullptr, [&](SourceTable&& t) { out.push_back(std::move(t)); });
  return out;
}

}  // namespace tolvane

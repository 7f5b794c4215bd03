/*
 * Connects the core's seams to Qt. Failures are shown through the prompter on the windows' thread,
 * the clipboard is the system one, and the configured form font, font substitutions, Japanese
 * translations and the question asked before a database is created are installed from here. Work
 * on other threads reaches the GUI through RunOnWindowThread, which blocks until the call has run.
 */
#include "common/QtPlatform.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <utility>

#include "common/MessageBoxes.h"
#include "common/QtText.h"
#include "data/cAdo.h"
#include "platform/Encoding.h"
#include "settings/Fbrenmoini.h"

namespace tolvane {

void RunOnWindowThread(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no window thread to hand over to, so `fn` runs at once
  // on the caller.
  if (!app || QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  // The blocking connection returns only after the window thread has run `fn`, so the references
  // `fn` captures stay valid; that thread must be processing events meanwhile.
  QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

void GuiExceptionDisplay::ShowException(const std::string& message) {
  // `message` is captured by reference, which is valid because the call blocks until the box
  // closes.
  RunOnWindowThread([&] { Prompter().Show(message, std::string("エラー"), MsgIcon::Error, kButtonsOk, nullptr); });
}

bool Succeeded(const DbStatus& status) {
  if (status) return true;
  // A cancelled status returns false without showing a box.
  if (!status.IsCancelled()) ShowException(status.Message());
  return false;
}

void QtClipboard::SetText(const std::string& utf8) { QGuiApplication::clipboard()->setText(ToQ(utf8)); }

std::function<void()> QtClipboard::PrepareText(std::string utf8) {
  // The UTF-16 conversion happens here, on the caller's thread; the returned function only hands
  // the finished text to the system clipboard.
  QString text = ToQ(utf8);
  utf8 = std::string();
  return [text] { QGuiApplication::clipboard()->setText(text); };
}

std::string QtClipboard::GetText() { return FromQ(QGuiApplication::clipboard()->text()); }

void SetFormFont(QWidget* form) {
  std::string name;
  // If GetFontInfo leaves it unchanged, 9 pt is used; a size of zero or below keeps the form's
  // current point size.
  int size = 9;
  bool bold = false, italic = false;
  GetFontInfo(name, size, bold, italic);
  QFont font = form->font();
  font.setFamily(ToQ(name));
  if (size > 0) font.setPointSize(size);
  font.setUnderline(false);
  font.setStrikeOut(false);
  font.setBold(bold);
  font.setItalic(italic);
  form->setFont(font);
}

void InstallFontSubstitutions() {
  // Each face is mapped to a list of fonts, tried in order: a proportional Gothic asks for
  // IPAPGothic first, then IPAGothic.
  QFont::insertSubstitutions(Q("ＭＳ Ｐゴシック"), {Q("IPAPGothic"), Q("IPAGothic")});
  QFont::insertSubstitutions(Q("ＭＳ ゴシック"), {Q("IPAGothic"), Q("IPAPGothic")});
  QFont::insertSubstitutions(Q("ＭＳ Ｐ明朝"), {Q("IPAPMincho"), Q("IPAPGothic")});
  QFont::insertSubstitutions(Q("ＭＳ 明朝"), {Q("IPAMincho"), Q("IPAGothic")});
  QFont::insertSubstitutions(Q("MS UI Gothic"), {Q("IPAPGothic")});
}

namespace {

// The kinds of entry the file dialogs name (their "type" column), which Qt's
// own Japanese translations lack.
class FileKindTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // Nothing is loaded into this translator, so it reports itself non-empty; its texts come from
  // translate below.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    // An empty QString means no translation here, leaving the text to the other translators or to
    // its English source.
    if (std::strcmp(context, "QAbstractFileIconProvider") != 0) return QString();
    static const std::pair<const char*, const char*> kTexts[] = {
        {"Folder", "フォルダ"}, {"File Folder", "フォルダ"}, {"Drive", "ドライブ"},
        {"File", "ファイル"},   {"Shortcut", "ショートカット"}, {"Alias", "エイリアス"},
        {"Unknown", "不明"},
    };
    for (const auto& [english, japanese] : kTexts)
      if (std::strcmp(source, english) == 0) return QString::fromUtf8(japanese);
    return QString();
  }
};

}  // namespace

bool InstallJapaneseTranslations() {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  // Kept across calls: once loaded, later calls only set the locale again and report success
  // without loading a second time.
  static QTranslator* qtbase = nullptr;
  if (qtbase) return true;
  auto* t = new QTranslator(QCoreApplication::instance());
  // Searches Qt's translations folder for the qtbase file of the Japanese locale, e.g.
  // qtbase_ja_JP.qm, then qtbase_ja.qm.
  if (!t->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  // Installed after qtbase, so Qt consults it first; both translators are children of the
  // application and live as long as it does.
  QCoreApplication::installTranslator(new FileKindTexts(QCoreApplication::instance()));
  qtbase = t;
  return true;
}

void InstallCreateDatabaseQuestion() {
  // Returns true only when the answer is Yes.
  SetCreateDatabaseQuestion([](const std::string& path) {
    return MsgYesNo(std::string("データベースファイル ") + path +
                        std::string(" はありません。\n新しいデータベースを作成しますか？"),
                    std::string("確認"), MsgIcon::Question) == kIdYes;
  });
}

}  // namespace tolvane

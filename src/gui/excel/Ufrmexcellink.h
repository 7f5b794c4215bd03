#pragma once
// The spreadsheet link dialog "ｴｸｾﾙ連携": which rows, into which workbook and
// which sheet. It only shows and asks; cExcelLink does the work.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "excel/cExcelLink.h"

namespace tolvane {

class TfrmExcel : public QDialog {
  Q_OBJECT
 public:
  // The result window and its grid are not owned; the result window is
  // hidden while the rows are pasted.
  TfrmExcel(QWidget* owner, QWidget* resultWindow, GridStore& grid, int rowEnd);
  ~TfrmExcel() override;

  // Starts the spreadsheet application. False (after showing why) when it
  // cannot be had: the dialog is then not to be shown.
  bool Start();

  cExcelLink& Link() { return *link_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void done(int result) override;

 private:
  class Host;
  void BuildControls();
  void SetFileMode();
  void SetSheetMode();
  void SetFieldColor(QWidget* field);
  ExcelLinkOptions ReadOptions() const;
  void ListSheets();

  void btOkClick();
  void btCancelClick();
  void btSrcFileClick();
  void edSrcFileExit();
  void btDestFileClick();
  void edDestFileExit();

  QWidget* resultWindow_;
  std::unique_ptr<ISpreadsheet> app_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<cExcelLink> link_;

  QGroupBox* grRange_;
  QRadioButton* rdAll_;
  QRadioButton* rdSelection_;
  QGroupBox* grExcelFile_;
  QRadioButton* rdFile_[3];
  QLineEdit* edSrcFile_;
  QPushButton* btSrcFile_;
  QLineEdit* edDestFile_;
  QPushButton* btDestFile_;
  QGroupBox* grExcelSheet_;
  QRadioButton* rdSheet_[3];
  QComboBox* cbSrcSheet_;
  QLineEdit* edDestSheet_;
  QCheckBox* ckTitle_;
  QCheckBox* ckAutoEnd_;
  QPushButton* btOk_;
  QPushButton* btCancel_;
};

}  // namespace tolvane

/*
 * Builds one instance of each listed dialog for `owner`, with the two connection dialogs sharing
 * `sessions`, and returns them owned by unique pointers so the caller controls how long they live.
 */
#pragma once
// Every dialog whose size the design fixes, made for `owner`.
#include <memory>
#include <vector>

#include "common/AboutDialog.h"
#include "connect/Ufrmconnectlist.h"
#include "connect/Ufrmconnectsetting.h"
#include "result/Ufrmresult.h"
#include "result/Ufrmresultsearch.h"
#include "settings/Ufrmsetting.h"

namespace tolvane::test {

inline std::vector<std::unique_ptr<QDialog>> FixedDialogs(QWidget* owner, cBrenmoSessions& sessions) {
  std::vector<std::unique_ptr<QDialog>> fixed;
  // The result search dialog is built with an empty list of result windows.
  fixed.push_back(std::make_unique<TfrmResultSearch>(owner, std::vector<TfrmResult*>{}));
  fixed.push_back(std::make_unique<TfrmConnectList>(owner, sessions));
  fixed.push_back(std::make_unique<TfrmConnectSetting>(owner, sessions));
  fixed.push_back(std::make_unique<TfrmSetting>(owner));
  fixed.push_back(std::make_unique<TfrmAbout>(owner));
  return fixed;
}

}  // namespace tolvane::test

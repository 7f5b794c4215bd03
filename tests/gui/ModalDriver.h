#pragma once
// Drives modal windows the way a person does: waits until the window of the
// wanted kind is the active modal one, then runs a step on it (read its
// texts, type, press a button). Steps run in order from a timer, so they
// work inside the nested event loop of the modal window.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace tolvane::test {

class ModalDriver {
 public:
  ModalDriver() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  ~ModalDriver() { timer_.stop(); }

  // When a modal T is active, runs `step` on it.
  template <class T>
  void Then(std::function<void(T*)> step) {
    steps_.push_back([step](QWidget* w) {
      T* t = qobject_cast<T*>(w);
      if (!t) return false;
      step(t);
      return true;
    });
    if (!timer_.isActive()) {
      clock_.start();
      timer_.start();
    }
  }
  // True when every step ran.
  bool Done() const { return steps_.empty(); }

 private:
  void Tick() {
    if (steps_.empty()) {
      timer_.stop();
      return;
    }
    if (clock_.elapsed() > 10000) {  // a step that never came: close what is open
      steps_.clear();
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible() && steps_.front()(w)) steps_.pop_front();
  }

  QTimer timer_;
  QElapsedTimer clock_;
  std::deque<std::function<bool(QWidget*)>> steps_;
};

}  // namespace tolvane::test

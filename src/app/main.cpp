// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point: the application object, the main window and its message loop.
#include <QApplication>
#include <QMessageBox>

#include <exception>

#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/program_font.h"
#include "platform/posix/ptt_signal_guard.h"

namespace {

// Shows an exception that escapes an event handler, then ends the program.
class QuillonApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
      ShowException(QString());
    }
    return false;
  }

 private:
  void ShowException(const QString& message) {
    if (failed_) return;
    failed_ = true;
    QMessageBox::critical(nullptr, applicationName(), message);
    exit(1);
  }
  bool failed_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  // The sound server shows the streams under this name in the desktop mixer.
  QApplication::setApplicationName("QuillonVR");
  QuillonApplication app(argc, argv);
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName("quillonvr");
  // The window's face for the message boxes too.
  app.setFont(qvr::ProgramFont());

  // Every signal that ends the program drops the keying lines first.
  qvr::InstallPttSignalGuard();
  qvr::PlatformServices platform;
  qvr::MainWindow form(platform.Services());
  form.OfferPttMethods(platform.PttLines(), [&platform] { return platform.RigModels(); });
  form.OfferNetworkMessages(platform.Network());
  form.show();
  const int status = app.exec();
  // A signal that waited for the transmitter's release ends the program now,
  // as it would have without the wait.
  qvr::EndAsDeferredSignal();
  return status;
}

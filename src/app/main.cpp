// SPDX-License-Identifier: MIT
#include <cstdio>

#include <QApplication>

#include "app/about.h"
#include "app/app_icon.h"
#include "app/console_help.h"
#include "app/form1.h"
#include "app/config_environment.h"
#include "app/platform_choice.h"

namespace {

const char kHelp[] =
    "Usage: dovetta [options]\n"
    "Keyboard chart for the SPIonic polytonic Greek font.\n"
    "Shows which key of a US keyboard gives which Greek letter, breathing or\n"
    "accent in SPIonic: a small window that stays open beside the editor. Click\n"
    "Shift or Caps to latch them; the status bar names the key under the pointer.\n"
    "The right mouse button opens a menu with the About box. The window opens\n"
    "where it was last closed. The window system's options of Qt (-platform,\n"
    "-display ...) are taken too.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help.\n"
    "  -v, --version  Show the version.\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto exit = dovetta::answerOnConsole(argc, argv, kHelp, "dovetta " DOVETTA_VERSION "\n")) return *exit;
  const dovetta::Environment env = dovetta::currentEnvironment();
  // Without a display Qt aborts in its platform plugin; say so plainly instead.
  if (!dovetta::haveDisplay(env)) {
    std::fputs("dovetta: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return 1;
  }
  if (const auto platform = dovetta::preferredPlatform(env))
    qputenv("QT_QPA_PLATFORM", platform->c_str());
  // Qt aborts on a display that does not answer, with four lines; one is enough.
  const dovetta::Environment chosen = dovetta::currentEnvironment();
  if (dovetta::usesX11(chosen) && !dovetta::x11DisplayAnswers()) {
    std::fprintf(stderr, "dovetta: cannot open the X display %s\n", env.x11Display ? env.x11Display->c_str() : "");
    return 1;
  }
  if (dovetta::usesWayland(chosen) && !dovetta::waylandDisplayAnswers()) {
    const std::string name = env.waylandDisplay && !env.waylandDisplay->empty() ? *env.waylandDisplay : "wayland-0";
    std::fprintf(stderr, "dovetta: cannot open the Wayland display %s\n", name.c_str());
    return 1;
  }
  dovetta::useValidConfigEnvironment();

  QApplication app(argc, argv);
  // No application display name: Qt would append it to every window's
  // title, and the main window's caption is its own.
  QGuiApplication::setDesktopFileName(QStringLiteral(DOVETTA_APP_ID));
  QApplication::setWindowIcon(dovetta::applicationIcon(QStringLiteral(DOVETTA_APP_ID)));
  dovetta::TForm1 Form1;
  dovetta::TAboutForm AboutForm(&Form1);  // built hidden, after the main window
  Form1.setAboutForm(&AboutForm);
  Form1.show();
  return app.exec();
}

#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "app/about.h"
#include "app/form1.h"

namespace {

// Without a display Qt aborts in its platform plugin; say so plainly instead.
bool haveDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!haveDisplay()) {
    std::fputs("dovetta: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  dovetta::TForm1 Form1;
  dovetta::TAboutForm AboutForm;  // built hidden, after the main window
  Form1.setAboutForm(&AboutForm);
  Form1.show();
  return app.exec();
}

// SPDX-License-Identifier: MIT
// The platform asked for at start, and the settings folder, from the
// environment.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/config_environment.h"
#include "app/platform_choice.h"

#ifndef DOVETTA_PROGRAM
#error "the build gives the program's path"
#endif

namespace dovetta {
namespace {

// The rows give the Qt platform, the Wayland display and the X display, in that order. An empty
// string counts as unset: a platform of "" with both displays still gets xcb. An expected platform
// of none means that nothing is asked for and Qt is left to choose, as on plain X11.
TEST(PlatformChoice, X11WhereXWaylandIsThereWaylandWhereItIsTheOnlyDisplay) {
  struct Case { Environment env; std::optional<std::string> platform; bool display; };
  const std::optional<std::string> none;
  const Case cases[] = {
      {{none, "wayland-0", ":0"}, "xcb", true},
      {{"wayland", "wayland-0", ":0"}, none, true},  // the user's choice stands
      {{"", "wayland-0", ":0"}, "xcb", true},
      {{none, "wayland-0", none}, "wayland", true},  // no XWayland: X11 would find no display
      {{none, none, ":0"}, none, true},              // plain X11
      {{none, "", ""}, none, false},
      {{none, none, none}, none, false},
      {{"offscreen", none, none}, none, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preferredPlatform(c.env), c.platform);
    EXPECT_EQ(haveDisplay(c.env), c.display);
  }
}

TEST(ConfigEnvironment, FollowsTheXdgRules) {
  // The first two strings go in, the last two are what must come out.
  struct Case { std::optional<std::string> xdg, home, validXdg, validHome; };
  const Case cases[] = {
      {"/home/ann/.config", "/home/ann", "/home/ann/.config", "/home/ann"},
      {"rel", "/home/ann", std::nullopt, "/home/ann"},        // relative: ignored
      {"", "/home/ann", std::nullopt, "/home/ann"},
      {std::nullopt, std::nullopt, std::nullopt, "/root"},      // no HOME: the password database's
      {std::nullopt, "", std::nullopt, "/root"},
  };
  for (const Case& c : cases) {
    const ConfigEnvironment v = validConfigEnvironment({c.xdg, c.home}, "/root");
    EXPECT_EQ(v.xdgConfigHome, c.validXdg) << c.xdg.value_or("(unset)");
    EXPECT_EQ(v.home, c.validHome) << c.home.value_or("(unset)");
  }
}

// Both answers may be false at once, where Qt's choice is still open or there is no display. A
// platform that is named decides over the displays: wayland-egl counts as Wayland although only
// DISPLAY is set.
TEST(Platform, X11OrWaylandIsUsedWhereAskedForOrTheOnlyDisplay) {
  struct Case { Environment env; bool x11, wayland; };
  const std::optional<std::string> none;
  const Case cases[] = {
      {{none, none, ":0"}, true, false},
      {{"xcb", "wayland-0", ":0"}, true, false},
      {{"offscreen", none, ":0"}, false, false},
      {{none, "wayland-0", ":0"}, false, false},  // Qt's choice, which preferredPlatform makes X11
      {{none, none, none}, false, false},
      {{none, "wayland-0", none}, false, true},
      {{"wayland", none, none}, false, true},
      {{"wayland-egl", none, ":0"}, false, true},
      {{"wayland;xcb", "wayland-0", ":0"}, false, false},  // a list: Qt tries each in turn
  };
  for (const Case& c : cases) {
    // An unset variable prints as a dash and an empty one as nothing, so a failing row can be told
    // from its neighbours.
    const std::string what = c.env.qtPlatform.value_or("-") + " " + c.env.waylandDisplay.value_or("-") + " " +
                             c.env.x11Display.value_or("-");
    EXPECT_EQ(usesX11(c.env), c.x11) << what;
    EXPECT_EQ(usesWayland(c.env), c.wayland) << what;
  }
}

// A relative name is joined to the runtime folder, with wayland-0 for an unset or empty name. An
// absolute path needs no folder; a relative name without one gives no socket.
TEST(Platform, TheWaylandSocketIsFoundAsClientsFindIt) {
  struct Case { std::optional<std::string> display, runtimeDir, socket; };
  const Case cases[] = {
      {"wayland-1", "/run/user/1000", "/run/user/1000/wayland-1"},
      {std::nullopt, "/run/user/1000", "/run/user/1000/wayland-0"},
      {"", "/run/user/1000", "/run/user/1000/wayland-0"},
      {"/tmp/compositor", std::nullopt, "/tmp/compositor"},
      {"wayland-1", std::nullopt, std::nullopt},
      {"wayland-1", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(waylandSocket(c.display, c.runtimeDir), c.socket) << c.display.value_or("-");
}

// The environment of this process, set for one test and put back after it.
class ScopedVariable {
 public:
  // had_ is read before the variable is overwritten. It is needed beside old_ because qgetenv
  // gives an empty array both for an unset variable and for an empty one. The name is kept as a
  // pointer, so it must outlive the object, as a literal does.
  ScopedVariable(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    qputenv(name, value);
  }
  // Objects for the same variable must end in reverse order, which block scope ensures: the inner
  // one puts back the outer one's value, the outer one the original.
  ~ScopedVariable() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

TEST(Platform, AWaylandDisplayAnswersWhereACompositorListens) {
  QTemporaryDir runtime;
  const ScopedVariable dir("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  const ScopedVariable display("WAYLAND_DISPLAY", "wayland-test");
  // Emptied first, since a connection handed over to the test run itself would count as an answer
  // whatever the socket path holds.
  const ScopedVariable handedOver("WAYLAND_SOCKET", "");
  EXPECT_FALSE(waylandDisplayAnswers()) << "nothing there";
  const QByteArray path = QFile::encodeName(runtime.filePath(QStringLiteral("wayland-test")));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and its last byte is left alone, so the path stays terminated.
  std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
  const int compositor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(compositor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // From here a client can connect without an accept, as the kernel queues the connection.
  ASSERT_EQ(::listen(compositor, 4), 0);
  EXPECT_TRUE(waylandDisplayAnswers());
  ::close(compositor);
  // Closing does not remove the socket's file, so the path still exists but refuses connections.
  EXPECT_FALSE(waylandDisplayAnswers()) << "a socket no one listens at";
  // The socket's file has to go first, as a socket cannot be opened as a plain file.
  ASSERT_TRUE(QFile::remove(QFile::decodeName(path)));
  QFile left(QFile::decodeName(path));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  EXPECT_FALSE(waylandDisplayAnswers()) << "a file, no socket";
  // The plain file is still at the path, so the answer can come only from this variable.
  const ScopedVariable socket("WAYLAND_SOCKET", "3");
  EXPECT_TRUE(waylandDisplayAnswers()) << "a connection handed over";
}

// The program itself, started where no display answers: one line, exit 1,
// before Qt aborts with four.
TEST(Platform, WithoutADisplayThatAnswersTheProgramSaysSoInOneLine) {
  // The variables are added to the common ones set below. With both displays given, the X display
  // is the one named, in line with the preference for xcb.
  struct Case { std::vector<std::pair<QString, QString>> env; const char* line; };
  const Case cases[] = {
      {{{"WAYLAND_DISPLAY", "wayland-none"}}, "dovetta: cannot open the Wayland display wayland-none"},
      {{{"QT_QPA_PLATFORM", "wayland"}}, "dovetta: cannot open the Wayland display wayland-0"},
      {{{"DISPLAY", ":187"}}, "dovetta: cannot open the X display :187"},
      {{{"WAYLAND_DISPLAY", "wayland-none"}, {"DISPLAY", ":187"}}, "dovetta: cannot open the X display :187"},
      {{}, "dovetta: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
  };
  // Serves as home and runtime folder for every case; it stays without a Wayland socket, so
  // neither wayland-none nor wayland-0 can be found.
  QTemporaryDir runtime;
  for (const Case& c : cases) {
    // Starts empty, so the displays of the desktop running the tests do not reach the program.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), runtime.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const auto& [name, value] : c.env) env.insert(name, value);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(DOVETTA_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(30000)) << c.line;
    // An abort would show here as a crash; the exit code below means something only after a normal
    // exit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.line;
    EXPECT_EQ(program.exitCode(), 1) << c.line;
    // The whole error output is compared, so one extra line from Qt fails the case.
    EXPECT_EQ(program.readAllStandardError().toStdString(), std::string(c.line) + "\n");
  }
}

}  // namespace
}  // namespace dovetta

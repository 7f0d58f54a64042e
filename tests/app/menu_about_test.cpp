// SPDX-License-Identifier: MIT
// The context menu, the About box and the mail and web hand-off.
#include <gtest/gtest.h>

#include <functional>

#include <QDesktopServices>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QFontInfo>
#include <QScreen>

#include <cstdlib>
#include <utility>

#include "app/about.h"
#include "app/about_settings.h"
#include "app/form1.h"
#include "app/hand_off.h"
#include "app/picture_widget.h"
#include "app_test_support.h"

namespace dovetta {

// The offscreen platform opens no URLs: record what would be opened.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its name through the meta-object, so open() has to remain a slot. The
  // registration holds for the whole process, not just for one test.
  UrlRecorder() {
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
  }
  ~UrlRecorder() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }
  // In the order of opening, with repeats kept, so that a test can count hand-offs.
  QStringList opened;

 public slots:
  void open(const QUrl& url) { opened.append(url.toString()); }
};

namespace {

using namespace dovetta::test;

// The maker's addresses as a packager sets them; the build's may be empty.
const MakerAddresses kAddresses{QStringLiteral("dovetta@example.org"), QStringLiteral("write@example.org"),
                                QStringLiteral("www.example.org")};
const QString kMail = QStringLiteral("mailto:") + kAddresses.contactMail + QStringLiteral("?Subject=Dovetta");
// The web address carries no scheme of its own; the hand-off has to add it.
const QString kWeb = QStringLiteral("http://") + kAddresses.webAddress;

// Runs `inside` once the modal showing has started; it must end the showing.
void whileShown(TAboutForm& about, std::function<void()> inside) {
  // Queued before ShowModal(), which blocks: the timer fires in the box's own event loop. Started
  // afterwards, `inside` would never get to run while the box is up.
  QTimer::singleShot(0, &about, [&about, inside] {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&about));
    inside();
  });
  about.ShowModal();
}

// Sends the key to the child that has the focus, as typing would, and to the window itself when no
// child has it.
void press(QWidget* w, Qt::Key key) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key); }

// The shown main window with an About box attached and already built, but still hidden, so that
// tests can look at its labels without opening it. Tests that need the modal showing go through
// whileShown() or the menu's action.
class MenuAndAbout : public ShownForm {
 protected:
  void SetUp() override {
    // Must come before build(): the labels it makes are expected to carry these addresses. The
    // setting is shared by the whole process and stays after the test.
    makerAddresses() = kAddresses;
    form.setAboutForm(&about);
    ASSERT_FALSE(about.built());
    ShownForm::SetUp();
    ASSERT_FALSE(about.built()) << "its fonts wait until it first opens";
    // Built by hand here, since the labels and the button are read by tests that never open the
    // box.
    about.build();
  }
  void TearDown() override {
    form.popupMenu()->hide();
    // Some tests close the window, which stores its position; the next test must not start from
    // it.
    clearSettings();
  }
  // Looks an entry up by object name, not by its text. An unknown name gives null, which the
  // callers would dereference at once.
  QAction* action(const char* name) {
    return form.popupMenu()->findChild<QAction*>(QString::fromLatin1(name));
  }

  // A member of the derived class is made after the base's `form` and destroyed before it, so the
  // form outlives the box that was given its address.
  TAboutForm about{&form};
};

TEST_F(MenuAndAbout, TheMenusEntries) {
  QStringList entries;
  // Joins name and text in menu order, so a changed order fails as well as a changed word. A
  // separator has no text to compare and is written as a dash.
  for (QAction* a : form.popupMenu()->actions())
    entries.append(a->objectName() + QStringLiteral("=") + (a->isSeparator() ? QStringLiteral("-") : a->text()));
  EXPECT_EQ(entries, (QStringList{"Minimize1=Minimize", "N1=-", "Contactauthor1=Contact author",
                                  "N2=-", "AboutDovetta1=About Dovetta"}));
}

TEST_F(MenuAndAbout, ARightClickAnywhereOpensTheMenuAtThePointer) {
  struct Case { QWidget* w; QPoint at; };
  const QPoint legend = qpoint(centreOf("Shape43"));
  // Each point is in its own widget's coordinates, and the same widget maps it to the screen
  // position expected of the menu.
  const Case cases[] = {{picture, qpoint(kOnQ)}, {picture, qpoint(kInAGap)}, {picture, legend},
                        {form.statusBar(), {40, 8}}};
  for (const Case& c : cases) {
    mousePress(c.w, c.at, Qt::RightButton);
    EXPECT_FALSE(form.popupMenu()->isVisible()) << "the menu waits for the release";
    mouseRelease(c.w, c.at, Qt::RightButton);
    EXPECT_TRUE(form.popupMenu()->isVisible());
    EXPECT_EQ(form.popupMenu()->pos(), c.w->mapToGlobal(c.at));
    // A menu left open would fail the next case, which expects none between press and release.
    form.popupMenu()->hide();
  }
}

// One click has both effects, neither of which may swallow the other. The latch starts off, so a
// single toggle leaves it on, and the caption shows that the chart followed.
TEST_F(MenuAndAbout, ARightClickOnShiftTogglesTheLatchAndOpensTheMenu) {
  mousePress(picture, kOnLeftShift, Qt::RightButton);
  mouseRelease(picture, kOnLeftShift, Qt::RightButton);
  EXPECT_TRUE(form.keyboard().modifiers.FShiftOn);
  EXPECT_EQ(form.keyboard().picture.find("LabelQ")->caption, "Q");
  EXPECT_TRUE(form.popupMenu()->isVisible());
}

TEST_F(MenuAndAbout, TheKeyboardOpensTheMenuAtTheClientAreasCorner) {
  // The two lambdas have different types; wrapping both in std::function lets one list hold them.
  // A key press has no pointer position, so the menu is expected at the client area's origin.
  for (auto send : {std::function<void()>([&] { QTest::keyClick(&form, Qt::Key_Menu); }),
                    std::function<void()>([&] { QTest::keyClick(&form, Qt::Key_F10, Qt::ShiftModifier); })}) {
    send();
    EXPECT_TRUE(form.popupMenu()->isVisible());
    EXPECT_EQ(form.popupMenu()->pos(), form.mapToGlobal(QPoint(0, 0)));
    form.popupMenu()->hide();
  }
}

TEST_F(MenuAndAbout, HighlightingAnEntryEmptiesTheStatusBar) {
  // Puts a hint in the status bar first; otherwise the empty text at the end would prove nothing.
  mouseMove(form.pictureWidget(), kOnQ);
  EXPECT_EQ(form.statusText(), " Q Key");
  mouseRelease(form.pictureWidget(), kOnQ, Qt::RightButton);
  form.popupMenu()->setActiveAction(action("Contactauthor1"));
  EXPECT_EQ(form.statusText(), "");
}

TEST_F(MenuAndAbout, ContactAndWebLinksHandOffTheExactUrls) {
  UrlRecorder urls;
  action("Contactauthor1")->trigger();
  action("Contactauthor1")->trigger();
  // Shown without ShowModal(), so the call returns and the clicks can follow in line.
  about.show();
  QTest::mouseClick(about.Label3, Qt::LeftButton);
  QTest::mouseClick(about.Label4, Qt::LeftButton);
  // Two from the menu, then one from each link. Triggering the entry twice gives two hand-offs:
  // repeats are not merged.
  EXPECT_EQ(urls.opened, (QStringList{kMail, kMail, kMail, kWeb}));
  EXPECT_TRUE(about.isVisible()) << "the box stays open";
  about.hide();
}

// A build without the maker's addresses: the About box shows no empty
// links, the menu offers no "Contact author", and nothing is handed off.
TEST(MakerAddresses, NoneSetShowsNoContactAndHandsOffNothing) {
  // Shared by the whole process, so the earlier value is put back at the end. The block between
  // holds only EXPECTs, because a failed ASSERT would return before that.
  const MakerAddresses before = makerAddresses();
  makerAddresses() = {};
  {
    TForm1 form;
    TAboutForm about{&form};
    form.setAboutForm(&about);
    about.build();
    // The box is never shown here, so isVisible() would be false for every label. isHidden() tells
    // whether this label itself is hidden.
    EXPECT_TRUE(about.Label3->isHidden());
    EXPECT_TRUE(about.Label4->isHidden());
    EXPECT_FALSE(about.Label2->isHidden()) << "the notice stays";
    QStringList shown;
    for (QAction* a : form.popupMenu()->actions())
      if (a->isVisible()) shown.append(a->objectName());
    // The second separator goes with the contact entry, so that two separators don't stand next to
    // each other.
    EXPECT_EQ(shown, (QStringList{"Minimize1", "N1", "AboutDovetta1"}));
    UrlRecorder urls;
    // Called directly, past the hidden entry and links: the functions themselves must do nothing
    // without an address.
    ContactAuthor();
    OpenWebSite();
    EXPECT_TRUE(urls.opened.isEmpty()) << urls.opened.join(' ').toStdString();
  }
  makerAddresses() = before;
}

// The title bar's and the task bar's icon is the desktop's, drawn from the
// SVG that is installed with the program.
TEST_F(MenuAndAbout, TheWindowShowsTheProgramsIcon) {
  ASSERT_FALSE(form.windowIcon().isNull());
  const QImage icon = form.windowIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
  // Both images are brought to one format, since images in different formats compare unequal
  // whatever they show.
  const QImage svg = QIcon(QStringLiteral(":/icons/com.marnholt.Dovetta.svg")).pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(48, 48));
  EXPECT_EQ(icon, svg);
  int opaque = 0;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) opaque += qAlpha(icon.pixel(x, y)) > 128;
  // Two blank images would also be equal. More than a quarter of the 2304 pixels, 576, must be
  // mostly opaque.
  EXPECT_GT(opaque, 48 * 48 / 4) << "a drawn icon, not an empty one";
}

// A double click gives one click event on the platform: one hand-off.
TEST_F(MenuAndAbout, ADoubleClickOnALinkHandsOffOnce) {
  UrlRecorder urls;
  about.show();
  for (LinkLabel* link : {about.Label3, about.Label4}) {
    const QPoint at(2, 2);
    // The order in which Qt delivers a double click: the second press arrives as a double-click
    // event, yet a second release follows. Acting on every release would hand off twice.
    sendMouse(link, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(link, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    sendMouse(link, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(link, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  EXPECT_EQ(urls.opened, (QStringList{kMail, kWeb}));
  about.hide();
}

// Neither the first paint nor input loads the box's fonts: opening it does.
TEST(AboutBox, IsBuiltWhenItFirstOpens) {
  clearSettings();
  TForm1 form;
  TAboutForm about(&form);
  form.setAboutForm(&about);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Lets anything queued by the first paint run, so that a build put off until then would show up
  // below.
  QApplication::processEvents();
  mouseMove(form.pictureWidget(), kOnQ);
  EXPECT_FALSE(about.built());
  // Queued before the action is triggered, because the trigger doesn't return until the box is
  // closed.
  QTimer::singleShot(0, &about, [&about] {
    // Accepted first: a failed ASSERT returns from the lambda, and a box still open would block
    // the test for good.
    about.accept();
    ASSERT_TRUE(about.Label1);
    EXPECT_EQ(about.Label1->text(), "Dovetta");
  });
  form.popupMenu()->findChild<QAction*>(QStringLiteral("AboutDovetta1"))->trigger();
  EXPECT_TRUE(about.built());
}

TEST(MailLink, AnyAddressGivesOneSubject) {
  // Unescaped, a "?" would start the query and a "#" the fragment, cutting the address short. The
  // third tries to bring in a subject of its own; it must stay part of the path, leaving one
  // subject.
  for (const char* address : {"dovetta@example.org", "a?b@example.org", "x&Subject=Spam@example.org", "q#r@example.org"}) {
    const QUrl url = mailUrl(QString::fromLatin1(address));
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(QUrl::FullyDecoded), QString::fromLatin1(address));
    EXPECT_EQ(QUrlQuery(url).allQueryItemValues(QStringLiteral("Subject")), QStringList{QStringLiteral("Dovetta")}) << address;
  }
  EXPECT_EQ(mailUrl(QStringLiteral("dovetta@example.org")).toString(), "mailto:dovetta@example.org?Subject=Dovetta");
}

TEST_F(MenuAndAbout, MinimizeAndACloseWhileMinimisedStoresTheEarlierPosition) {
  form.move(70, 40);
  action("Minimize1")->trigger();
  EXPECT_TRUE(form.isMinimized());
  // The stored values must be the 70, 40 from before minimising, not whatever place the window has
  // while minimised.
  form.close();
  QSettings s(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
  EXPECT_EQ(s.value(QStringLiteral("StartUp/Left")).toString(), "70");
  EXPECT_EQ(s.value(QStringLiteral("StartUp/Top")).toString(), "40");
}

TEST_F(MenuAndAbout, TheAboutBoxsElements) {
  EXPECT_EQ(about.windowTitle(), "About Dovetta");
  EXPECT_EQ(about.size(), QSize(222, 145));
  EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "a fixed size";
  EXPECT_FALSE(about.isVisible()) << "built hidden";
  struct Case { QLabel* label; QPoint at; QString text; int pixels; bool bold; bool underline; };
  const Case cases[] = {
      {about.Label1, {9, 8}, "Dovetta", 24, true, false},
      {about.Label2, {37, 56}, QString::fromUtf8(about::kNotice), 11, false, false},
      {about.Label3, {48, 72}, kAddresses.shownMail, 11, false, true},
      {about.Label4, {97, 16}, kAddresses.webAddress, 13, false, true},
      {about.Label6, {21, 37}, "Version 1.1", 11, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label->objectName().toStdString());
    EXPECT_EQ(c.label->text(), c.text);
    EXPECT_EQ(c.label->pos(), c.at);
    const QFontMetrics m(c.label->font());
    EXPECT_EQ(c.label->size(), m.boundingRect(QRect(), Qt::TextSingleLine, c.text).size())
        << "sized to its text";
    EXPECT_LE(c.label->font().pixelSize(), c.pixels) << "smaller only where a wider font stands in";
    EXPECT_EQ(c.label->font().bold(), c.bold);
    EXPECT_EQ(c.label->font().underline(), c.underline);
  }
  for (QLabel* link : {static_cast<QLabel*>(about.Label3), static_cast<QLabel*>(about.Label4)}) {
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  }
  // Centred in the 222-pixel width: 73 pixels to the left of the button and 74 to the right.
  EXPECT_EQ(about.Button1->geometry(), QRect(73, 112, 75, 25));
  EXPECT_EQ(about.Button1->text(), "OK");
  EXPECT_TRUE(about.Button1->isDefault());
}

// In the fonts really used, each text fits the box it was laid out in, so
// that "Dovetta" keeps its last letter beside the opaque web link.
TEST_F(MenuAndAbout, EveryAboutTextFitsItsBox) {
  // Fixed widths, because the labels are sized to their text and their own widths would fit by
  // definition. Label1 starts at 9, so 77 pixels end it at 86, short of Label4 at 97.
  const std::pair<QLabel*, int> boxes[] = {{about.Label1, 77}, {about.Label2, 148}, {about.Label3, 125},
                                           {about.Label4, 115}, {about.Label5, 183}, {about.Label6, 53}};
  for (const auto& [label, width] : boxes) {
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), width)
        << label->objectName().toStdString() << " in " << QFontInfo(label->font()).family().toStdString();
  }
  // QRect::right() is the last column inside the rectangle, so it may at most be the one just
  // before the link.
  EXPECT_LE(about.Label1->geometry().right(), about.Label4->geometry().left() - 1) << "no overlap";
}

// Where only DejaVu is installed, the package's one font dependency:
// "Dovetta" in 24-pixel bold runs wider than its 77 pixels.
TEST(FitLabelFont, ClosesUpThenStepsDownUntilTheTextFits) {
  QFont dejaVu(QStringLiteral("DejaVu Sans"));
  dejaVu.setPixelSize(24);
  dejaVu.setBold(true);
  QLabel label(QStringLiteral("Dovetta"));
  label.setFont(dejaVu);
  // Makes sure there is something to fit; a text that was narrow enough from the start would leave
  // the font alone.
  ASSERT_GT(QFontMetrics(dejaVu).horizontalAdvance(label.text()), 77);
  fitLabelFont(&label, 77);
  EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.text()), 77);
  QFont larger = label.font();
  larger.setPixelSize(larger.pixelSize() + 1);
  // One pixel larger and closed up to 94 percent, the text must still be too wide, or the fitting
  // went down a step too many.
  larger.setLetterSpacing(QFont::PercentageSpacing, 94);
  EXPECT_GT(QFontMetrics(larger).horizontalAdvance(label.text()), 77) << "no smaller than it needs";
  EXPECT_TRUE(label.font().bold());

  QLabel fits(QStringLiteral("OK"));
  fits.setFont(dejaVu);
  fitLabelFont(&fits, 77);
  EXPECT_EQ(fits.font().pixelSize(), 24);
  // Zero is what a QFont reports when no letter spacing was ever set.
  EXPECT_EQ(fits.font().letterSpacing(), 0) << "untouched";
}

// The rule that places the box's first showing, with real frame margins.
TEST(CentredFrame, CentresTheFrameNotTheClientArea) {
  struct Case { QRect screen; QMargins frame; QPoint expected; };
  // With the frame, the 222 x 145 box is 224 x 166: (1280 - 224) / 2 = 528 and (1024 - 166) / 2 =
  // 429. The second screen adds its own left edge, 1280 + 848 = 2128. In the last case (600 - 145)
  // / 2 = 227.5 goes down to 227.
  const Case cases[] = {
      {{0, 0, 1280, 1024}, {1, 20, 1, 1}, {528, 429}},
      {{1280, 0, 1920, 1080}, {1, 20, 1, 1}, {2128, 457}},  // a second screen on the right
      {{0, 0, 800, 600}, {}, {289, 227}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(centredFrame(QSize(222, 145), c.frame, c.screen), c.expected) << c.screen.width();
}

// Minimised, alone the box would leave a main window that takes no input:
// the two go down together, and the box comes back with the main window.
TEST_F(MenuAndAbout, AMinimisedBoxTakesTheMainWindowWithItAndComesBack) {
  whileShown(about, [&] {
    about.showMinimized();
    EXPECT_TRUE(form.isMinimized());
    form.showNormal();
    EXPECT_FALSE(about.isMinimized());
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &about);
    // A second round in the same showing: the box must come back again, this time with the queued
    // events handled and the main window activated.
    about.showMinimized();
    form.showNormal();
    QApplication::processEvents();
    QApplication::setActiveWindow(&form);  // a click that activates the main window
    EXPECT_FALSE(about.isMinimized());
    about.accept();
  });
}

TEST_F(MenuAndAbout, EnterAcceptsAndEscapeLeavesTheBoxOpen) {
  whileShown(about, [&] {
    EXPECT_EQ(about.focusWidget(), about.Button1);
    // QDialog closes on Escape by default, which this box must not do. Escape goes first, as
    // Return ends the showing.
    press(&about, Qt::Key_Escape);
    EXPECT_TRUE(about.isVisible());
    press(&about, Qt::Key_Return);
  });
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(MenuAndAbout, TheMainWindowTakesNoInputWhileTheBoxIsShown) {
  // A disabled action ignores trigger(), and the box would never open.
  action("AboutDovetta1")->setEnabled(true);
  QTimer::singleShot(0, &about, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(QApplication::activeModalWidget(), &about);
    const QPoint shift = form.pictureWidget()->mapTo(&form, qpoint(kOnLeftShift));
    // Sent through the window handle, where Qt holds back input to a window blocked by a modal
    // one. Events sent straight to the widget, as mousePress() does, would get past that block.
    QTest::mouseMove(form.windowHandle(), shift);
    // The click that otherwise latches Shift and opens the menu, so both are checked below.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, shift);
    EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzNone) << "no Shift preview";
    EXPECT_FALSE(form.keyboard().modifiers.FShiftOn);
    EXPECT_FALSE(form.popupMenu()->isVisible());
    about.accept();
  });
  action("AboutDovetta1")->trigger();
  EXPECT_FALSE(about.isVisible());
}

TEST_F(MenuAndAbout, TheBoxOpensCentredThenWhereItWasLastHidden) {
  whileShown(about, [&] {
    const QRect screen = form.screen()->geometry();
    // QRect centres are whole pixels, so an exact middle can come out one off.
    const QPoint offCentre = about.frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offCentre.x()), 1);
    EXPECT_LE(std::abs(offCentre.y()), 1);
    about.move(50, 40);
    about.close();  // the close box
  });
  whileShown(about, [&] {
    // The second showing keeps the place set before the close instead of centring again.
    EXPECT_EQ(about.pos(), QPoint(50, 40));
    about.accept();
  });
}

// Run again by the test below at each scale, in a process of its own. Qt
// places a window on whole logical pixels, so the nearest place to the
// centre lies up to half of one away: 1.5 device pixels at 3x.
TEST_F(MenuAndAbout, TheFirstShowingIsCentredAtThisScale) {
  whileShown(about, [&] {
    // In floating point, since QRect::center() would drop the half pixels this test measures.
    const QRectF screen = form.screen()->geometry();
    const QPointF off = QRectF(about.frameGeometry()).center() - screen.center();
    const qreal dpr = about.devicePixelRatioF();
    // The test below looks for this line's beginning in the output. %g prints 1.5 and 2 just as
    // they are written in its list of scales.
    std::printf("at %g: %g, %g device pixels off the centre\n", dpr, off.x() * dpr, off.y() * dpr);
    EXPECT_LE(std::abs(off.x()), 0.5) << "at " << dpr;
    EXPECT_LE(std::abs(off.y()), 0.5) << "at " << dpr;
    about.accept();
  });
}

TEST(AboutBoxScales, TheFirstShowingIsCentredAtEveryScale) {
  for (const char* scale : {"1.25", "1.5", "2", "3"}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt reads the scale factor when the application starts, so each scale needs a new process.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=MenuAndAbout.TheFirstShowingIsCentredAtThisScale")});
    ASSERT_TRUE(p.waitForFinished(30000)) << scale;
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << scale << "\n" << out.constData();
    // The exit code alone can be 0 when the filter matches no test. The printed ratio shows that
    // the test ran, and at the scale asked for.
    EXPECT_TRUE(out.contains("at " + QByteArray(scale) + ":")) << scale << "\n" << out.constData();
  }
}

}  // namespace
}  // namespace dovetta

#include "menu_about_test.moc"

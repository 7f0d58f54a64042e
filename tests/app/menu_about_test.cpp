// The context menu, the About box and the mail and web hand-off.
#include <gtest/gtest.h>

#include <functional>

#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "app/about.h"
#include "app/about_settings.h"
#include "app/form1.h"
#include "app/picture_widget.h"
#include "app_test_support.h"

namespace dovetta {

// The offscreen platform opens no URLs: record what would be opened.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  UrlRecorder() {
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
  }
  ~UrlRecorder() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }
  QStringList opened;

 public slots:
  void open(const QUrl& url) { opened.append(url.toString()); }
};

namespace {

using namespace dovetta::test;

const QString kMail = QStringLiteral("mailto:") + QString::fromUtf8(about::kContactMail) +
                      QStringLiteral("?Subject=Dovetta");
const QString kWeb = QStringLiteral("http://") + QString::fromUtf8(about::kWebAddress);

// Runs `inside` once the modal showing has started; it must end the showing.
void whileShown(TAboutForm& about, std::function<void()> inside) {
  QTimer::singleShot(0, &about, [&about, inside] {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&about));
    inside();
  });
  about.ShowModal();
}

void press(QWidget* w, Qt::Key key) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key); }

class MenuAndAbout : public testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    form.setAboutForm(&about);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  void TearDown() override {
    form.popupMenu()->hide();
    clearSettings();
  }
  QAction* action(const char* name) {
    return form.popupMenu()->findChild<QAction*>(QString::fromLatin1(name));
  }

  TForm1 form;
  TAboutForm about;
};

TEST_F(MenuAndAbout, TheMenusEntries) {
  QStringList entries;
  for (QAction* a : form.popupMenu()->actions())
    entries.append(a->objectName() + QStringLiteral("=") + (a->isSeparator() ? QStringLiteral("-") : a->text()));
  EXPECT_EQ(entries, (QStringList{"Minimize1=Minimize", "N1=-", "Contactauthor1=Contact author",
                                  "N2=-", "AboutDovetta1=About Dovetta"}));
}

TEST_F(MenuAndAbout, ARightClickAnywhereOpensTheMenuAtThePointer) {
  QWidget* picture = form.pictureWidget();
  struct Case { QWidget* w; QPoint at; };
  const Case cases[] = {{picture, {45, 35}}, {picture, {54, 30}}, {picture, {150, 125}},
                        {form.statusBar(), {40, 8}}};
  for (const Case& c : cases) {
    mousePress(c.w, c.at, Qt::RightButton);
    EXPECT_FALSE(form.popupMenu()->isVisible()) << "the menu waits for the release";
    mouseRelease(c.w, c.at, Qt::RightButton);
    EXPECT_TRUE(form.popupMenu()->isVisible());
    EXPECT_EQ(form.popupMenu()->pos(), c.w->mapToGlobal(c.at));
    form.popupMenu()->hide();
  }
}

TEST_F(MenuAndAbout, ARightClickOnShiftTogglesTheLatchAndOpensTheMenu) {
  QWidget* picture = form.pictureWidget();
  mousePress(picture, {20, 72}, Qt::RightButton);
  mouseRelease(picture, {20, 72}, Qt::RightButton);
  EXPECT_TRUE(form.keyboard().modifiers.FShiftOn);
  EXPECT_EQ(form.keyboard().picture.find("LabelQ")->caption, "Q");
  EXPECT_TRUE(form.popupMenu()->isVisible());
}

TEST_F(MenuAndAbout, TheKeyboardOpensTheMenuAtTheClientAreasCorner) {
  for (auto send : {std::function<void()>([&] { QTest::keyClick(&form, Qt::Key_Menu); }),
                    std::function<void()>([&] { QTest::keyClick(&form, Qt::Key_F10, Qt::ShiftModifier); })}) {
    send();
    EXPECT_TRUE(form.popupMenu()->isVisible());
    EXPECT_EQ(form.popupMenu()->pos(), form.mapToGlobal(QPoint(0, 0)));
    form.popupMenu()->hide();
  }
}

TEST_F(MenuAndAbout, HighlightingAnEntryEmptiesTheStatusBar) {
  mouseMove(form.pictureWidget(), {45, 35});
  EXPECT_EQ(form.statusText(), " Q Key");
  mouseRelease(form.pictureWidget(), {45, 35}, Qt::RightButton);
  form.popupMenu()->setActiveAction(action("Contactauthor1"));
  EXPECT_EQ(form.statusText(), "");
}

TEST_F(MenuAndAbout, ContactAndWebLinksHandOffTheExactUrls) {
  UrlRecorder urls;
  action("Contactauthor1")->trigger();
  action("Contactauthor1")->trigger();
  about.show();
  QTest::mouseClick(about.Label3, Qt::LeftButton);
  QTest::mouseClick(about.Label4, Qt::LeftButton);
  EXPECT_EQ(urls.opened, (QStringList{kMail, kMail, kMail, kWeb}));
  EXPECT_TRUE(about.isVisible()) << "the box stays open";
  about.hide();
}

TEST_F(MenuAndAbout, MinimizeAndACloseWhileMinimisedStoresTheEarlierPosition) {
  form.move(70, 40);
  action("Minimize1")->trigger();
  EXPECT_TRUE(form.isMinimized());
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
      {about.Label3, {48, 72}, QString::fromUtf8(about::kShownMail), 11, false, true},
      {about.Label4, {97, 16}, QString::fromUtf8(about::kWebAddress), 13, false, true},
      {about.Label6, {21, 37}, "Version 1.1", 11, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label->objectName().toStdString());
    EXPECT_EQ(c.label->text(), c.text);
    EXPECT_EQ(c.label->pos(), c.at);
    const QFontMetrics m(c.label->font());
    EXPECT_EQ(c.label->size(), m.boundingRect(QRect(), Qt::TextSingleLine, c.text).size())
        << "sized to its text";
    EXPECT_EQ(c.label->font().pixelSize(), c.pixels);
    EXPECT_EQ(c.label->font().bold(), c.bold);
    EXPECT_EQ(c.label->font().underline(), c.underline);
  }
  for (QLabel* link : {static_cast<QLabel*>(about.Label3), static_cast<QLabel*>(about.Label4)}) {
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  }
  EXPECT_EQ(about.Button1->geometry(), QRect(73, 112, 75, 25));
  EXPECT_EQ(about.Button1->text(), "OK");
  EXPECT_TRUE(about.Button1->isDefault());
}

TEST_F(MenuAndAbout, EnterAcceptsAndEscapeLeavesTheBoxOpen) {
  whileShown(about, [&] {
    EXPECT_EQ(about.focusWidget(), about.Button1);
    press(&about, Qt::Key_Escape);
    EXPECT_TRUE(about.isVisible());
    press(&about, Qt::Key_Return);
  });
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(MenuAndAbout, TheMainWindowTakesNoInputWhileTheBoxIsShown) {
  action("AboutDovetta1")->setEnabled(true);
  QTimer::singleShot(0, &about, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(QApplication::activeModalWidget(), &about);
    const QPoint shift = form.pictureWidget()->mapTo(&form, QPoint(20, 72));
    QTest::mouseMove(form.windowHandle(), shift);
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, shift);
    EXPECT_EQ(HoverZone, hzNone) << "no Shift preview";
    EXPECT_FALSE(form.keyboard().modifiers.FShiftOn);
    EXPECT_FALSE(form.popupMenu()->isVisible());
    about.accept();
  });
  action("AboutDovetta1")->trigger();
  EXPECT_FALSE(about.isVisible());
}

TEST_F(MenuAndAbout, TheBoxOpensCentredThenWhereItWasLastHidden) {
  whileShown(about, [&] {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((about.frameGeometry().center() - screen.center()).manhattanLength(), 2);
    about.move(50, 40);
    about.close();  // the close box
  });
  whileShown(about, [&] {
    EXPECT_EQ(about.pos(), QPoint(50, 40));
    about.accept();
  });
}

}  // namespace
}  // namespace dovetta

#include "menu_about_test.moc"

// SPDX-License-Identifier: MIT
// Dovetta Converter driven as a user would: files dropped on it, the list of
// rows and their states, the files on disk, a cancel in the middle, an
// existing output asked about once, and the lines of a file with warnings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QComboBox>
#include <QFontComboBox>
#include <QProgressBar>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "convert_app/converter_window.h"

namespace dovetta::convert_app {
namespace {

void put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ConverterWindowTest : public testing::Test {
 protected:
  ConverterWindowTest() : settings_(dir_.filePath("settings.ini"), QSettings::IniFormat), window_(settings_) {
    window_.show();
  }
  // Drops `paths` on the window as a file manager does, and waits for the batch.
  void drop(const QStringList& paths, bool wait = true) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the window takes files";
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &dropped);
    if (wait) waitForTheBatch();
  }
  void waitForTheBatch() {
    QSignalSpy done(&window_, &ConverterWindow::batchFinished);
    ASSERT_TRUE(window_.busy() || !done.isEmpty());
    ASSERT_TRUE(done.wait(120000)) << "the batch ends";
  }
  QStringList states() const {
    QStringList out;
    for (int r = 0; r < const_cast<ConverterWindow&>(window_).model().rowCount(); ++r) {
      const auto& row = const_cast<ConverterWindow&>(window_).model().row(r);
      out << QFileInfo(row.input).fileName() + u'=' + BatchModel::stateText(row);
    }
    out.sort();
    return out;
  }
  QString in(const QString& name) const { return dir_.filePath("in/" + name); }

  QTemporaryDir dir_;
  QSettings settings_;
  ConverterWindow window_;
};

TEST_F(ConverterWindowTest, ADroppedFolderListsEveryFileWithItsStateAndOutput) {
  put(in("john.txt"), "ou3twj ga\\r h)ga/phsen\n");
  put(in("sub/greek.txt"), "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82\n");  // already Unicode
  put(in("sub/odd.txt"), "lo/goj \xEF\xBF\xBF 1\n");                       // converts, with warnings
  drop({dir_.filePath("in")});
  EXPECT_EQ(states(), (QStringList{"greek.txt=skipped: nothing in it to convert", "john.txt=converted",
                                   "odd.txt=converted, with warnings"}));
  EXPECT_EQ(read(in("john-unicode.txt")), "οὕτως γὰρ ἠγάπησεν\n");
  EXPECT_FALSE(QFile::exists(in("sub/greek-unicode.txt")));
  const int john = window_.model().rowOf(in("john.txt"));
  EXPECT_EQ(window_.model().data(window_.model().index(john, BatchModel::kOutput), Qt::DisplayRole).toString(), "john-unicode.txt");
  EXPECT_EQ(window_.model().data(window_.model().index(john, BatchModel::kKind), Qt::DisplayRole).toString(), "text");
  EXPECT_EQ(window_.summary(), "2 files converted, 1 skipped, 1 with warnings, 0 failed");

  // The warnings of a file, each with its place, for the selected row.
  auto* table = window_.findChild<QTableView*>();
  table->setCurrentIndex(window_.model().index(window_.model().rowOf(in("sub/odd.txt")), 0));
  const QString shown = window_.findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_TRUE(shown.contains(":1:8: warning: ")) << shown.toStdString();
}

TEST_F(ConverterWindowTest, CancelStopsBetweenFilesAndLeavesNothingHalfWritten) {
  for (int i = 0; i < 400; ++i) put(in(QStringLiteral("n%1.txt").arg(i, 3, 10, QLatin1Char('0'))), QByteArray(20000, 'a') + " lo/goj\n");
  QSignalSpy done(&window_, &ConverterWindow::batchFinished);
  drop({dir_.filePath("in")}, false);
  window_.cancel();
  ASSERT_TRUE(done.wait(120000));
  int converted = 0, cancelled = 0;
  for (int r = 0; r < window_.model().rowCount(); ++r) {
    const Row& row = window_.model().row(r);
    if (row.state == State::converted) {
      ++converted;
      EXPECT_EQ(read(row.output).right(8), " λόγος\n") << row.output.toStdString();
    } else {
      EXPECT_EQ(row.state, State::cancelled);
      EXPECT_FALSE(QFile::exists(row.output)) << row.output.toStdString();
      ++cancelled;
    }
  }
  EXPECT_GT(cancelled, 0) << "a cancel stops the batch";
  EXPECT_TRUE(window_.summary().endsWith("; cancelled")) << window_.summary().toStdString();
  QDirIterator hidden(dir_.filePath("in"), QDir::Files | QDir::Hidden);
  while (hidden.hasNext()) EXPECT_FALSE(QFileInfo(hidden.next()).fileName().startsWith(u'.')) << "a temporary file left";
}

// Outputs that are there already are never replaced silently: the window
// asks once for the whole batch, and does what was chosen.
TEST_F(ConverterWindowTest, ExistingOutputsAreAskedAboutOnce) {
  const struct {
    const char* button;
    QByteArray a, b, aNew;  // a-unicode.txt, b-unicode.txt, a-unicode-2.txt afterwards
    const char* state;
  } cases[] = {
      {"Skip them", "mine", "mine too", "<missing>", "skipped: its output is there already, kept as it was"},
      {"Keep both", "mine", "mine too", "λόγος\n", "converted"},
      {"Replace", "λόγος\n", "θεός\n", "<missing>", "converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    put(in("a.txt"), "lo/goj\n");
    put(in("b.txt"), "qeo/j\n");
    put(in("a-unicode.txt"), "mine");
    put(in("b-unicode.txt"), "mine too");
    QFile::remove(in("a-unicode-2.txt"));
    QFile::remove(in("b-unicode-2.txt"));
    int asked = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++asked;
        for (QAbstractButton* b : box->buttons())
          if (b->text().remove(u'&') == QLatin1String(c.button)) b->click();
      }
    });
    answer.start(20);
    drop({in("a.txt"), in("b.txt")});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read(in("a-unicode.txt")), c.a);
    EXPECT_EQ(read(in("b-unicode.txt")), c.b);
    EXPECT_EQ(read(in("a-unicode-2.txt")), c.aNew);
    EXPECT_EQ(states(), (QStringList{QStringLiteral("a.txt=") + c.state, QStringLiteral("b.txt=") + c.state}));
  }
}

// English notes in a dropped folder are listed as plain text, with how to
// convert them, and are not asked about; dropped alone, they convert.
TEST_F(ConverterWindowTest, PlainTextInAFolderIsSkippedAndConvertsDroppedAlone) {
  put(in("john.txt"), "ou3twj ga\\r h)ga/phsen\n");
  put(in("notes.txt"), "Bring the book on Friday, and the notes for Anna!\n");
  put(in("notes-unicode.txt"), "mine");  // the output of a skipped file is no question
  QTimer answer;
  int asked = 0;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) ++asked, box->reject();
  });
  answer.start(20);
  drop({dir_.filePath("in")});
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(states(), (QStringList{"john.txt=converted", "notes.txt=skipped: reads as plain text, not SPIonic Greek; drop it alone to convert it"}));
  EXPECT_EQ(read(in("notes-unicode.txt")), "mine");

  QFile::remove(in("notes-unicode.txt"));
  drop({in("notes.txt")});
  EXPECT_EQ(states(), QStringList{"notes.txt=converted"});
}

// Without LibreOffice, an older format is listed, with what it needs, and
// the window says once how to get it.
TEST_F(ConverterWindowTest, OlderFormatsWithoutLibreOfficeSaySoOnce) {
  put(in("old.doc"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'));
  put(in("old.rtf"), "{\\rtf1 lo/goj}");
  put(in("new.txt"), "lo/goj\n");
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir_.filePath("no-programs-here").toUtf8());
  drop({dir_.filePath("in")});
  qputenv("PATH", path);
  EXPECT_EQ(states(), (QStringList{"new.txt=converted", "old.doc=skipped: an older format, which converts through LibreOffice",
                                   "old.rtf=skipped: an older format, which converts through LibreOffice"}));
  QString status;
  for (const QLabel* l : window_.findChildren<QLabel*>())
    if (l->accessibleName() == "What the batch did") status = l->text();
  EXPECT_EQ(status.count("sudo apt-get install libreoffice-writer-nogui"), 1) << status.toStdString();
}

// Every control says what it is to a screen reader: by its accessible name,
// or by the text it shows.
TEST_F(ConverterWindowTest, EveryControlHasAName) {
  QStringList nameless;
  for (QWidget* w : window_.findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                         qobject_cast<QProgressBar*>(w) || qobject_cast<QPlainTextEdit*>(w);
    // The parts of a control (a table's headers, a combo box's list) are its own.
    bool part = false;
    for (QWidget* p = w->parentWidget(); p && p != &window_; p = p->parentWidget())
      part = part || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractItemView*>(p);
    if (!control || part) continue;
    const auto* button = qobject_cast<QAbstractButton*>(w);
    if (w->accessibleName().isEmpty() && !(button && !button->text().isEmpty())) nameless << w->metaObject()->className();
  }
  EXPECT_EQ(nameless, QStringList());
}

// The font of converted documents is remembered with the window's settings.
TEST_F(ConverterWindowTest, TheFontIsRemembered) {
  auto* font = window_.findChild<QFontComboBox*>();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->currentText(), "Times New Roman");
  font->setCurrentText("Gentium Plus");
  EXPECT_EQ(settings_.value("Converter/Font").toString(), "Gentium Plus");
}

// An output folder that holds the folder to convert is refused before
// anything is written: its outputs would land among the inputs, and with
// Replace on the originals.
TEST_F(ConverterWindowTest, AnOutputFolderThatHoldsTheInputsIsRefused) {
  put(in("john.txt"), "ou3twj ga\\r h)ga/phsen\n");
  settings_.setValue("Converter/OutputFolder", dir_.path());
  ConverterWindow window(settings_);
  window.convert({dir_.filePath("in")});
  EXPECT_FALSE(window.busy());
  EXPECT_EQ(window.model().rowCount(), 0);
  QString said;
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (label->text().contains("holds")) said = label->text();
  EXPECT_EQ(said, "The output folder " + dir_.path() + " holds " + dir_.filePath("in") +
                      ", which is to be converted; choose a folder outside it.");
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("in/in")));
  EXPECT_FALSE(QFileInfo::exists(in("john-unicode.txt")));
}

// Typing habits are read unless the box says "as typed", which is
// remembered; the summary counts the marks read as punctuation.
TEST_F(ConverterWindowTest, MarksAsTypedIsAChoiceRemembered) {
  put(in("letter.txt"), "a)ll) e)gw/ ou)k e)/fhn tou=to to\\ e)/rgon.\n");
  drop({dir_.filePath("in")});
  EXPECT_EQ(read(in("letter-unicode.txt")), "ἀλλ’ ἐγώ οὐκ ἔφην τοῦτο τὸ ἔργον.\n");
  EXPECT_EQ(window_.summary(), "1 file converted, 0 skipped, 0 with warnings, 0 failed; 1 mark read as an elision or a quotation mark");

  auto* asTyped = window_.findChild<QCheckBox*>();
  ASSERT_NE(asTyped, nullptr);
  EXPECT_FALSE(asTyped->isChecked());
  asTyped->setChecked(true);
  EXPECT_TRUE(settings_.value("Converter/AsTyped").toBool());
  QFile::remove(in("letter-unicode.txt"));
  drop({dir_.filePath("in")});
  EXPECT_EQ(read(in("letter-unicode.txt")), "ἀλλ̓ ἐγώ οὐκ ἔφην τοῦτο τὸ ἔργον.\n");
  EXPECT_EQ(window_.summary(), "1 file converted, 0 skipped, 0 with warnings, 0 failed");

  ConverterWindow again(settings_);
  EXPECT_TRUE(again.findChild<QCheckBox*>()->isChecked());
}

}  // namespace
}  // namespace dovetta::convert_app

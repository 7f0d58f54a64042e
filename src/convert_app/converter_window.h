// SPDX-License-Identifier: MIT
#pragma once
// Dovetta Converter: documents and text files dropped on the window, or
// chosen, become Unicode through the same batch the console tool runs. The
// window lists every file with its state and output; the work runs on
// worker threads, and Cancel stops between files.

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <QWidget>

#include "convert_app/batch_model.h"

class QCheckBox;
class QFontComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSettings;
class QTableView;

namespace dovetta::convert_app {

class ConverterWindow : public QWidget {
  Q_OBJECT

 public:
  // `settings` keeps the font and where outputs go, per user.
  explicit ConverterWindow(QSettings& settings, QWidget* parent = nullptr);
  ~ConverterWindow() override;

  // Converts the files and folders given; while a batch runs, says so and
  // takes nothing more.
  void convert(const QStringList& paths);
  bool busy() const { return worker_.joinable(); }
  void cancel() { cancelled_ = true; }
  BatchModel& model() { return model_; }
  QString summary() const;

 signals:
  void batchFinished();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void work(QStringList paths, QString outputDir, batch::Settings settings);
  // Asked on the window's thread, once a batch: outputs that exist already.
  enum class Existing { replace, keepBoth, skip };
  Existing askAboutExisting(std::size_t count);
  void showLines();
  void openOutput(const QModelIndex& index);
  void chooseFiles();
  void chooseFolderToConvert();
  void chooseOutputFolder();
  void finished();

  QSettings& settings_;
  BatchModel model_;
  QTableView* table_;
  QProgressBar* progress_;
  QPushButton* cancel_;
  QLabel* status_;
  QPlainTextEdit* lines_;
  QFontComboBox* font_;
  QCheckBox* asTyped_;
  QRadioButton* beside_;
  QRadioButton* intoFolder_;
  QPushButton* outputFolderButton_;
  QString outputFolder_;
  std::thread worker_;
  std::atomic<bool> cancelled_{false};
  std::mutex answerLock_;
  std::optional<std::promise<Existing>> answer_;  // the worker waits on it
  std::mutex droppedLock_;
  std::set<QString> dropped_;  // taken off the list before their turn
  batch::Counts counts_;
  bool needOffice_ = false;  // older formats were found, and no LibreOffice
};

}  // namespace dovetta::convert_app

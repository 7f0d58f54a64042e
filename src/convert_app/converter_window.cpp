// SPDX-License-Identifier: MIT
#include "convert_app/converter_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "documents/documents.h"
#include "io/file_name.h"
#include "io/output_file.h"

namespace dovetta::convert_app {
namespace {

// Takes files by drop or dialog, converts them on a worker thread and shows their progress,
// results and warnings. convert() starts the worker; work() finds the files, settles their
// outputs, asks about those already there and runs the batch. The worker leaves widgets and model
// alone and posts changes through onWindow(), whose queue keeps them in order: rows are added
// before any report on them arrives. The threads share cancelled_, dropped_ under droppedLock_ and
// answer_ under answerLock_. finished() joins the worker, which makes room for the next batch.
const QString kFontKey = QStringLiteral("Converter/Font");
const QString kAsTypedKey = QStringLiteral("Converter/AsTyped");
const QString kOutputFolderKey = QStringLiteral("Converter/OutputFolder");

QString kindText(const batch::Input& input) {
  switch (input.kind) {
    case documents::DocumentKind::text: return QStringLiteral("text");
    // An older ".DOC" shows as ".doc through LibreOffice", telling the user that another program
    // does part of the work.
    case documents::DocumentKind::olderFormat:
      return QStringLiteral(".%1 through LibreOffice").arg(QFileInfo(input.path).suffix().toLower());
    default: return u'.' + input.extension;
  }
}

// Runs on the window's thread, from a worker.
template <class F>
void onWindow(QObject* window, F f) {
  // Queued, so `f` runs later, from the window's event loop, when the caller has gone on. It must
  // therefore capture by value whatever is local to the caller. Qt drops calls still queued for a
  // window that is destroyed.
  QMetaObject::invokeMethod(window, std::move(f), Qt::QueuedConnection);
}

// Carries the batch's questions and reports across threads. dropped() and cancelled() answer at
// once from shared state, while started() and finished() are posted to the window. It holds
// references to the window's members, so the worker that uses it has to end before they do.
class WindowListener : public batch::Listener {
 public:
  WindowListener(ConverterWindow* window, std::atomic<bool>& cancelled, std::mutex& droppedLock, const std::set<QString>& dropped)
      : window_(window), cancelled_(cancelled), droppedLock_(droppedLock), dropped_(dropped) {}
  bool dropped(const QString& input) override {
    const std::lock_guard<std::mutex> hold(droppedLock_);
    return dropped_.count(input) > 0;
  }
  void started(const QString& input) override {
    // The row is looked up when the call is delivered, not when it is posted, since Delete may
    // have shifted or removed rows in between.
    onWindow(window_, [w = window_, input] { w->model().setState(w->model().rowOf(input), State::converting); });
  }
  void finished(const batch::FinishedJob& job) override {
    onWindow(window_, [w = window_, job] { w->model().finish(w->model().rowOf(job.input), job); });
  }
  bool cancelled() override { return cancelled_; }

 private:
  ConverterWindow* window_;
  std::atomic<bool>& cancelled_;
  std::mutex& droppedLock_;
  const std::set<QString>& dropped_;
};

}  // namespace

// `settings` is kept by reference and must outlive the window, because the handlers below write
// each choice to it as it is made. Widgets created here without a parent get one from the layouts
// and the splitter.
ConverterWindow::ConverterWindow(QSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("Dovetta Converter"));
  setAcceptDrops(true);

  auto* intro = new QLabel(QStringLiteral("Drop SPIonic documents or folders here, or choose them:"));
  auto* files = new QPushButton(QStringLiteral("Choose &files…"));
  auto* folder = new QPushButton(QStringLiteral("Choose a f&older…"));
  files->setAccessibleName(QStringLiteral("Choose files to convert"));
  folder->setAccessibleName(QStringLiteral("Choose a folder to convert"));
  connect(files, &QPushButton::clicked, this, &ConverterWindow::chooseFiles);
  connect(folder, &QPushButton::clicked, this, &ConverterWindow::chooseFolderToConvert);
  auto* top = new QHBoxLayout;
  top->addWidget(intro, 1);
  top->addWidget(files);
  top->addWidget(folder);

  beside_ = new QRadioButton(QStringLiteral("&Beside each file, as NAME-unicode"));
  intoFolder_ = new QRadioButton(QStringLiteral("&Into a folder:"));
  outputFolderButton_ = new QPushButton(QStringLiteral("Choose…"));
  outputFolderButton_->setAccessibleName(QStringLiteral("Choose the folder for outputs"));
  outputFolder_ = settings_.value(kOutputFolderKey).toString();
  (outputFolder_.isEmpty() ? beside_ : intoFolder_)->setChecked(true);
  if (!outputFolder_.isEmpty()) outputFolderButton_->setText(io::shownName(outputFolder_));
  connect(outputFolderButton_, &QPushButton::clicked, this, &ConverterWindow::chooseOutputFolder);
  // Connected after the saved choice is set, so restoring it does not run this. Only the stored
  // setting goes; outputFolder_ keeps its value while the window lives.
  connect(beside_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) settings_.remove(kOutputFolderKey);
  });
  font_ = new QFontComboBox;
  font_->setWritingSystem(QFontDatabase::Greek);  // fonts with Greek letters
  font_->setEditable(true);
  font_->setAccessibleName(QStringLiteral("Font of the converted text"));
  // Set before the connection below, so that filling in the saved or default font does not write
  // it back as a choice.
  font_->setCurrentText(settings_.value(kFontKey, documents::kDefaultFont).toString());
  connect(font_, &QFontComboBox::currentTextChanged, this, [this](const QString& f) { settings_.setValue(kFontKey, f); });
  auto* fontLabel = new QLabel(QStringLiteral("Fo&nt:"));
  fontLabel->setBuddy(font_);
  asTyped_ = new QCheckBox(QStringLiteral("Marks &as typed"));
  asTyped_->setToolTip(QStringLiteral("Keep every mark where it was typed: no breathing at a word's end read as an "
                                      "apostrophe, no dieresis of the \" key as a quotation mark."));
  asTyped_->setAccessibleName(QStringLiteral("Keep every mark as typed"));
  asTyped_->setChecked(settings_.value(kAsTypedKey, false).toBool());
  connect(asTyped_, &QCheckBox::toggled, this, [this](bool on) { settings_.setValue(kAsTypedKey, on); });
  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(QStringLiteral("Outputs:")));
  options->addWidget(beside_);
  options->addWidget(intoFolder_);
  options->addWidget(outputFolderButton_);
  options->addStretch(1);
  options->addWidget(fontLabel);
  options->addWidget(font_);
  options->addWidget(asTyped_);

  table_ = new QTableView;
  // The view does not own the model. This must come before the selectionModel() connection further
  // down, since setting a model gives the view a new selection model.
  table_->setModel(&model_);
  table_->setAccessibleName(QStringLiteral("Files of the batch"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->setSectionResizeMode(BatchModel::kState, QHeaderView::Stretch);
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);  // until the columns are sized, at the end: elided, one line a file
  connect(table_, &QTableView::activated, this, &ConverterWindow::openOutput);
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ConverterWindow::showLines);

  lines_ = new QPlainTextEdit;
  lines_->setReadOnly(true);
  lines_->setAccessibleName(QStringLiteral("What the conversion of the selected file said"));
  lines_->setPlaceholderText(QStringLiteral("The warnings of the selected file, each with its place."));
  auto* copy = new QPushButton(QStringLiteral("&Copy"));
  copy->setAccessibleName(QStringLiteral("Copy the warnings"));
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(lines_->toPlainText()); });
  auto* openFolder = new QPushButton(QStringLiteral("Open its f&older"));
  openFolder->setAccessibleName(QStringLiteral("Open the folder of the selected output"));
  connect(openFolder, &QPushButton::clicked, this, [this] {
    const QModelIndex current = table_->currentIndex();
    // Rows for files that could not be taken, or that need LibreOffice first, have no output and
    // so no folder to open.
    if (current.isValid() && !model_.row(current.row()).output.isEmpty())
      QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(model_.row(current.row()).output).absolutePath()));
  });
  auto* lineButtons = new QHBoxLayout;
  lineButtons->addStretch(1);
  lineButtons->addWidget(openFolder);
  lineButtons->addWidget(copy);
  auto* panel = new QWidget;
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(lines_);
  panelLayout->addLayout(lineButtons);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(table_);
  split->addWidget(panel);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  split->setSizes({300, 100});

  progress_ = new QProgressBar;
  progress_->setAccessibleName(QStringLiteral("Files done"));
  progress_->setValue(0);
  cancel_ = new QPushButton(QStringLiteral("Cancel"));
  cancel_->setEnabled(false);
  connect(cancel_, &QPushButton::clicked, this, &ConverterWindow::cancel);
  status_ = new QLabel;
  status_->setAccessibleName(QStringLiteral("What the batch did"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(progress_, 1);
  bottom->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(options);
  layout->addWidget(split, 1);
  layout->addLayout(bottom);
  layout->addWidget(status_);
  // Progress is counted afresh from the rows at each change, so it cannot drift from the list.
  // With two rows converted, one failed, one converting and one waiting, it shows 3 of 5.
  connect(&model_, &QAbstractItemModel::dataChanged, this, [this] {
    int done = 0;
    // Files dealt with; a cancelled batch shows how far it came.
    for (int i = 0; i < model_.rowCount(); ++i) {
      const State st = model_.row(i).state;
      done += st != State::waiting && st != State::converting && st != State::cancelled;
    }
    // A range of 0 to 0 would turn the bar into a moving busy sign, so the maximum is at least 1.
    progress_->setMaximum(std::max(1, model_.rowCount()));
    progress_->setValue(done);
  });
  resize(760, 480);
}

ConverterWindow::~ConverterWindow() {
  cancelled_ = true;
  {
    // A question not answered yet: the batch keeps what is there.
    const std::lock_guard<std::mutex> hold(answerLock_);
    // Wakes work() where it waits for the answer; otherwise the join below would wait for a reply
    // that no dialog can give any more.
    if (answer_) answer_->set_value(Existing::skip), answer_.reset();
  }
  // The worker uses this window's members, so it has to end before they are destroyed. A
  // std::thread destroyed while still joinable also ends the program.
  if (worker_.joinable()) worker_.join();
}

void ConverterWindow::convert(const QStringList& paths) {
  if (paths.isEmpty()) return;
  if (busy()) {
    status_->setText(QStringLiteral("A batch is under way; drop the next files when it is done."));
    return;
  }
  // Outputs among the inputs would be taken for inputs next time, and with
  // Replace would land on the originals.
  const QString outputDir = intoFolder_->isChecked() ? outputFolder_ : QString();
  // An empty outputDir means beside each file. This check comes before anything is cleared, so a
  // refused drop leaves the last batch's list on show.
  if (const auto root = batch::rootInOutputFolder(paths, outputDir)) {
    status_->setText(QStringLiteral("The output folder %1 holds %2, which is to be converted; choose a folder outside it.")
                         .arg(io::shownName(outputDir), io::shownName(*root)));
    return;
  }
  model_.clear();
  lines_->clear();
  // A cancelled batch leaves this set, and a new one would stop before it began.
  cancelled_ = false;
  {
    const std::lock_guard<std::mutex> hold(droppedLock_);
    // Paths taken off the last batch would otherwise be left out of this one too.
    dropped_.clear();
  }
  counts_ = {};
  needOffice_ = false;
  progress_->setValue(0);
  cancel_->setEnabled(true);
  status_->setText(QStringLiteral("Looking for files…"));
  batch::Settings settings;
  // A font box left blank, or holding just spaces, falls back to the default font.
  settings.font = font_->currentText().trimmed().isEmpty() ? documents::kDefaultFont : font_->currentText().trimmed();
  settings.asTyped = asTyped_->isChecked();
  // The arguments are copied into the thread, so changing the options now does not touch this
  // batch. worker_ must not be joinable here: assigning over a running std::thread ends the
  // program.
  worker_ = std::thread(&ConverterWindow::work, this, paths, outputDir, settings);
}

// Runs on the worker thread. The options come in as arguments because widgets may be read only on
// the window's thread. `outputs` runs parallel to walk.inputs, one entry for each input at the
// same index, which the loops below depend on.
void ConverterWindow::work(QStringList paths, QString outputDir, batch::Settings settings) {
  const int jobs = batch::defaultJobs();
  const batch::Walk walk = batch::walk(paths, outputDir, settings.to, documents::libreOffice().has_value(), jobs);
  std::vector<batch::Output> outputs = batch::decideOutputs(walk.inputs, outputDir);
  std::size_t existing = 0;
  for (std::size_t i = 0; i < outputs.size(); ++i)  // a plain text file is skipped, and its output left alone
    existing += !outputs[i].path.isEmpty() && !walk.inputs[i].plainText && io::regularFileId(outputs[i].path).has_value();
  if (existing > 0 && !cancelled_) {
    // Declared outside the block so that the wait happens with answerLock_ released. The window's
    // thread needs that lock to give the answer, and holding it here would leave both waiting.
    std::future<Existing> answered;
    {
      const std::lock_guard<std::mutex> hold(answerLock_);
      answer_.emplace();
      answered = answer_->get_future();
    }
    // A dialog has to run on the window's thread, so the question is posted and this thread waits
    // on the future.
    onWindow(this, [this, existing] {
      const Existing choice = askAboutExisting(existing);
      const std::lock_guard<std::mutex> hold(answerLock_);
      // Whoever finds answer_ set gives the value and empties it under the lock, so the promise is
      // fulfilled once; a second set_value() would throw.
      if (answer_) answer_->set_value(choice), answer_.reset();
    });
    const Existing choice = answered.get();
    // Skip leaves both flags false, so the batch runs with neither replacing nor renaming asked
    // for.
    settings.force = choice == Existing::replace;
    settings.keepExisting = choice == Existing::keepBoth;
    // Decided again so that the rows show the new names. run() is not handed this list: it learns
    // the choice from `settings`, and finish() later puts the path the job reports into the row.
    if (settings.keepExisting) outputs = batch::decideOutputs(walk.inputs, outputDir, true);
  }
  std::vector<Row> rows;
  for (std::size_t i = 0; i < walk.inputs.size(); ++i)
    rows.push_back({walk.inputs[i].path, kindText(walk.inputs[i]), outputs[i].path, State::waiting, {}, {}});
  // Problems and older formats get rows already in their end state. They are not among
  // walk.inputs, so they show in the list but not in the status text: three inputs and one problem
  // make four rows and a count of 3.
  for (const batch::Problem& p : walk.problems) rows.push_back({p.path, QString(), QString(), State::failed, p.reason, {}});
  for (const QString& older : walk.needOffice)
    rows.push_back({older, QStringLiteral(".%1").arg(QFileInfo(older).suffix().toLower()), QString(), State::skipped,
                    QStringLiteral("an older format, which converts through LibreOffice"), {}});
  // Posted before run() starts, so that the first started() finds its row.
  onWindow(this, [this, rows, needOffice = !walk.needOffice.empty(), files = walk.inputs.size()] {
    model_.add(rows);
    needOffice_ = needOffice;
    status_->setText(QStringLiteral("Converting %1…").arg(batch::plural(files, "file", "files")));
  });
  // Lives on this stack, so run() must be done with it by the time it returns.
  WindowListener listener(this, cancelled_, droppedLock_, dropped_);
  const batch::Counts counts = batch::run(walk, outputDir, settings, jobs, listener);
  // The last thing the worker does. finished() joins this thread from the window's side, so work
  // added after this call would hold the window up.
  onWindow(this, [this, counts] {
    counts_ = counts;
    finished();
  });
}

ConverterWindow::Existing ConverterWindow::askAboutExisting(std::size_t count) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Dovetta Converter"),
                  count == 1 ? QStringLiteral("The output of one file is there already.")
                             : QStringLiteral("The outputs of %1 files are there already.").arg(count),
                  QMessageBox::NoButton, this);
  box.setInformativeText(QStringLiteral("Replace them with new conversions, keep them and write the new ones beside "
                                        "them under new names, or skip those files?"));
  QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole);
  QPushButton* both = box.addButton(QStringLiteral("&Keep both"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("&Skip them"), QMessageBox::RejectRole);
  // Enter keeps both, the choice that loses no file.
  box.setDefaultButton(both);
  // Runs an event loop of its own, so the window goes on handling events while the question
  // stands.
  box.exec();
  if (box.clickedButton() == replace) return Existing::replace;
  // Closing the box or pressing Escape counts as skip, since neither of the other two buttons was
  // clicked.
  return box.clickedButton() == both ? Existing::keepBoth : Existing::skip;
}

void ConverterWindow::finished() {
  // The worker has posted its last call by now, so this wait is short. Afterwards worker_ can take
  // a new thread.
  if (worker_.joinable()) worker_.join();
  // Once, at the end: measuring every row as it changes would hold the
  // window up for seconds in a batch of thousands.
  table_->resizeColumnToContents(BatchModel::kName);
  table_->resizeColumnToContents(BatchModel::kKind);
  table_->resizeColumnToContents(BatchModel::kOutput);
  // The reports of the batch came through the same queue before this call, so a row still waiting
  // here was never started.
  if (cancelled_) model_.cancelWaiting();
  cancel_->setEnabled(false);
  status_->setText(needOffice_ ? summary() + QStringLiteral(". Older formats (.doc, .rtf …) need LibreOffice: "
                                                             "sudo apt-get install libreoffice-writer-nogui")
                               : summary());
  // The selected row may have been picked before its conversion ended, when it had no lines; this
  // brings them in without a new click.
  showLines();
  // Sent last, when list, status and buttons are settled.
  emit batchFinished();
}

QString ConverterWindow::summary() const {
  QString s = QStringLiteral("%1, %2 skipped, %3 with warnings, %4 failed")
                  .arg(batch::plural(counts_.converted, "file converted", "files converted"))
                  .arg(counts_.skipped)
                  .arg(counts_.withWarnings)
                  .arg(counts_.failed);
  // Marks read as something else are named only where there are some, and the wording after the
  // count follows one or many.
  if (counts_.notes > 0)
    s += QStringLiteral("; %1 read as %2")
             .arg(batch::plural(counts_.notes, "mark", "marks"),
                  counts_.notes == 1 ? QStringLiteral("an elision or a quotation mark") : QStringLiteral("elisions or quotation marks"));
  return cancelled_ ? s + QStringLiteral("; cancelled") : s;
}

void ConverterWindow::showLines() {
  const QModelIndex current = table_->currentIndex();
  // No row is current before the first click, or after the list is cleared, so the text is emptied
  // rather than left from another file.
  if (!current.isValid()) {
    lines_->clear();
    return;
  }
  QStringList text;
  for (const batch::Line& l : model_.row(current.row()).lines) text << io::shownName(l.text);
  lines_->setPlainText(text.join(u'\n'));
}

void ConverterWindow::openOutput(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QString output = model_.row(index.row()).output;
  // The path is decided before the conversion, so a row can name an output that is not written
  // yet.
  if (!output.isEmpty() && QFileInfo::exists(output)) QDesktopServices::openUrl(QUrl::fromLocalFile(output));
}

void ConverterWindow::chooseFiles() {
  // A dialog that is cancelled gives an empty list, which convert() ignores.
  convert(QFileDialog::getOpenFileNames(this, QStringLiteral("Files to convert"), QString(),
                                        QStringLiteral("Documents and text (*.docx *.docm *.dotx *.dotm *.odt *.ott *.fodt *.doc *.dot "
                                                       "*.rtf *.wpd *.wps *.sxw *.txt);;All files (*)")));
}

void ConverterWindow::chooseFolderToConvert() {
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("A folder to convert"));
  if (!folder.isEmpty()) convert({folder});
}

void ConverterWindow::chooseOutputFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Where the outputs go"), outputFolder_);
  // Cancelling the dialog keeps the folder and the choice made before.
  if (folder.isEmpty()) return;
  outputFolder_ = folder;
  settings_.setValue(kOutputFolderKey, folder);
  outputFolderButton_->setText(io::shownName(folder));
  // Turns the other choice off as well. Its handler acts on being switched on, so the setting just
  // saved stays.
  intoFolder_->setChecked(true);
}

void ConverterWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends a drop to a widget that accepted the drag on entry, so without this dropEvent() would
  // not be called.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ConverterWindow::dropEvent(QDropEvent* event) {
  const QStringList paths = io::localFiles(event->mimeData()->urls());
  // Leaves the drop unaccepted where its URLs give no paths to convert.
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  convert(paths);
}

void ConverterWindow::keyPressEvent(QKeyEvent* event) {
  // Delete takes a file that waits off the batch.
  const int row = table_->currentIndex().row();
  if (event->key() == Qt::Key_Delete && table_->hasFocus() && row >= 0 && model_.row(row).state == State::waiting) {
    {
      const std::lock_guard<std::mutex> hold(droppedLock_);
      // Must come before the row is removed, since the path is read from it. The batch knows files
      // by path and asks dropped() from its own thread, hence the lock.
      dropped_.insert(model_.row(row).input);
    }
    model_.removeWaiting(row);
    return;
  }
  QWidget::keyPressEvent(event);
}

void ConverterWindow::closeEvent(QCloseEvent* event) {
  // A request to stop, not a wait: the worker is joined later, in finished() or the destructor, so
  // closing does not block here.
  cancelled_ = true;  // the file under way is finished whole
  QWidget::closeEvent(event);
}

}  // namespace dovetta::convert_app

/*
 * Gives the map window its file commands, keyboard control, drag preview and memory between runs.
 * It works as an event filter on the window: keys, resizes, hiding and drops arrive in
 * eventFilter, which passes them to the handlers or lets the window have them. The open dialog and
 * a drop both end in OpenGpsPath, while PNG, PDF and print all take their picture from RenderView,
 * which borrows the engine's drawing state and puts it back. AddButtons needs the toolbar to
 * exist, and OnLoaded belongs after the loading, because it may replace the loader's view.
 * PaintDragPreview can draw only what KeepPicture stored before.
 */
#include "app/window_actions.h"

#include "app/navigation.h"
#include "app/quorvane_dlg.h"
#include "app/settings.h"
#include "app/toolbar.h"
#include "app/toolbar_strip.h"
#include "gps/gps_data.h"
#include "gps/gps_export.h"
#include "platform/file_io.h"
#include "platform/file_replace.h"
#include "platform/graphics.h"
#include "platform/picture_files.h"
#include "render/pipeline.h"
#include "resources/file_button_art.h"
#include "resources/toolbar_art.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

namespace {

constexpr int kButtonWidth = 23;      // [px], as the strip's buttons
constexpr int kButtonHeight = 22;     // [px]
// Lower bound for both the spin boxes of the size dialog and the check in ExportView, so the
// dialog cannot offer a size that the export then refuses as too small.
constexpr int kSmallestPicture = 16;  // [px] per side of an exported picture
const QString kTitle = QStringLiteral("MELVO-Kartix");

// Whole numbers separated by commas, exactly `count` of them.
bool ParseNumbers(const std::string& text, std::vector<int64_t>& numbers, size_t count) {
  // On failure the vector may hold the numbers read so far, so callers must look at the result
  // before they use it.
  numbers.clear();
  const char* p = text.data();
  const char* end = text.data() + text.size();
  // The loop also runs with p at the end, so that empty text and a trailing comma reach
  // from_chars, find no digits and fail: "1,2," is rejected and not read as two numbers.
  while (p <= end) {
    while (p < end && *p == ' ') ++p;
    int64_t value = 0;
    // from_chars takes a minus sign but no plus sign, ignores the locale, and reports a number too
    // large for 64 bits as an error, which rejects the whole text.
    const auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc()) return false;
    numbers.push_back(value);
    p = next;
    while (p < end && *p == ' ') ++p;
    if (p == end) break;
    // Anything but a comma after a number ends the parse: "3.5" yields 3, stops at the point and
    // fails.
    if (*p != ',') return false;
    ++p;
  }
  return numbers.size() == count;
}

// Writes the form that ParseNumbers reads back: {10, 20, 800, 600} becomes "10,20,800,600". An
// empty list gives an empty text, which ParseNumbers rejects.
std::string JoinNumbers(std::initializer_list<int64_t> numbers) {
  std::string text;
  for (const int64_t n : numbers) {
    if (!text.empty()) text += ',';
    text += std::to_string(n);
  }
  return text;
}

// A view worth restoring: edges ordered, not below the zoom limit and not far
// beyond the zoom-out bound.
bool IsUsableView(const COSMRect64& v) {
  const COSMRect64 world = DefaultWorldRect();
  // The reach limits both the span and each edge. If the world ran from -180 to 180 and the factor
  // were 2, the reach would be 720: a view could be up to 720 wide, with its edges between -720
  // and 720.
  const int64_t lonReach = (world.MaxLon - world.MinLon) * kMaxWorldSpans;
  const int64_t latReach = (world.MaxLat - world.MinLat) * kMaxWorldSpans;
  // The strict comparisons reject reversed views and views without width or height, so a restored
  // view has a positive span in both directions.
  return v.MinLon < v.MaxLon && v.MinLat < v.MaxLat && v.MaxLat - v.MinLat >= kMinZoomLatSpan &&
         v.MaxLon - v.MinLon <= lonReach && v.MaxLat - v.MinLat <= latReach && v.MinLon >= -lonReach &&
         v.MaxLon <= lonReach && v.MinLat >= -latReach && v.MaxLat <= latReach;
}

// An empty path gives an empty name, which UpdateTitle and OnPrint take as the sign that there is
// no file to show.
QString FileNameOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

}  // namespace

CWindowActions::CWindowActions(CQuorvaneDlg& window) : Window(window) {
  Window.setAcceptDrops(true);
  // A click on the map takes the keyboard focus from the lists, so that the
  // map's keys reach it.
  Window.setFocusPolicy(Qt::ClickFocus);
  // From here on the window's events pass through eventFilter before the window itself handles
  // them.
  Window.installEventFilter(this);
}

CWindowActions::~CWindowActions() = default;

// Zero until AddButtons has made the bar.
int CWindowActions::FileBarWidth() const { return FileBar != nullptr ? FileBar->sizeHint().width() : 0; }

void CWindowActions::AddButtons() {
  // Without a toolbar there is neither a bar nor any of the shortcuts, so other methods test
  // FileBar before they use it.
  if (Window.Toolbar == nullptr) return;
  // A bar of its own laid over the strip's right end: the strip keeps its
  // items, and it leaves this bar the room (see CStripLayout::SetReserve).
  FileBar = new QToolBar(&Window);
  FileBar->setMovable(false);
  FileBar->setFloatable(false);
  FileBar->setIconSize(QSize(kButtonImageWidth, kButtonImageHeight));
  FileBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const CToolbar24bitColor maker;
  const QColor face = Window.palette().color(QPalette::Button);
  // Each button gets a normal picture and a second one that Qt shows while the pointer is over it.
  // If a list comes back empty, that state is left out of the icon and the button still works.
  auto iconFor = [&](FileButtonArt art) {
    QIcon icon;
    const std::vector<QPixmap> normal = maker.MakeImageList(PaintFileButton(art, false), face);
    const std::vector<QPixmap> hot = maker.MakeImageList(PaintFileButton(art, true), face);
    if (!normal.empty()) icon.addPixmap(normal.front(), QIcon::Normal);
    if (!hot.empty()) icon.addPixmap(hot.front(), QIcon::Active);
    return icon;
  };
  FileBar->addSeparator();
  OpenAction = FileBar->addAction(iconFor(FileButtonArt::Open), QStringLiteral("Öffnen"));
  OpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  OpenAction->setToolTip(QStringLiteral("GPS-Datei öffnen (Strg+O)"));
  connect(OpenAction, &QAction::triggered, this, [this] { OnOpen(); });
  ExportAction = FileBar->addAction(iconFor(FileButtonArt::Export), QStringLiteral("Exportieren"));
  ExportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  ExportAction->setToolTip(QStringLiteral("Ansicht exportieren: GPX, KML, PNG oder PDF (Strg+E)"));
  connect(ExportAction, &QAction::triggered, this, [this] { OnExport(); });
  for (QAction* action : {OpenAction, ExportAction}) {
    if (QWidget* button = FileBar->widgetForAction(action)) button->setFixedSize(kButtonWidth, kButtonHeight);
    // The shortcuts also work while a narrow window hides the bar.
    Window.addAction(action);
  }
  // Printing has no button: the action belongs to the window alone and is reached by its shortcut.
  PrintAction = new QAction(QStringLiteral("Drucken"), &Window);
  PrintAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(PrintAction, &QAction::triggered, this, [this] { OnPrint(); });
  Window.addAction(PrintAction);

  // The size is taken only after both buttons are in and have their fixed size, since the size
  // hint counts them. The height follows the strip, so the bar covers exactly the strip's right
  // end.
  FileBar->setFixedSize(FileBar->sizeHint().width(), Window.Toolbar->height());
  // The bar is in no layout, so its place is set by hand here and again at each resize in
  // eventFilter.
  FileBar->move(Window.width() - FileBar->width(), 0);
  FileBar->raise();
  // A disabled bar does not disable its actions, and these also hang on the window. The shortcuts
  // therefore still fire during loading, and OpenGpsPath and ExportView test Loading themselves.
  FileBar->show();
  // Disabled like the strip while the map set loads.
  FileBar->setEnabled(Window.Engine.Loading.load(std::memory_order_acquire) == 0);
  if (Window.StripLayout != nullptr) {
    // The layout keeps the callback, which may outlive the bar. The QPointer turns null when the
    // bar is destroyed, and the call then does nothing.
    QPointer<QToolBar> bar = FileBar;
    Window.StripLayout->SetReserve(FileBar->width(), [bar](bool shown) {
      if (bar) bar->setVisible(shown);
    });
  }
}

// ---- Window state ----

void CWindowActions::RestoreWindow() {
  // A missing setting counts as maximised, and the stored geometry is then not read at all.
  if (ReadSetting(kWindowMaximized, "1") != "0") return;  // maximised, as at the very first start
  std::vector<int64_t> g;
  if (!ParseNumbers(ReadSetting(kWindowGeometry, ""), g, 4)) return;
  // The limits are tested on the 64-bit values, before the casts to int below could cut them off.
  // A stored width of 150 is refused as too small, and the window keeps the state it has.
  if (g[2] < 200 || g[3] < 150 || g[2] > 100000 || g[3] > 100000 || g[0] < -100000 || g[0] > 100000 || g[1] < -100000 ||
      g[1] > 100000) {
    return;
  }
  const QRect rect(static_cast<int>(g[0]), static_cast<int>(g[1]), static_cast<int>(g[2]), static_cast<int>(g[3]));
  // A screen that is gone since must not leave the window out of reach.
  bool onScreen = false;
  for (const QScreen* screen : QGuiApplication::screens()) {
    // Any overlap with a screen's usable area is enough, so a window that was partly pushed off
    // the edge comes back where it was.
    onScreen = onScreen || screen->availableGeometry().intersects(rect);
  }
  if (!onScreen) return;
  // The maximised flag is cleared first, so that the geometry set next applies to a normal window.
  Window.setWindowState(Window.windowState() & ~Qt::WindowMaximized);
  Window.setGeometry(rect);
}

void CWindowActions::OnLoaded() {
  if (FileBar != nullptr) FileBar->setEnabled(true);
  UpdateTitle();
  // A GPS file fitted by the loader wins over the view of the last run.
  if (platform::PathExists(Window.Engine.GpsFile)) return;
  std::vector<int64_t> v;
  // With no stored view, or a damaged one, the view set by the loader stays.
  if (!ParseNumbers(ReadSetting(kLastView, ""), v, 4)) return;
  const COSMRect64 view(v[0], v[1], v[2], v[3]);
  if (IsUsableView(view)) Window.Engine.ViewRect = view;
}

void CWindowActions::OnGpsFileTaken() { UpdateTitle(); }

void CWindowActions::UpdateTitle() {
  const std::string& path = Window.Engine.GpsFile;
  // The title changes only when a file is loaded and there is no notice about it. After a failed
  // attempt TitleFile still names the last good file, and so does the title.
  if (!path.empty() && Window.GpsNotice.empty()) TitleFile = path;
  const QString name = FileNameOf(TitleFile);
  Window.setWindowTitle(name.isEmpty() ? kTitle : kTitle + QStringLiteral(" - ") + name);
}

void CWindowActions::SaveWindowSettings() {
  std::vector<std::pair<std::string, std::string>> values;
  const bool maximised = Window.isMaximized();
  // A maximised window's geometry is that of the screen, so its normal size is stored instead.
  // Both calls leave out the window frame, as setGeometry does in RestoreWindow, so the window
  // does not creep by the frame's size from run to run.
  const QRect g = maximised ? Window.normalGeometry() : Window.geometry();
  values.emplace_back(kWindowMaximized, maximised ? "1" : "0");
  if (g.isValid()) values.emplace_back(kWindowGeometry, JoinNumbers({g.x(), g.y(), g.width(), g.height()}));
  // While loading the view is the loader's and not yet the user's.
  if (Window.InputEnabled() && Window.Engine.Loading.load(std::memory_order_acquire) == 0) {
    const COSMRect64& v = Window.Engine.ViewRect;
    // An unusable view is not handed to WriteSettings, by the same test that OnLoaded applies when
    // reading.
    if (IsUsableView(v)) values.emplace_back(kLastView, JoinNumbers({v.MinLat, v.MinLon, v.MaxLon, v.MaxLat}));
  }
  WriteSettings(values);
}

// ---- Open and drop ----

bool CWindowActions::IsGpsFileName(const QString& path) {
  // Only the last extension counts, in any case: "Tour.GPX" passes, "tour.gpx.zip" does not. The
  // file's content is not looked at here.
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QStringLiteral("xml") || suffix == QStringLiteral("gpx");
}

// Returns 0 once the file is loaded and -1 otherwise. A refusal because the window is busy is
// silent; a file that could not be loaded is reported to the user.
int CWindowActions::OpenGpsPath(const std::string& path) {
  if (!Window.InputEnabled() || Window.Engine.Loading.load(std::memory_order_acquire) != 0) return -1;
  // An older hand-off held from the loading is overtaken by this file.
  Window.HandOffPending = false;
  Window.HandOffPath.clear();
  Window.ApplyGpsHandOff(true, path);
  // Success is read from the state the hand-off leaves behind: a file name must be set and no
  // notice raised. A notice counts as failure even when a file name is set, and its text is added
  // to the message.
  if (!Window.Engine.GpsFile.empty() && Window.GpsNotice.empty()) return 0;
  QString text = QStringLiteral("Die Datei „%1“ wurde nicht geladen.").arg(FileNameOf(path));
  if (!Window.GpsNotice.empty()) text += QStringLiteral("\n") + QString::fromStdString(Window.GpsNotice);
  ShowError(text);
  return -1;
}

void CWindowActions::OnOpen() {
  if (!Window.InputEnabled()) return;
  // A ChooseFile function, when set, takes the place of the dialog. An empty path means that the
  // user cancelled.
  const QString path = ChooseFile
                           ? ChooseFile(false, QStringLiteral("GPS-Datei öffnen"),
                                        QStringLiteral("GPS-Dateien (*.xml *.gpx);;Alle Dateien (*)"), nullptr)
                           : DefaultFileChooser(false, QStringLiteral("GPS-Datei öffnen"),
                                                QStringLiteral("GPS-Dateien (*.xml *.gpx);;Alle Dateien (*)"), nullptr);
  if (path.isEmpty()) return;
  OpenGpsPath(QFile::encodeName(path).toStdString());
}

// The dialog starts in the folder of the loaded GPS file. `filter` goes both ways: it preselects
// an entry and returns the one chosen, which OnExport needs for names without an extension; it may
// be null.
QString CWindowActions::DefaultFileChooser(bool save, const QString& caption, const QString& filters, QString* filter) {
  const QString folder = QFileInfo(QString::fromStdString(Window.Engine.GpsFile)).absolutePath();
  return save ? QFileDialog::getSaveFileName(&Window, caption, folder, filters, filter)
              : QFileDialog::getOpenFileName(&Window, caption, folder, filters, filter);
}

// ---- Export ----

QSize CWindowActions::LargestPicture() const {
  const auto& work = Window.Engine.WorkImage;
  // Exports may be no larger than the engine's work image. Without one the result is an invalid
  // size of -1 × -1, and ExportView then refuses every size asked for explicitly.
  return work ? QSize(work->Width(), work->Height()) : QSize();
}

// Draws the present view at the given size and returns null while loading, for an empty size or
// when the bitmap cannot be made. The caller owns the picture.
std::unique_ptr<platform::Bitmap> CWindowActions::RenderView(QSize size) {
  CVUVErir& engine = Window.Engine;
  if (engine.Loading.load(std::memory_order_acquire) != 0 || size.width() <= 0 || size.height() <= 0) return nullptr;
  auto bitmap = std::make_unique<platform::Bitmap>(size.width(), size.height());
  if (!bitmap->IsValid()) return nullptr;
  // The window's pointer conversions read the area size; it is the window's
  // again as soon as the picture is made.
  const float areaWidth = engine.AreaWidth;
  const float areaHeight = engine.AreaHeight;
  // DrawScaleBarOn overwrites LastScaleBar with the length for the export's size, so the window's
  // value is put aside with the area size.
  const ScaleBarLength shown = LastScaleBar;
  {
    // The inner block ends the surface, and with it the drawing, before the bitmap is handed out.
    platform::Surface surface(*bitmap);
    // Marks the cached map picture as stale, so that it is composed anew at this size.
    engine.Dirty = 1;
    engine.ComposeMap(surface, platform::RectI{0, 0, size.width(), size.height()});
    DrawScaleBarOn(surface, 0, size.width(), size.height());
  }
  engine.AreaWidth = areaWidth;
  engine.AreaHeight = areaHeight;
  LastScaleBar = shown;
  // The cached map picture now has the export's size: the window draws anew.
  engine.Dirty = 1;
  Window.update();
  return bitmap;
}

// Returns 0 when the file is written and -1 otherwise, with a message except when the window is
// busy. `size` matters only for pictures, and an empty one stands for the map area of the window.
int CWindowActions::ExportView(const std::string& path, ViewExportFormat format, QSize size) {
  if (!Window.InputEnabled() || Window.Engine.Loading.load(std::memory_order_acquire) != 0) return -1;
  const QString name = FileNameOf(path);
  std::string error;
  if (format == ViewExportFormat::Gpx || format == ViewExportFormat::Kml) {
    const CGpsEngineData* data = FindGpsLayerData(Window.Engine);
    // The track formats need a loaded file with points; pictures can be exported without one.
    if (data == nullptr || Window.Engine.GpsFile.empty() || data->GpsPoints.empty()) {
      ShowError(QStringLiteral("Es ist keine GPS-Datei geladen, die exportiert werden könnte."));
      return -1;
    }
    const int written = format == ViewExportFormat::Gpx
                            ? WriteGpxFile(*data, data->SelectedDay, data->DaySpan, data->SelectedDriver, path, &error)
                            : WriteKmlFile(*data, data->SelectedDay, data->DaySpan, data->SelectedDriver, path, &error);
    if (written != 0) {
      // Both texts go in with one arg call: with two calls, a "%2" within the file name would be
      // replaced by the error text.
      ShowError(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.\n%2")
                    .arg(name, QString::fromStdString(error)));
      return -1;
    }
    return 0;
  }

  const QSize mapArea(Window.width(), Window.height() - Window.ToolbarHeight());
  if (size.isEmpty()) {
    size = mapArea;
  } else {
    const QSize largest = LargestPicture();
    // Only an explicit size is checked. The window's own size skips this test, even where it
    // exceeds the work image.
    if (size.width() < kSmallestPicture || size.height() < kSmallestPicture || size.width() > largest.width() ||
        size.height() > largest.height()) {
      // The first arg fills both places marked %1, since the smallest width and height are the
      // same number.
      ShowError(QStringLiteral("Das Bild muss zwischen %1 × %1 und %2 × %3 Pixel groß sein.")
                    .arg(kSmallestPicture)
                    .arg(largest.width())
                    .arg(largest.height()));
      return -1;
    }
  }
  std::string bytes;
  bool encoded = false;
  // The picture is encoded fully in memory before the target is touched, so a failed drawing or
  // encoding leaves an existing file as it was. A null picture leaves `encoded` false and ends in
  // the same message.
  if (const std::unique_ptr<platform::Bitmap> picture = RenderView(size)) {
    encoded = format == ViewExportFormat::Png ? platform::EncodePng(*picture, bytes)
                                              : platform::EncodePdf(*picture, name.toStdString(), bytes);
  }
  if (!encoded) {
    ShowError(QStringLiteral("Das Kartenbild für „%1“ konnte nicht erstellt werden.").arg(name));
    return -1;
  }
  if (!platform::ReplaceFileContents(path, bytes, error)) {
    ShowError(
        QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.\n%2").arg(name, QString::fromStdString(error)));
    return -1;
  }
  return 0;
}

// `size` comes in as the window's map area and is changed only if the user picks an own size and
// confirms. False means cancelled.
bool CWindowActions::DefaultSizeQuestion(QSize& size, QSize largest) {
  QDialog box(&Window);
  box.setWindowTitle(QStringLiteral("Bildgröße"));
  auto* layout = new QVBoxLayout(&box);
  auto* window = new QRadioButton(QStringLiteral("Fenstergröße (%1 × %2 Pixel)").arg(size.width()).arg(size.height()),
                                  &box);
  auto* own = new QRadioButton(QStringLiteral("Eigene Größe:"), &box);
  window->setChecked(true);
  auto* width = new QSpinBox(&box);
  auto* height = new QSpinBox(&box);
  // The upper bound is kept at or above the lower one, so the range stays valid even when
  // `largest` is the invalid -1 × -1: the box then offers 16 alone.
  width->setRange(kSmallestPicture, std::max(kSmallestPicture, largest.width()));
  height->setRange(kSmallestPicture, std::max(kSmallestPicture, largest.height()));
  width->setValue(std::min(size.width(), largest.width()));
  height->setValue(std::min(size.height(), largest.height()));
  width->setSuffix(QStringLiteral(" px"));
  height->setSuffix(QStringLiteral(" px"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Breite:"), width);
  form->addRow(QStringLiteral("Höhe:"), height);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  layout->addWidget(window);
  layout->addWidget(own);
  layout->addLayout(form);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  if (box.exec() != QDialog::Accepted) return false;
  // Numbers in the spin boxes count only while the own size is selected.
  if (own->isChecked()) size = QSize(width->value(), height->value());
  return true;
}

void CWindowActions::OnExport() {
  if (!Window.InputEnabled()) return;
  const QString gpx = QStringLiteral("GPX-Datei (*.gpx)");
  const QString kml = QStringLiteral("KML-Datei (*.kml)");
  const QString png = QStringLiteral("PNG-Bild (*.png)");
  const QString pdf = QStringLiteral("PDF-Dokument (*.pdf)");
  const QString filters = QStringList{gpx, kml, png, pdf}.join(QStringLiteral(";;"));
  // Preselects the track format when there is a GPS file to export, else a picture.
  QString filter = Window.Engine.GpsFile.empty() ? png : gpx;
  const QString caption = QStringLiteral("Ansicht exportieren");
  QString path = ChooseFile ? ChooseFile(true, caption, filters, &filter)
                            : DefaultFileChooser(true, caption, filters, &filter);
  if (path.isEmpty()) return;
  // The file's own extension decides; without one, the chosen filter does.
  QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QStringLiteral("gpx") && suffix != QStringLiteral("kml") && suffix != QStringLiteral("png") &&
      suffix != QStringLiteral("pdf")) {
    // An extension that is not one of the four is kept and the filter's is added: "tour.v2" with
    // the PNG filter becomes "tour.v2.png". A filter that matches none of the others means GPX.
    suffix = filter == kml   ? QStringLiteral("kml")
             : filter == png ? QStringLiteral("png")
             : filter == pdf ? QStringLiteral("pdf")
                             : QStringLiteral("gpx");
    path += QStringLiteral(".") + suffix;
  }
  const ViewExportFormat format = suffix == QStringLiteral("kml")   ? ViewExportFormat::Kml
                                  : suffix == QStringLiteral("png") ? ViewExportFormat::Png
                                  : suffix == QStringLiteral("pdf") ? ViewExportFormat::Pdf
                                                                    : ViewExportFormat::Gpx;
  QSize size;
  if (format == ViewExportFormat::Png) {
    QSize chosen(Window.width(), Window.height() - Window.ToolbarHeight());
    const QSize window = chosen;
    const bool answered = ChooseImageSize ? ChooseImageSize(chosen, LargestPicture())
                                          : DefaultSizeQuestion(chosen, LargestPicture());
    if (!answered) return;
    // The window's size is passed on as an empty size, so it escapes the limits of ExportView:
    // 1000 × 700 typed in for a map area of 1000 × 700 is treated the same as choosing the window.
    if (chosen != window) size = chosen;
  }
  ExportView(QFile::encodeName(path).toStdString(), format, size);
}

void CWindowActions::OnPrint() {
  if (!Window.InputEnabled()) return;
  // The picture is made before the dialog opens, because the page orientation depends on it, and
  // no dialog appears if it cannot be made.
  const std::unique_ptr<platform::Bitmap> rendered = RenderView(
      QSize(Window.width(), Window.height() - Window.ToolbarHeight()));
  if (!rendered) return;
  // Refers to the image inside `rendered`, which must therefore live until the painting has ended.
  const QImage& picture = rendered->Image();
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(picture.width() > picture.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDocName(FileNameOf(TitleFile).isEmpty() ? kTitle : FileNameOf(TitleFile));
  QPrintDialog dialog(&printer, &Window);
  dialog.setWindowTitle(QStringLiteral("Karte drucken"));
  if (dialog.exec() != QDialog::Accepted) return;
  QPainter painter;
  if (!painter.begin(&printer)) {
    ShowError(QStringLiteral("Der Drucker konnte nicht angesprochen werden."));
    return;
  }
  const QRect page = painter.viewport();
  // Scales the picture to the largest size that fits the page without distortion: 1000 × 700 on a
  // page of 4000 × 6000 becomes 4000 × 2800, placed at the top left.
  const QSize fitted = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRect(page.topLeft(), fitted), picture);
  painter.end();
}

// ---- Keys ----

void CWindowActions::PanByQuarter(int dx, int dy) {
  COSMRect64& v = Window.Engine.ViewRect;
  const COSMRect64 world = DefaultWorldRect();
  const int64_t lonSpan = v.MaxLon - v.MinLon;
  const int64_t latSpan = v.MaxLat - v.MinLat;
  // The centre stays on the earth: beyond it there is nothing to see.
  const int64_t lonCentre = v.MinLon + lonSpan / 2;
  const int64_t latCentre = v.MinLat + latSpan / 2;
  // Both edges move by the same clamped step, so the span and thus the zoom never change. A view
  // from 100 to 500 has its centre at 300 and moves by 400 / 4 = 100 to 200 to 600; if the world
  // ended at 350, the step would be 50.
  const int64_t lonStep = std::clamp(lonCentre + dx * (lonSpan / 4), world.MinLon, world.MaxLon) - lonCentre;
  const int64_t latStep = std::clamp(latCentre + dy * (latSpan / 4), world.MinLat, world.MaxLat) - latCentre;
  v.MinLon += lonStep;
  v.MaxLon += lonStep;
  v.MinLat += latStep;
  v.MaxLat += latStep;
}

// True means the key is used up; false lets it go on to the window. Esc is handled before the
// checks on input and loading, so a mode can be left at any time.
bool CWindowActions::OnKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Escape) {
    // Esc leaves a tool mode first; with none on it closes the window as ever.
    for (int32_t* mode : {&Window.ModeRoutePoint, &Window.ModeAddLocation, &Window.ModeLocationToRoute,
                          &Window.ModeDeleteLocation, &Window.ModeMoveLocation, &Window.ModeZoomBox}) {
      if (*mode != 0) {
        // A zoom box being dragged is dropped with its mode.
        Window.Pressed = 0;
        // One press ends one mode, the first active one in the list.
        Window.ToggleMode(*mode);
        return true;
      }
    }
    return false;
  }
  // Shift and the keypad flag are let through, since a plus may need Shift or come from the
  // keypad. Combinations with Ctrl, Alt or Meta are left to the shortcuts.
  if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) return false;
  if (!Window.InputEnabled() || Window.Engine.Loading.load(std::memory_order_acquire) != 0) return false;
  switch (key) {
    // The command keys return at once; only the keys that change the view right here go on to the
    // redraw below.
    case Qt::Key_Plus: Window.OnCommand(1009); return true;
    case Qt::Key_Minus: Window.OnCommand(1010); return true;
    case Qt::Key_F: Window.OnCommand(1012); return true;
    case Qt::Key_Home: ShowWholeMap(Window.Engine); break;
    case Qt::Key_Left: PanByQuarter(-1, 0); break;
    case Qt::Key_Right: PanByQuarter(1, 0); break;
    case Qt::Key_Up: PanByQuarter(0, 1); break;
    case Qt::Key_Down: PanByQuarter(0, -1); break;
    default: return false;
  }
  Window.Engine.Dirty = 1;
  Window.repaint();
  return true;
}

// ---- Painting ----

bool CWindowActions::DragPreviewActive() const {
  const CQuorvaneDlg& w = Window;
  // The preview stands for a plain drag of the map: button down, a kept picture, the press not on
  // the legend and no tool mode active.
  if (w.Pressed != 1 || !KeptPicture || w.OverLegend || !w.InputEnabled()) return false;
  if (w.ModeRoutePoint || w.ModeAddLocation || w.ModeLocationToRoute || w.ModeDeleteLocation || w.ModeMoveLocation ||
      w.ModeZoomBox) {
    return false;
  }
  // PressY counts from the top of the window but PointerY from the top of the map, so the
  // toolbar's height is added before comparing. A press without movement is not yet a drag.
  return w.PointerX != w.PressX || w.PointerY + w.ToolbarHeight() != w.PressY;
}

void CWindowActions::KeepPicture(const platform::Bitmap& picture) {
  if (!picture.IsValid()) return;
  // The bitmap is reused while the size stays the same, so a new one is made only after the
  // picture's size has changed.
  if (!KeptPicture || KeptPicture->Width() != picture.Width() || KeptPicture->Height() != picture.Height()) {
    KeptPicture = std::make_unique<platform::Bitmap>(picture.Width(), picture.Height());
  }
  platform::Surface surface(*KeptPicture);
  const platform::RectF whole{0.0f, 0.0f, static_cast<float>(picture.Width()), static_cast<float>(picture.Height())};
  surface.DrawBitmap(picture, whole, whole, platform::ColourKey::None);
}

bool CWindowActions::PaintDragPreview(QPainter& painter, int32_t mapTop, int32_t mapWidth, int32_t mapHeight) {
  // After a size change the kept picture no longer matches the map; false tells the caller that
  // nothing was painted.
  if (!DragPreviewActive() || KeptPicture->Width() != mapWidth || KeptPicture->Height() != mapHeight) return false;
  const int32_t dx = Window.PointerX - Window.PressX;
  // With the map starting at 30, a press at (300, 200) and the pointer now at (340, 190) on the
  // map, the picture moves by 40 to the right and 190 + 30 - 200 = 20 down.
  const int32_t dy = Window.PointerY + mapTop - Window.PressY;
  platform::Bitmap preview(mapWidth, mapHeight);
  if (!preview.IsValid()) return false;
  {
    platform::Surface surface(preview);
    // Whatever the moved picture uncovers shows as the margin beside the map.
    surface.FillRectangleI(kMarginColour, 0, 0, mapWidth, mapHeight);
    const auto w = static_cast<float>(mapWidth), h = static_cast<float>(mapHeight);
    surface.DrawBitmap(*KeptPicture, platform::RectF{static_cast<float>(dx), static_cast<float>(dy), w, h},
                       platform::RectF{0.0f, 0.0f, w, h}, platform::ColourKey::None);
    // The scale does not change with the drag, so the bar stays where it is.
    DrawScaleBarOn(surface, 0, mapWidth, mapHeight);
  }
  painter.drawImage(0, mapTop, preview.Image());
  return true;
}

void CWindowActions::DrawScaleBarOn(platform::Surface& surface, int32_t mapTop, int32_t mapWidth, int32_t mapHeight) {
  // Cleared first, so that an early return leaves no length from an earlier drawing behind.
  LastScaleBar = {};
  if (Window.Engine.Loading.load(std::memory_order_acquire) != 0 || mapWidth <= 0 || mapHeight <= 0) return;
  const FittedArea fit = FitDrawArea(mapWidth, mapHeight);
  const ::DrawArea area{0.0f, 0.0f, static_cast<float>(fit.Width), static_cast<float>(fit.Height)};
  // The length is worked out in an area starting at 0, 0, since it depends on the size and the
  // view alone; the offsets of the fitted area and the map come in only when drawing.
  LastScaleBar = ScaleBarFor(area, Window.Engine.ViewRect, ScaleBarMaxPixels(area.Width));
  DrawScaleBar(surface,
               platform::RectF{static_cast<float>(fit.X), static_cast<float>(mapTop + fit.Y), area.Width, area.Height},
               LastScaleBar);
}

// ---- Events ----

void CWindowActions::ShowError(const QString& text) { Window.Message(text); }

bool CWindowActions::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &Window) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (OnKey(key->key(), key->modifiers())) return true;
      break;
    }
    case QEvent::Resize:
      // The event is not used up: it goes on, so that the window can handle the resize as well.
      if (FileBar != nullptr) FileBar->move(Window.width() - FileBar->width(), 0);
      break;
    case QEvent::Hide:
      // A spontaneous hide comes from the window system, such as minimising; only a hide by the
      // program itself, as on closing, saves the state.
      if (!event->spontaneous()) SaveWindowSettings();
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Drag enter and drag move events both derive from QDropEvent, so one cast serves the two
      // cases.
      auto* drag = static_cast<QDropEvent*>(event);
      const bool ready = Window.InputEnabled() && Window.Engine.Loading.load(std::memory_order_acquire) == 0;
      const QList<QUrl> urls = drag->mimeData() != nullptr ? drag->mimeData()->urls() : QList<QUrl>();
      // Only the first of several dragged files is looked at, here and in the drop.
      if (ready && !urls.isEmpty() && urls.front().isLocalFile() && IsGpsFileName(urls.front().toLocalFile())) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QList<QUrl> urls = drop->mimeData() != nullptr ? drop->mimeData()->urls() : QList<QUrl>();
      if (urls.isEmpty() || !urls.front().isLocalFile() || !IsGpsFileName(urls.front().toLocalFile())) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      // Whether the window is ready is not asked here, because OpenGpsPath does so itself and then
      // returns without loading.
      OpenGpsPath(QFile::encodeName(urls.front().toLocalFile()).toStdString());
      return true;
    }
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

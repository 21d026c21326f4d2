#pragma once
// The main window's file and keyboard features: opening and dropping GPS
// files, exporting the view (GPX, KML, PNG, PDF) and printing it, the keys of
// the map, the picture that follows the pointer while the map is dragged,
// the scale bar, and the window's size, position and view kept for the next
// start. The window forwards to it; it works on the window's members.

#include "render/scale_bar.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CQuorvaneDlg;
class QAction;
class QPainter;
class QToolBar;

namespace platform {
class Bitmap;
class Surface;
}  // namespace platform

enum class ViewExportFormat { Gpx, Kml, Png, Pdf };

class CWindowActions : public QObject {
public:
  explicit CWindowActions(CQuorvaneDlg& window);
  ~CWindowActions() override;

  // Setting names in the user's key of the program.
  static constexpr const char* kWindowGeometry = "WindowGeometry";    // "x,y,width,height" [px]
  static constexpr const char* kWindowMaximized = "WindowMaximized";  // "1" or "0"
  static constexpr const char* kLastView = "LastView";                // "minLat,minLon,maxLon,maxLat" [10^-7 deg]

  // The buttons "Öffnen" (Ctrl+O) and "Exportieren" (Ctrl+E) on a bar of
  // their own at the right end of the strip, and Ctrl+P for printing.
  void AddButtons();
  QAction* OpenAction = nullptr;
  QAction* ExportAction = nullptr;
  QAction* PrintAction = nullptr;
  QToolBar* FileBar = nullptr;
  // Width the strip leaves free for the file bar [px].
  int FileBarWidth() const;

  // Start: size and position of the last run, when it was not maximised.
  void RestoreWindow();
  // End of loading: the last view comes back unless a GPS file was fitted;
  // the window title names the loaded file.
  void OnLoaded();
  // A GPS file was taken by the hand-off path: its name goes into the title.
  void OnGpsFileTaken();
  // The window is going away: size, position and view go to the settings.
  void SaveWindowSettings();

  // Opens a GPS file (.xml) or a GPX file through the hand-off path. Returns
  // 0 when the file was taken, -1 otherwise (after a message).
  int OpenGpsPath(const std::string& path);
  // The file dialog of "Öffnen", then OpenGpsPath.
  void OnOpen();
  // The file dialog of "Exportieren" (and the size question for PNG), then ExportView.
  void OnExport();
  // The print dialog of Qt; the map picture is fitted onto the page.
  void OnPrint();

  // Writes the view: GPX or KML of the shown days, span and driver, or the
  // map with the GPS layer and the scale bar (no tip boxes) as PNG of
  // `size` (empty: the window's map area) or as PDF page. Nothing is left
  // under `path` when writing fails. Returns 0, or -1 after a message.
  int ExportView(const std::string& path, ViewExportFormat format, QSize size = QSize());
  // The largest picture the layers can draw [px].
  QSize LargestPicture() const;

  // Keys of the map: +/- zoom, arrows pan a quarter of the view, Home the
  // whole map, F fit to the GPS data, Esc leaves the tool mode. True when
  // the key was used.
  bool OnKey(int key, Qt::KeyboardModifiers modifiers);

  // Painting: keeps the last composed map area (before the overlays) for
  // the drag preview.
  void KeepPicture(const platform::Bitmap& picture);
  // True while a drag of the map shows the kept picture moved with the
  // pointer instead of a composed one.
  bool DragPreviewActive() const;
  // Paints that preview over the map area; false when there is none.
  bool PaintDragPreview(QPainter& painter, int32_t mapTop, int32_t mapWidth, int32_t mapHeight);
  // The scale bar at the bottom left of the drawing area of a map area at
  // mapTop on the surface.
  void DrawScaleBarOn(platform::Surface& surface, int32_t mapTop, int32_t mapWidth, int32_t mapHeight);
  // The bar drawn last.
  ScaleBarLength LastScaleBar;

  // File dialogs and the size question; tests put their answers here so
  // nothing waits for a user. save: a save dialog. Returns the chosen path
  // (empty: cancelled) and the chosen filter in *filter.
  std::function<QString(bool save, const QString& caption, const QString& filters, QString* filter)> ChooseFile;
  // Returns false when cancelled; size holds the window's map area on entry.
  std::function<bool(QSize& size, QSize largest)> ChooseImageSize;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The map area of that size as the window would compose it, with the
  // scale bar; null while loading or when no picture can be made.
  std::unique_ptr<platform::Bitmap> RenderView(QSize size);
  void ShowError(const QString& text);
  void UpdateTitle();
  void PanByQuarter(int dx, int dy);
  static bool IsGpsFileName(const QString& path);
  QString DefaultFileChooser(bool save, const QString& caption, const QString& filters, QString* filter);
  bool DefaultSizeQuestion(QSize& size, QSize largest);

  CQuorvaneDlg& Window;
  std::unique_ptr<platform::Bitmap> KeptPicture;  // map area as last composed, before the overlays
  std::string TitleFile;                          // path of the GPS file named in the title
};
